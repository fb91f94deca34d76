#pragma once
#include "level/GemsMultiplier.h"
#include "platform/scene/Behaviour.h"

// The gems multiplier's time: sold for rewarded ads, counted down each frame of the level
// scene ("MultiplierTime" in the store is its only state), shown on the multiplier's panel.
class GemsMultiplierTimer : public gf::Behaviour {
 public:
  gf::Ref<GemsMultiplier> Multiplier;

  void Update() override;
  void GemsMult5Mins();
  void GemsMult15Mins();
  // The ads' reward callbacks; never bound to a control.
  static void GemsMult5MinsReward();
  static void GemsMult15MinsReward();
  void UpdateGemsMultButtons();
  static void Describe();
};
