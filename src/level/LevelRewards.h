#pragma once
#include <string_view>

#include "level/PlayHud.h"
#include "level/WinScreen.h"
#include "platform/scene/Behaviour.h"

// What a won level pays: the level reward, paid through the wallet the moment the win is
// decided, and the triple reward for a rewarded ad. The win screen only counts up to what is
// already stored, so leaving it at any frame loses nothing.
class LevelRewards : public gf::Behaviour {
 public:
  gf::Ref<WinScreen> Win;
  gf::Ref<PlayHud> Hud;

  // The level reward from the values of this moment, or with the multiplier as given.
  static int LevelReward();
  static int LevelReward(bool multiplied);

  // The win is decided: its reward is stored now; returns it for the screen to show later.
  int PayWin(bool multiplied);
  // The win screen's reward step: the label shows `reward` and the balance is shown.
  void ShowWinReward(int reward);
  // Stores `AddAmount` at once, then counts the label up to `ShowAmount` and shows the balance.
  gf::Routine AddGems(int AddAmount, int ShowAmount, std::string_view source);

  // The triple-reward control: a rewarded ad whose reward is `x3Reward`.
  void Getx3Reward();
  // The ad's reward callback; never bound to a control.
  void x3Reward();
  bool TriplePaid() const { return x3Paid_; }
  static void Describe();

 private:
  bool x3Paid_ = false;  // the triple reward of this level has been paid
};
