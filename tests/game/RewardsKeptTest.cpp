// Whatever a player earns is stored the moment it is earned: leaving the screen that shows it,
// at any frame, loses nothing, and no balance wraps past the store's bound.
#include <functional>
#include <limits>
#include <sstream>

#include "base/SceneIndex.h"
#include "base/Wallet.h"
#include "level/LevelRewards.h"
#include "level/SpinWheel.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Types.h"
#include "shop/CoinPusher.h"
#include "support/GameFixture.h"

using namespace gf;

namespace {
constexpr int kMax = std::numeric_limits<int>::max();

enum class Leave { Next, Shop, Reload };
const char* Name(Leave l) { return l == Leave::Next ? "next" : l == Leave::Shop ? "shop" : "reload"; }

class RewardsKeptTest : public GameFixture {
 protected:
  void Prepare() override { Prefs().SetInt("CurLevel", 1); }  // layout 0 of the test layouts: no cylinder
  bool RunUntilTrue(const std::function<bool()>& f, double seconds = 10) {
    for (double end = Time::time + seconds; !f(); app->Frame())
      if (Time::time > end) return false;
    return true;
  }
  // A fresh attempt at level 1 with `gems` in the wallet, run until its win is decided.
  void WinLevelOne(int gems) {
    Prefs().SetInt("CurLevel", 1);
    Prefs().SetInt("Gems", gems);
    SceneManager::LoadScene(kLevelScene);
    Frames(2);
    ASSERT_EQ(UiManager::gameCondition, GameCondition::Started);
    ASSERT_TRUE(RunUntilTrue([] { return UiManager::gameCondition == GameCondition::Finished; }));
  }
  void LeaveBy(Leave how) {
    switch (how) {
      case Leave::Next: Ui()->LoadNextLevel(); break;  // what "next" and "no thanks" call
      case Leave::Shop: Ui()->ChangeScene(kCannonShop); break;
      case Leave::Reload: SceneManager::LoadScene(kLevelScene); break;
    }
    Frames(2);
  }
  SpinWheel* Wheel() { return app->scene().FindComponent<SpinWheel>(true); }
  std::string TextOf(const std::string& name) {
    GameObject* g = Obj(name);
    Text* t = g ? g->GetComponent<Text>() : nullptr;
    return t ? t->text : "<none>";
  }
};

// Every earn path x every way out x every frame of the screen that shows it: the stored
// balance (and the level number a win stores) is what was earned.
TEST_F(RewardsKeptTest, WhatIsEarnedIsStoredWhicheverFrameTheScreenIsLeftAt) {
  for (Leave how : {Leave::Next, Leave::Shop, Leave::Reload}) {
    // The win: from the frame it is decided to the frame its reward is shown (the praise and the
    // bar come first), every fourth frame.
    for (int k = 0;; k += 4) {
      WinLevelOne(0);
      Frames(k);
      bool shown = Shown("GemsForTheLevel");
      LeaveBy(how);
      EXPECT_EQ(Prefs().GetInt("Gems", -1), 300) << "win, " << Name(how) << " after " << k << " frames";
      EXPECT_EQ(Prefs().GetInt("CurLevel", -1), 2) << "win, " << Name(how) << " after " << k << " frames";
      if (shown) break;
      ASSERT_LT(k, 400);
    }
    // The triple reward: at once and at every frame of its count-up.
    for (int k = 0; k <= 22; ++k) {
      WinLevelOne(0);
      ASSERT_TRUE(RunUntilTrue([this] { return Shown("NoThanks"); }));
      Home<LevelRewards>()->x3Reward();  // the ad paid
      Frames(k);
      LeaveBy(how);
      EXPECT_EQ(Prefs().GetInt("Gems", -1), 900) << "x3, " << Name(how) << " after " << k << " frames";
      EXPECT_EQ(Prefs().GetInt("CurLevel", -1), 2) << "x3, " << Name(how) << " after " << k << " frames";
    }
    // The wheel's gem prize.
    Prefs().SetInt("CurLevel", 1);
    Prefs().SetInt("Gems", 0);
    SceneManager::LoadScene(kLevelScene);
    Frames(2);
    ASSERT_NE(Wheel(), nullptr);
    Wheel()->SetAngle(195);  // 400 gems
    Wheel()->GetBonus();
    LeaveBy(how);
    EXPECT_EQ(Prefs().GetInt("Gems", -1), 400) << "wheel, " << Name(how);
  }
}

TEST_F(RewardsKeptTest, AFullWalletStaysFullOnEveryEarnPath) {
  WinLevelOne(kMax);
  EXPECT_EQ(Prefs().GetInt("Gems", -1), kMax) << "the win";
  ASSERT_TRUE(RunUntilTrue([this] { return Shown("NoThanks"); }));
  Home<LevelRewards>()->x3Reward();
  Frames(30);
  EXPECT_EQ(Prefs().GetInt("Gems", -1), kMax) << "the triple reward";
  EXPECT_EQ(TextOf("GemsTotal"), std::to_string(kMax));

  Prefs().SetInt("CurLevel", 1);
  Ui()->RestartButFunc();
  Frames(2);
  Wheel()->SetAngle(39);  // 200 gems
  Wheel()->GetBonus();
  EXPECT_EQ(Prefs().GetInt("Gems", -1), kMax) << "the wheel";

  SceneManager::LoadScene(kCoinPusher);
  Frames(3);
  CoinPusher* cp = CoinPusher::Get();
  ASSERT_NE(cp, nullptr);
  GameObject* finish = app->scene().Find("Finish");
  ASSERT_NE(finish, nullptr);
  glm::vec3 f = finish->transform().position();
  GameObject* coin = Resources::Instantiate(cp->Coin, cp->CoinsParent.Get());
  coin->transform().SetPosition({0.3f, f.y + 0.3f, f.z});
  Frames(3);
  EXPECT_EQ(Prefs().GetInt("Gems", -1), kMax) << "a coin over the pusher's edge";
  EXPECT_EQ(cp->TotalGems->text, std::to_string(kMax));
  EXPECT_EQ(Wallet::Moved().Earned("pusher"), 0) << "nothing fitted, nothing noted";
}

// Operations that pay must be reached through the ad that earns them, never bound from data.
TEST_F(RewardsKeptTest, ATemplateThatBindsARewardCallbackDoesNotLoad) {
  for (const char* op : {"x3Reward", "CannonUpgrade", "GemsMult5MinsReward", "GemsMult15MinsReward"}) {
    std::ostringstream json;
    json << R"({"name": "Cheat", "components": [{"type": "LevelRewards"}, {"type": "UpgradeOffer"},
               {"type": "GemsMultiplierTimer"}, {"type": "RectTransform"},
               {"type": "Button", "onClick": [{"target": "@", "operation": ")"
         << op << R"("}]}]})";
    try {
      Resources::InstantiateJson(nlohmann::json::parse(json.str()), "Cheat.json");
      ADD_FAILURE() << op << " loaded";
    } catch (const LoadError& e) {
      std::string m = e.what();
      EXPECT_NE(m.find("Cheat.json"), std::string::npos) << m;
      EXPECT_NE(m.find("no operation '" + std::string(op) + "'"), std::string::npos) << m;
    }
  }
  // The controls that ask for the ads are bound as before.
  for (const char* op : {"Getx3Reward", "CannonUpgradeRV", "GemsMult5Mins", "GemsMult15Mins"}) {
    std::ostringstream json;
    json << R"({"name": "Fine", "components": [{"type": "LevelRewards"}, {"type": "UpgradeOffer"},
               {"type": "GemsMultiplierTimer"}, {"type": "RectTransform"},
               {"type": "Button", "onClick": [{"target": "@", "operation": ")"
         << op << R"("}]}]})";
    EXPECT_NO_THROW(Destroy(Resources::InstantiateJson(nlohmann::json::parse(json.str()), "Fine.json"))) << op;
  }
}

}  // namespace
