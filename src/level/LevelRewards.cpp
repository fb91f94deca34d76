/*
 * Works out what a win pays and puts it in the wallet, keeping payment apart from display.
 * `PayWin` stores the reward and returns the amount for `ShowWinReward` to show later; the triple
 * reward runs from the ad's callback through `x3Reward` to `AddGems`.
 */
#include "level/LevelRewards.h"

#include "base/Perks.h"
#include "base/PrefsKeys.h"
#include "base/Wallet.h"
#include "level/UpgradeOffer.h"
#include "services/AdManager.h"

using namespace gf;

int LevelRewards::LevelReward() { return LevelReward(prefs::Get(keys::MultiplierTime) > 0); }

int LevelRewards::LevelReward(bool multiplied) {
  return Wallet::LevelReward(prefs::Get(keys::LvlIncome), multiplied, perks::ActiveBonus(Perk::gems),
                             UpgradeOffer::GetCurTempPerkBonus(static_cast<int>(Perk::gems)),
                             prefs::Get(keys::DailyExtraGems));
}

int LevelRewards::PayWin(bool multiplied) {
  int r = LevelReward(multiplied);
  Wallet::Earn(r, Wallet::Source::Level);
  return r;
}

void LevelRewards::ShowWinReward(int reward) {
  if (Win) Win->SetRewardLabel(reward);
  if (Hud) Hud->SetGems(Wallet::Balance());
}

Routine LevelRewards::AddGems(int AddAmount, int ShowAmount, std::string_view source) {
  // Comes before the first `co_await`, so a count cut short by leaving the screen has already been
  // paid.
  Wallet::Earn(AddAmount, source);
  // A twentieth of the shown amount per frame: 300 steps by 15, while 12 divides to 0 and needs
  // the minimum below.
  int step = ShowAmount / 20;
  if (step <= 0) step = 1;  // a tiny reward still ends its count
  for (int i = 0; i < ShowAmount - AddAmount; i += step) {
    if (Win) Win->SetRewardLabel(i);
    co_await NextFrame{};
  }
  ShowWinReward(ShowAmount);
}

void LevelRewards::Getx3Reward() {
  if (AdManager* ad = AdManager::instance.Get())
    ad->ShowRewardedVideo({{"placement", "3xReward"}}, [self = Ref<LevelRewards>(this)] {
      // The reference is looked up again when the reward arrives; a bare `this` could dangle if
      // the object went while the ad played.
      if (LevelRewards* r = self.Get()) r->x3Reward();
    });
}

void LevelRewards::x3Reward() {
  // Set before the count starts, so `TriplePaid` is already true while the label is still moving.
  x3Paid_ = true;
  if (Win) Win->TripleRewardPaid();
  int r = LevelReward();
  // Only two shares are added, the first being `PayWin`'s: a reward of 50 adds 100 and ends the
  // label on 150.
  StartRoutine(AddGems(2 * r, 3 * r, Wallet::Source::Triple));
}

void LevelRewards::Describe() {
  RegisterType<LevelRewards>("LevelRewards")
      .Field("Win", &LevelRewards::Win)
      .Field("Hud", &LevelRewards::Hud)
      .Op("Getx3Reward", &LevelRewards::Getx3Reward);
}
