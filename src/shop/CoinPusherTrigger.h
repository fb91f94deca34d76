#pragma once
#include <string>

#include "platform/scene/Behaviour.h"

// A trigger volume of the machine: the slot (busy while a coin is in it) or, with
// `finishTrigger`, the volume past the front edge that pays for coins and sends gift balls on.
class CoinPusherTrigger : public gf::Behaviour {
 public:
  static constexpr float kPlusZ = -1.8f;
  bool isFreeForCoin = true;
  bool finishTrigger = false;
  std::string PlusCoinGO;  // template path of the +1 effect

  void OnTriggerEnter(gf::Collider* other) override;
  void OnTriggerExit(gf::Collider* other) override;
  static void Describe();
};
