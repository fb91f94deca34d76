#pragma once
#include <array>
#include <string>

#include "platform/scene/Behaviour.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Ui.h"

// The win screen's looks: the dimming layer, the praise banner, the booster progress panel, the
// reward label and the triple-reward, no-thanks and next controls. `UiManager` runs the win
// sequence and decides what is shown; this panel shows it. Each animation returns its tween,
// which the sequence waits for.
class WinScreen : public gf::Behaviour {
 public:
  gf::Ref<gf::Image> BG;
  gf::Ref<gf::RectTransform> PerfectText;
  gf::Ref<gf::GameObject> BonusGO;  // with an animator whose trigger "ShowBooster" reveals a booster
  gf::Ref<gf::Image> BonusImg;
  std::array<std::string, 5> BonuseSprites;
  gf::Ref<gf::Image> icon;
  std::array<std::string, 5> hidenBoostes;
  gf::Ref<gf::RectTransform> SliderRT;
  gf::Ref<gf::Image> Slider;
  gf::Ref<gf::Text> SliderPercent;
  gf::Ref<gf::Text> GemsForTheLevel;
  gf::Ref<gf::RectTransform> x3RewardButRT;
  gf::Ref<gf::GameObject> NoThanks;
  gf::Ref<gf::GameObject> NextBut;
  // Pictures of the praise banner, one picked at random per win screen.
  std::vector<std::string> Praises;

  void Awake() override;

  void SetPraise(const std::string& praise);
  // The banner pops in while the screen dims to its win shade.
  gf::TweenHandle Praise();
  // The progress panel, its bar at `from` and the hidden picture of booster `hiddenIndex`.
  void ShowProgress(int hiddenIndex, float from);
  gf::TweenHandle PopInBar();
  gf::TweenHandle FillBar(float from, float to);
  // The booster `index` (0-4) just reached shows over its hidden picture.
  void RevealBooster(int index);
  void ShowReward();
  void SetRewardLabel(int amount);
  gf::TweenHandle GrowTripleReward();
  // After the triple reward paid: its control and "no thanks" go, "next" comes.
  void TripleRewardPaid();
  void ShowNoThanks();
  static void Describe();

 private:
  gf::TweenHandle grow_;
};
