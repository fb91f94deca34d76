// The level flow's answer to a lost life: go on, offer the revive, or fail; and the run-wide
// services object it reaches the ads through.
#include "boosters/Boosters.h"
#include "level/Health.h"
#include "level/LevelFlow.h"
#include "level/ReviveWindow.h"
#include "platform/scene/SceneManager.h"
#include "services/AdManager.h"
#include "services/Haptics.h"
#include "services/SoundsManager.h"
#include "support/GameFixture.h"

using namespace gf;

// Level 201 plays layout 200, which stays in play for as long as a test needs.
class LevelFlowTest : public GameFixture {
 protected:
  void Prepare() override { Prefs().SetInt("CurLevel", 201); }
  void SetUp() override {
    GameFixture::SetUp();
    Frames(2);
  }
  ReviveWindow* Revive() { return ReviveWindow::Instance.Get(); }
};

// A level without a booster has a single life, so one LifeLost uses up the last one. With no offer
// possible the level goes straight to Failed, and from then on obstacle hits no longer count.
TEST_F(LevelFlowTest, WithNoAdReadyTheLastLifeFailsTheLevel) {
  log::Capture cap;
  LevelFlow::LifeLost();
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Failed);
  EXPECT_EQ(cap.Count("GameFailed"), 1);
  EXPECT_FALSE(Revive()->Showed);
  EXPECT_FALSE(LevelFlow::ObstacleHitsCount());
}

TEST_F(LevelFlowTest, WithAnAdReadyTheOfferOpensOncePerAttemptAndTheSecondLossFails) {
  ReadyRewardedAd();
  log::Capture cap;
  LevelFlow::LifeLost();
  EXPECT_TRUE(Revive()->Opened());
  EXPECT_TRUE(Revive()->Showed);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Started);
  EXPECT_FALSE(LevelFlow::ObstacleHitsCount()) << "no further life is taken while the offer is open";
  EXPECT_EQ(cap.Count("GameFailed"), 0);

  // The test answers the offer itself: true grants the revive, and once the window is hidden the
  // level is in play again with one life.
  LevelFlow::Callback_CheckRevive(true);
  Revive()->ForceHide();
  EXPECT_EQ(Health::Value, 1);
  EXPECT_TRUE(LevelFlow::ObstacleHitsCount());
  // An ad must still be ready here, or the failure below could come from a missing ad and would
  // not prove the limit of one offer per attempt.
  ASSERT_TRUE(AdManager::instance->RewardedVideoLoaded());
  LevelFlow::LifeLost();
  EXPECT_FALSE(Revive()->Opened());
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Failed);
  EXPECT_EQ(cap.Count("GameFailed"), 1);
}

TEST_F(LevelFlowTest, DecliningRestartsTheSameLevelAtOnceWithoutTheFailScreen) {
  // Taken before the decline, so that the comparison below covers just the one reload it causes.
  long loads = SceneManager::LoadCount();
  log::Capture cap;
  LevelFlow::Callback_CheckRevive(false);
  Frames(1);
  EXPECT_TRUE(cap.Has("OnLevelFailed"));
  EXPECT_EQ(cap.Count("GameFailed"), 0);
  EXPECT_EQ(SceneManager::LoadCount(), loads + 1);
  EXPECT_EQ(Prefs().GetInt("CurLevel", 1), 201);
}

TEST_F(LevelFlowTest, ALossThatLeavesALifeNeitherFailsNorOffers) {
  ReadyRewardedAd();
  Boosters* b = Boosters::Instance.Get();
  b->_boosters = {{"Lives", Boosters::BoosterType::Lives, "heart", true}};
  // The index points into the list assigned above, so the list has to be filled first. The running
  // booster then gives three lives, and one loss leaves 3 - 1 = 2. Since an ad is ready, it is the
  // remaining lives that keep the offer away.
  b->SetCurrentBooster(0);
  Health::Instance->ActiveteBooster(false);
  LevelFlow::LifeLost();
  EXPECT_EQ(Health::Value, 2);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Started);
  EXPECT_FALSE(Revive()->Showed);
}

TEST_F(LevelFlowTest, AWonLevelIgnoresObstacles) {
  UiManager::gameCondition = GameCondition::Finished;
  EXPECT_FALSE(LevelFlow::ObstacleHitsCount());
}

TEST_F(LevelFlowTest, OneServicesObjectServesTheWholeRunAcrossSceneLoads) {
  ReadyRewardedAd();
  Services* s = &Services::Get();
  AdManager* ad = AdManager::instance.Get();
  Haptics* h = Haptics::instance.Get();
  SoundsManager* snd = SoundsManager::instance.Get();
  ASSERT_TRUE(ad && h && snd);
  for (Behaviour* b : std::initializer_list<Behaviour*>{ad, h, snd}) EXPECT_EQ(b->gameObject(), s->gameObject());
  EXPECT_TRUE(s->gameObject()->persistent());
  AdsNetwork* network = &Services::Ads();

  Ui()->RestartButFunc();
  Frames(2);
  Ui()->LoadNextLevel();
  Frames(2);
  // The first load, the restart and the next level make three.
  EXPECT_EQ(SceneManager::LoadCount(), 3);
  EXPECT_EQ(&Services::Get(), s);
  EXPECT_EQ(&Services::Ads(), network);
  EXPECT_EQ(AdManager::instance.Get(), ad);
  EXPECT_EQ(Haptics::instance.Get(), h);
  EXPECT_EQ(SoundsManager::instance.Get(), snd);
  // Equal pointers would not reveal a second services object created by a later load, so the scene
  // is searched as well.
  EXPECT_EQ(app->scene().FindComponents<Services>(true).size(), 1u);
  EXPECT_TRUE(ad->RewardedVideoLoaded()) << "the ad loaded in the first attempt is still ready";
}
