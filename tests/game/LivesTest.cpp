// Lives: one hidden life a level, three hearts while a lives booster runs.
#include "boosters/Boosters.h"
#include "level/Health.h"
#include "platform/ui/Ui.h"
#include "support/GameFixture.h"

using namespace gf;

// Level 201 plays layout 200, whose cylinders never fall without a shot: the level stays in
// play for as long as a test needs.
class LivesTest : public GameFixture {
 protected:
  void Prepare() override { Prefs().SetInt("CurLevel", level); }
  void SetUp() override {
    GameFixture::SetUp();
    Frames(2);
  }
  Health* Hp() { return Health::Instance.Get(); }
  bool Shown(const std::string& name) {
    GameObject* g = app->scene().FindIncludingInactive(name);
    return g && g->activeSelf();
  }
  std::string Hearts() {
    std::string s;
    for (int i = 0; i < 3; ++i) s += Shown("Heart" + std::to_string(i)) ? '1' : '0';
    return s;
  }
  // A lives booster, running, as the boosters object would hold it after an offer was taken.
  Boosters::BoosterPreset& StartLivesBooster() {
    Boosters* b = Boosters::Instance.Get();
    b->_boosters = {{"Normal", Boosters::BoosterType::Magnet, "", false},
                    {"Lives", Boosters::BoosterType::Lives, "heart", true}};
    b->SetCurrentBooster(1);
    return b->_boosters[1];
  }
  int level = 201;
};

TEST_F(LivesTest, WithoutABoosterALevelHasOneHiddenLifeAndTheFirstHitTakesIt) {
  ASSERT_NE(Hp(), nullptr);
  EXPECT_EQ(Health::Value, 1);
  EXPECT_FALSE(Health::BoosterActive());
  EXPECT_FALSE(Shown("HeartsPanel"));
  EXPECT_TRUE(Hp()->ReduceLives());
  EXPECT_EQ(Health::Value, 0);
  EXPECT_FALSE(Shown("HeartsPanel"));
}

TEST_F(LivesTest, ABoosterStartedInPlayGivesThreeHeartsAndTheThirdHitEndsIt) {
  Boosters::BoosterPreset& booster = StartLivesBooster();
  Hp()->ActiveteBooster(false);
  EXPECT_EQ(Health::Value, 3);
  EXPECT_TRUE(Shown("HeartsPanel"));
  EXPECT_EQ(Hearts(), "111");

  EXPECT_FALSE(Hp()->ReduceLives());
  EXPECT_EQ(Hearts(), "110");
  Frames(3);  // the panel stays while the booster runs
  EXPECT_TRUE(Shown("HeartsPanel"));
  EXPECT_FALSE(Hp()->ReduceLives());
  EXPECT_EQ(Hearts(), "100");
  EXPECT_TRUE(booster.Active);

  EXPECT_TRUE(Hp()->ReduceLives());
  EXPECT_EQ(Hearts(), "000");
  EXPECT_FALSE(Shown("HeartsPanel"));
  EXPECT_FALSE(booster.Active) << "losing the last heart ends the booster";
  EXPECT_FALSE(Health::BoosterActive());

  // A revive now gives exactly one life and no hearts.
  Hp()->ResetHealth();
  EXPECT_EQ(Health::Value, 1);
  Frames(3);
  EXPECT_FALSE(Shown("HeartsPanel"));
  EXPECT_TRUE(Hp()->ReduceLives());
}

TEST_F(LivesTest, ABoosterOfAnotherKindGivesNoHearts) {
  StartLivesBooster();
  Boosters::Instance->SetCurrentBooster(0);
  Boosters::Instance->_boosters[0].Active = true;
  Hp()->ResetHealth();
  EXPECT_EQ(Health::Value, 1);
  EXPECT_FALSE(Shown("HeartsPanel"));
}

TEST_F(LivesTest, TheHeartsPanelHidesAtTheFirstFixedStepWithoutARunningBooster) {
  Boosters::BoosterPreset& booster = StartLivesBooster();
  Hp()->ActiveteBooster(false);
  booster.Active = false;  // ran out of time or ammunition
  EXPECT_TRUE(Shown("HeartsPanel"));
  double f0 = Time::fixedTime;
  while (Time::fixedTime == f0) app->Frame();
  EXPECT_FALSE(Shown("HeartsPanel"));
  EXPECT_EQ(Health::Value, 3) << "hiding the panel takes no life";
}

TEST_F(LivesTest, AtALevelStartARunningBoosterKeepsItsHeartsInTheFreeModeAndRefillsThemInTheAdMode) {
  Boosters::BoosterPreset& booster = StartLivesBooster();
  Hp()->ActiveteBooster(false);
  Hp()->ReduceLives();
  Hp()->ReduceLives();
  ASSERT_EQ(Health::Value, 1);
  Ui()->LoadNextLevel();  // the next level writes the free mode
  Frames(2);
  ASSERT_EQ(Prefs().GetString("BoosterType", "Ads"), "NoAds");
  EXPECT_TRUE(booster.Active);
  EXPECT_EQ(Health::Value, 1);
  EXPECT_TRUE(Shown("HeartsPanel"));
  EXPECT_EQ(Hearts(), "100");

  Prefs().SetString("BoosterType", "Ads");
  Hp()->ResetHealth();
  EXPECT_EQ(Health::Value, 3);
  EXPECT_EQ(Hearts(), "111");
}

// Level 121 plays the test layout 120: a wall across the line of fire.
class LivesAtTheWallTest : public LivesTest {
 protected:
  LivesAtTheWallTest() { adFill = "none"; }  // the last life fails the level
  void Prepare() override {
    level = 121;
    LivesTest::Prepare();
  }
  void ShootIntoTheWall() {
    RunUntil(Time::time + 0.4);  // past the fire interval
    app->SetScriptedPointer(true, {270, 600});
    app->Frame();
    app->SetScriptedPointer(false, {270, 600});
    RunUntil(Time::time + 0.6);  // the ball reaches the wall
  }
};

TEST_F(LivesAtTheWallTest, WithALivesBoosterTheThirdBallIntoAnObstacleFailsTheLevel) {
  Boosters::BoosterPreset& booster = StartLivesBooster();
  Hp()->ActiveteBooster(false);
  UiInput::FindButton(app->scene(), "TapToStart")->Click();
  log::Capture cap;
  ShootIntoTheWall();
  EXPECT_EQ(Health::Value, 2);
  ShootIntoTheWall();
  EXPECT_EQ(Health::Value, 1);
  EXPECT_EQ(Hearts(), "100");
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Started);
  EXPECT_FALSE(cap.Has("GameFailed"));
  ShootIntoTheWall();
  EXPECT_EQ(Health::Value, 0);
  EXPECT_FALSE(booster.Active);
  EXPECT_FALSE(Shown("HeartsPanel"));
  EXPECT_EQ(cap.Count("GameFailed"), 1);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Failed);
}
