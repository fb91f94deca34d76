// The end of a level: the win sequence with its booster progress and gem reward, the triple
// reward, the gems multiplier and the fail sequence.
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>

#include "level/SpinWheel.h"
#include "level/ReviveWindow.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/HapticsDevice.h"
#include "services/Services.h"
#include "platform/ui/Ui.h"
#include "support/GameFixture.h"
#include "world/Cylinder.h"
#include "level/UpgradeOffer.h"
#include "level/LevelRewards.h"
#include "level/GemsMultiplierTimer.h"
#include "level/DebugWindow.h"

using namespace gf;

class LevelEndTest : public GameFixture {
 protected:
  void Prepare() override { Prefs().SetInt("CurLevel", level); }
  // Plays another level from now on.
  void Replay(int number) {
    Prefs().SetInt("CurLevel", number);
    Ui()->RestartButFunc();
  }
  // Loads the level and takes its cylinders away, so that it is won at the one-second mark.
  void StartEmptied() {
    Pulses().ResetCounters();
    Frames(2);
    std::vector<GameObject*> gone;
    for (auto* c : UiManager::AllCylinders) gone.push_back(c->gameObject());
    for (auto* c : UiManager::AllCylindersWatching) gone.push_back(c->gameObject());
    for (GameObject* g : gone) Destroy(g);
    Frames(1);
    ASSERT_EQ(UiManager::CylindersCount(), 0);
  }
  // Runs frames until the condition holds; false after `seconds` of game time.
  bool RunUntilTrue(const std::function<bool()>& f, double seconds = 10) {
    double end = Time::time + seconds;
    while (!f()) {
      if (Time::time > end) return false;
      app->Frame();
    }
    return true;
  }
  bool Won() { return UiManager::gameCondition == GameCondition::Finished; }
  bool WinScreenDone() { return Shown("NoThanks"); }

  template <class T>
  T* Comp(const std::string& name) {
    GameObject* g = Obj(name);
    return g ? g->GetComponent<T>() : nullptr;
  }
  std::string TextOf(const std::string& name) {
    auto* t = Comp<Text>(name);
    return t ? t->text : "<none>";
  }
  float ScaleX(const std::string& name) { return Obj(name)->transform().localScale().x; }

  int level = 1;  // layout 0 of the test layouts has no cylinder
};

TEST_F(LevelEndTest, TheWinSequenceRunsItsStepsInOrder) {
  StartEmptied();
  EXPECT_FALSE(Comp<ParticleSystem>("FinishPS")->isPlaying());
  EXPECT_TRUE(Shown("ShowSpinWheelButGO")) << "a new day: the wheel is offered";
  ASSERT_TRUE(RunUntilTrue([&] { return Won(); }));
  // Everything of the first steps happens in the frame of the win.
  EXPECT_FLOAT_EQ(Time::timeScale, 0.5f);
  EXPECT_TRUE(Ui()->GameFinished);
  // The perk info and the multiplier's ad controls go too: a tap meant for the reward flow
  // must not open a panel over it or start an ad.
  for (const char* hidden : {"RestartBut", "ShopButGO", "InGameRestartButGO", "SettingsButGO", "ShowSpinWheelButGO",
                             "PerksInfoBut", "multiplier5minBut", "GemsForTheLevel", "BonusGO", "NoThanks", "NextBut", "TapToStartText"})
    EXPECT_FALSE(Shown(hidden)) << hidden;
  EXPECT_TRUE(Comp<ParticleSystem>("FinishPS")->isPlaying());
  EXPECT_EQ(Pulses().Count(ImpactStrength::Light), 1);
  EXPECT_EQ(Pulses().Count(ImpactStrength::Medium), 0);
  {
    std::ifstream f(AnalyticsFile());
    std::string line, last;
    while (std::getline(f, line)) last = line;
    auto j = nlohmann::json::parse(last);
    EXPECT_EQ(j.value("status", ""), "complete");
    EXPECT_EQ(j.value("name", ""), "Level_1");
  }

  // The success vibration: light, medium, heavy, heavy, 0.06 s of game time apart (each wait
  // ends on the first frame after its time).
  double won = Time::time;
  RunUntil(won + 0.055);
  EXPECT_EQ(Pulses().Count(ImpactStrength::Medium), 0);
  RunUntil(won + 0.06 + 1.5 / 120);
  EXPECT_EQ(Pulses().Count(ImpactStrength::Medium), 1);
  EXPECT_EQ(Pulses().Count(ImpactStrength::Heavy), 0);
  RunUntil(won + 0.12 + 2.5 / 120);
  EXPECT_EQ(Pulses().Count(ImpactStrength::Heavy), 1);
  RunUntil(won + 0.18 + 3.5 / 120);
  EXPECT_EQ(Pulses().Count(ImpactStrength::Heavy), 2);
  EXPECT_EQ(Pulses().Count(ImpactStrength::Light), 1);
  EXPECT_EQ(Pulses().TotalCount(), 4);

  // Praise, then the progress bar, then the reward. The win is stored when it is decided (the
  // reward and the next level number); the screen shows the reward only after the bar.
  ASSERT_TRUE(RunUntilTrue([&] { return Shown("BonusGO"); }));
  EXPECT_NEAR(ScaleX("PerfectText"), 1.f, 1e-4f);
  EXPECT_NEAR(Comp<Image>("BG")->color.a, 0.282353f, 1e-4f);
  EXPECT_EQ(Prefs().GetInt("Gems", 0), 300);
  EXPECT_EQ(Prefs().GetInt("CurLevel", 0), 2);
  EXPECT_EQ(TextOf("GemsTotal"), "0");
  ASSERT_TRUE(RunUntilTrue([&] { return Shown("GemsForTheLevel"); }));
  EXPECT_NEAR(Comp<Image>("Slider")->fillAmount, 0.2f, 1e-5f);
  EXPECT_EQ(Prefs().GetInt("Gems", 0), 300);
  EXPECT_EQ(TextOf("GemsForTheLevel"), "+300");
  EXPECT_EQ(TextOf("GemsTotal"), "300");

  // The triple-reward control scales in, and "no thanks" follows 0.9 s of game time later.
  ASSERT_TRUE(RunUntilTrue([&] { return ScaleX("x3RewardButRT") >= 0.75f - 1e-4f; }));
  double scaled = Time::time;
  ASSERT_TRUE(RunUntilTrue([&] { return WinScreenDone(); }));
  EXPECT_NEAR(Time::time - scaled, 0.9, 2.0 / 120);
  EXPECT_NEAR(ScaleX("x3RewardButRT"), 0.75f, 1e-4f);
  EXPECT_FALSE(Shown("NextBut"));
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Finished);
}

struct ProgressCase {
  int level;
  int openedBefore;   // -1: not in the store
  int openedAfter;    // -1: still not in the store
  const char* startText;
  const char* endText;
  float endFill;
  const char* icon;
  const char* picture;  // "" when no booster is reached
};
std::ostream& operator<<(std::ostream& o, const ProgressCase& c) { return o << "level " << c.level; }
class BoosterProgressTest : public LevelEndTest, public ::testing::WithParamInterface<ProgressCase> {
 protected:
  void Prepare() override {
    level = GetParam().level;
    if (GetParam().openedBefore >= 0) Prefs().SetInt("OpenedBonuses", GetParam().openedBefore);
    LevelEndTest::Prepare();
  }
};

TEST_P(BoosterProgressTest, TheBarFillsFromTheLevelsShareAndAReachedBoosterIsShown) {
  const ProgressCase& c = GetParam();
  StartEmptied();
  ASSERT_TRUE(RunUntilTrue([&] { return Shown("BonusGO"); }));
  EXPECT_EQ(TextOf("SliderPercent"), c.startText);
  if (c.openedAfter < 0) EXPECT_FALSE(Prefs().HasKey("OpenedBonuses"));
  else EXPECT_EQ(Prefs().GetInt("OpenedBonuses", 0), c.openedAfter);
  ASSERT_TRUE(RunUntilTrue([&] { return Shown("GemsForTheLevel"); }));
  EXPECT_EQ(TextOf("SliderPercent"), c.endText);
  EXPECT_NEAR(Comp<Image>("Slider")->fillAmount, c.endFill, 1e-5f);
  glm::vec3 s = Obj("SliderRT")->transform().localScale();
  EXPECT_NEAR(s.x, 0.7f * s.z, 1e-5f);
  EXPECT_NEAR(s.z, 1.f, 0.02f);
  EXPECT_EQ(Comp<Image>("icon")->picture, c.icon);
  EXPECT_EQ(Comp<Image>("BonusImg")->picture, c.picture);
}
// Pictures by index: magnet 0, grenade 1, machinegun 2, bigball 3, shield 4.
INSTANTIATE_TEST_SUITE_P(
    Levels, BoosterProgressTest,
    ::testing::Values(ProgressCase{1, -1, -1, "0%", "20%", 0.2f, "magnet", ""},
                      ProgressCase{3, -1, -1, "40%", "60%", 0.6f, "magnet", ""},
                      ProgressCase{5, -1, 1, "80%", "100%", 1.f, "magnet", "magnet"},
                      ProgressCase{6, 1, 1, "0%", "10%", 0.1f, "grenade", ""},
                      ProgressCase{7, 3, 3, "10%", "20%", 0.2f, "bigball", ""},  // writes nothing
                      ProgressCase{15, 1, 2, "90%", "100%", 1.f, "grenade", "grenade"},
                      ProgressCase{38, 4, 4, "20%", "30%", 0.3f, "shield", ""},
                      ProgressCase{45, 4, 5, "90%", "100%", 1.f, "shield", "shield"},
                      // After the debug level reset the opened count runs ahead of the level.
                      ProgressCase{2, 5, 5, "20%", "40%", 0.4f, "shield", ""}));

TEST(BoosterProgress, StartAndEndFractions) {
  struct Case {
    int level;
    float from, to;
  };
  for (Case c : {Case{1, 0.f, .2f}, Case{3, .4f, .6f}, Case{5, .8f, 1.f}, Case{6, 0.f, .1f}, Case{15, .9f, 1.f},
                 Case{16, 0.f, .1f}, Case{45, .9f, 1.f}, Case{100, .4f, .5f}}) {
    auto [from, to] = UiManager::BoosterProgress(c.level);
    EXPECT_NEAR(from, c.from, 1e-6f) << c.level;
    EXPECT_NEAR(to, c.to, 1e-6f) << c.level;
  }
}

TEST_F(LevelEndTest, AboveLevel45ThePraiseIsFollowedStraightByTheReward) {
  Replay(46);
  StartEmptied();
  ASSERT_TRUE(RunUntilTrue([&] { return Won(); }));
  long wonFrame = Time::frameCount;
  ASSERT_TRUE(RunUntilTrue([&] { return Shown("GemsForTheLevel"); }));
  // The praise alone: its progress grows by 4 frame times per frame up to 1.2.
  EXPECT_LE(Time::frameCount - wonFrame, 38);
  EXPECT_FALSE(Shown("BonusGO"));
  EXPECT_FALSE(Prefs().HasKey("OpenedBonuses"));
  EXPECT_EQ(Prefs().GetInt("Gems", 0), 300);
}

TEST_F(LevelEndTest, TheTripleRewardPaysTwiceMoreAndCountsTheLabelUpToThreeTimes) {
  StartEmptied();
  ASSERT_TRUE(RunUntilTrue([&] { return WinScreenDone(); }));
  ASSERT_EQ(Prefs().GetInt("Gems", 0), 300);
  Home<LevelRewards>()->x3Reward();
  EXPECT_TRUE(Shown("NextBut"));
  EXPECT_FLOAT_EQ(ScaleX("x3RewardButRT"), 0.f);
  EXPECT_FLOAT_EQ(ScaleX("NoThanks"), 0.f);
  std::vector<std::string> labels{TextOf("GemsForTheLevel")};
  for (int i = 0; i < 12; ++i) {
    Frames(1);
    if (labels.back() != TextOf("GemsForTheLevel")) labels.push_back(TextOf("GemsForTheLevel"));
  }
  std::vector<std::string> expect{"+0", "+45", "+90", "+135", "+180", "+225", "+270", "+900"};
  EXPECT_EQ(labels, expect);
  EXPECT_EQ(Prefs().GetInt("Gems", 0), 900);
  EXPECT_EQ(TextOf("GemsTotal"), "900");
}

TEST_F(LevelEndTest, ATripleRewardPaidWhileItsControlGrowsIsNotOfferedAgain) {
  StartEmptied();
  ASSERT_TRUE(RunUntilTrue([&] { return ScaleX("x3RewardButRT") > 0.f; }));
  Home<LevelRewards>()->x3Reward();  // the ad paid out as the control came up
  for (int i = 0; i < 90; ++i) {
    Frames(1);
    ASSERT_FLOAT_EQ(ScaleX("x3RewardButRT"), 0.f) << "frame " << i;
  }
  EXPECT_TRUE(Shown("NextBut"));
  EXPECT_EQ(Prefs().GetInt("Gems", 0), 900);
}

TEST_F(LevelEndTest, ATinyTripleRewardStillEndsItsCount) {
  Prefs().SetInt("LvlIncome", 1);
  StartEmptied();
  ASSERT_TRUE(RunUntilTrue([&] { return WinScreenDone(); }));
  ASSERT_EQ(Prefs().GetInt("Gems", 0), 3);
  Home<LevelRewards>()->x3Reward();
  ASSERT_TRUE(RunUntilTrue([&] { return TextOf("GemsForTheLevel") == "+9"; }, 1.0));
  EXPECT_EQ(Prefs().GetInt("Gems", 0), 9);
}

TEST_F(LevelEndTest, TheMultiplierDoublesTheWinAndATripleRewardAfterItRanOutIsPaidWithout) {
  Prefs().SetFloat("MultiplierTime", 1000.f);
  StartEmptied();
  ASSERT_TRUE(RunUntilTrue([&] { return WinScreenDone(); }));
  EXPECT_EQ(Prefs().GetInt("Gems", 0), 600);
  EXPECT_EQ(TextOf("GemsForTheLevel"), "+600");
  // It runs down in game time, at half speed on the win screen.
  float left = Prefs().GetFloat("MultiplierTime", 0);
  Frames(60);
  EXPECT_NEAR(left - Prefs().GetFloat("MultiplierTime", 0), 0.5f, 5e-3f);  // float steps near 1000
  Prefs().SetFloat("MultiplierTime", 0.f);  // ran out on the win screen
  Home<LevelRewards>()->x3Reward();
  Frames(12);
  EXPECT_EQ(Prefs().GetInt("Gems", 0), 1200);
  EXPECT_EQ(TextOf("GemsForTheLevel"), "+900");
}

struct RewardCase {
  int income;
  float multiplier;
  float dailyExtra;
  bool tempGems;
  int reward;
  int cannon = 0;  // its gems perk is a factor too
};
std::ostream& operator<<(std::ostream& o, const RewardCase& c) {
  return o << "income " << c.income << ", multiplier " << c.multiplier << ", daily " << c.dailyExtra
           << (c.tempGems ? ", gems perk" : "") << ", cannon " << c.cannon << " -> " << c.reward;
}
class LevelRewardTest : public LevelEndTest, public ::testing::WithParamInterface<RewardCase> {
 protected:
  void Prepare() override {
    Prefs().SetInt("CurCannon", GetParam().cannon);
    LevelEndTest::Prepare();
  }
};

TEST_P(LevelRewardTest, TheRewardMultipliesItsFactors) {
  const RewardCase& c = GetParam();
  Frames(1);
  Prefs().SetInt("LvlIncome", c.income);
  Prefs().SetFloat("MultiplierTime", c.multiplier);
  Prefs().SetFloat("DailyExtraGems", c.dailyExtra);
  if (c.tempGems) UpgradeOffer::temporaryPerks.push_back({0, 100.f});
  UpgradeOffer::temporaryPerks.push_back({1, 100.f});  // a perk of another kind counts for nothing
  EXPECT_EQ(LevelRewards::LevelReward(), c.reward);
}
INSTANTIATE_TEST_SUITE_P(Factors, LevelRewardTest,
                         ::testing::Values(RewardCase{100, 0, 1, false, 300}, RewardCase{100, 0.01f, 1, false, 600},
                                           RewardCase{100, 0, 2, false, 600}, RewardCase{100, 0, 1, true, 450},
                                           RewardCase{100, 5, 1.5f, true, 1350},
                                           RewardCase{7, 0, 1, true, 31},  // 31.5 cut toward zero
                                           RewardCase{1, 0, 1, false, 3}, RewardCase{100, -1, 1, false, 300},
                                           RewardCase{100, 0, 1, false, 510, 16},  // gems perk +0.7
                                           RewardCase{100, 0.01f, 1, true, 450, 4}));  // gems perk -0.5

TEST_F(LevelEndTest, AWinClosesAnOpenReviveOfferWithoutAnswerOrRestart) {
  Frames(2);
  bool answered = false;
  ReviveWindow::Instance->Show([&](bool) { answered = true; });
  ASSERT_TRUE(ReviveWindow::Instance->Opened());
  int loads = SceneManager::LoadCount();
  ASSERT_TRUE(RunUntilTrue([&] { return WinScreenDone(); }));
  EXPECT_FALSE(ReviveWindow::Instance->Opened());
  EXPECT_FALSE(answered);
  EXPECT_EQ(SceneManager::LoadCount(), loads);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Finished);
}

TEST_F(LevelEndTest, TheWinScreenRunsAtHalfSpeedUntilTheNextLevelsPlatformStarts) {
  Replay(203);  // layout 202: a turning platform and no cylinder
  Frames(2);
  ASSERT_TRUE(RunUntilTrue([&] { return Won(); }));
  EXPECT_FLOAT_EQ(Time::timeScale, 0.5f);
  double t0 = Time::time;
  Frames(60);
  EXPECT_NEAR(Time::time - t0, 0.5, 1e-6);
  Ui()->LoadNextLevel();
  Frames(2);
  EXPECT_EQ(Ui()->layoutIndex(), 203);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Started);
  EXPECT_FLOAT_EQ(Time::timeScale, 1.f);
}

TEST_F(LevelEndTest, TheFailSequenceLogsDimsAndOffersARestart) {
  Replay(201);  // cylinders that stay put: no win meanwhile
  Frames(2);
  log::Capture cap;
  double t0 = Time::time;
  Ui()->StartRoutine("GameFailed");
  ASSERT_FALSE(cap.Lines().empty());
  EXPECT_EQ(cap.Lines().front(), "GameFailed");
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Failed);
  EXPECT_FALSE(Ui()->GameFinished);

  ASSERT_TRUE(RunUntilTrue([&] { return Shown("EndGameBG"); }));
  EXPECT_NEAR(Time::time - t0, 0.25, 1.5 / 60);
  EXPECT_TRUE(Ui()->GameFinished);
  float alpha = Comp<Image>("EndGameBG")->color.a;
  EXPECT_NEAR(alpha, 5.f / 60 * 0.65f, 1e-4f);  // the first step of the fade
  ASSERT_TRUE(RunUntilTrue([&] { return Shown("LevelFailedText"); }));
  // The fade stops once its progress reaches 1, which a sum of frame steps may pass by one step.
  EXPECT_GE(Comp<Image>("EndGameBG")->color.a, 0.65f - 1e-4f);
  EXPECT_LE(Comp<Image>("EndGameBG")->color.a, 0.65f * (1 + 5.f / 60) + 1e-4f);
  EXPECT_FALSE(Shown("RestartBut"));
  double captioned = Time::time;
  ASSERT_TRUE(RunUntilTrue([&] { return Shown("RestartBut"); }));
  EXPECT_NEAR(Time::time - captioned, 0.3, 1.5 / 60);
  EXPECT_FLOAT_EQ(Time::timeScale, 1.f);
  EXPECT_EQ(cap.Count("GameFailed"), 1);

  // A failed level is not won afterwards, not even when its cylinders go.
  std::vector<GameObject*> gone;
  for (auto* c : UiManager::AllCylinders) gone.push_back(c->gameObject());
  for (auto* c : UiManager::AllCylindersWatching) gone.push_back(c->gameObject());
  for (GameObject* g : gone) Destroy(g);
  RunUntil(Time::time + 1.5);
  ASSERT_EQ(UiManager::CylindersCount(), 0);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Failed);
  EXPECT_FALSE(Shown("GemsForTheLevel"));
}

TEST_F(LevelEndTest, ALevelFailingAsItsLastCylindersGoIsNotWonMeanwhile) {
  // The fail screen marks the attempt over only 0.25 s after the failure; the win watch must
  // not fire in that window when the last cylinders leave.
  Replay(201);
  RunUntil(Time::time + 1.2);  // the win watch is running
  ASSERT_GT(UiManager::CylindersCount(), 0);
  Ui()->StartRoutine("GameFailed");
  ASSERT_FALSE(Ui()->GameFinished);
  std::vector<GameObject*> gone;
  for (auto* c : UiManager::AllCylinders) gone.push_back(c->gameObject());
  for (auto* c : UiManager::AllCylindersWatching) gone.push_back(c->gameObject());
  for (GameObject* g : gone) Destroy(g);
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    ASSERT_EQ(UiManager::gameCondition, GameCondition::Failed) << "frame " << i;
  }
  EXPECT_EQ(UiManager::CylindersCount(), 0);
  EXPECT_TRUE(Shown("RestartBut"));
  EXPECT_FALSE(Shown("GemsForTheLevel"));
  EXPECT_FALSE(Prefs().HasKey("Gems"));
}

struct TimerCase {
  float left;
  const char* text;
  bool fifteenShown;
};
std::ostream& operator<<(std::ostream& o, const TimerCase& c) { return o << c.left << " s left"; }
class GemsMultiplierTest : public LevelEndTest, public ::testing::WithParamInterface<TimerCase> {
 protected:
  void Prepare() override {
    level = 201;
    LevelEndTest::Prepare();
  }
};

TEST_P(GemsMultiplierTest, TheTimerShowsMinutesAndSecondsAndOffersFifteenMoreFromFiveLeft) {
  Frames(2);
  Prefs().SetFloat("MultiplierTime", GetParam().left);
  Frames(1);
  EXPECT_NEAR(Prefs().GetFloat("MultiplierTime", 0), GetParam().left - 1.f / 60, 1e-4f);
  EXPECT_EQ(TextOf("GemsMultiplierTime"), GetParam().text);
  EXPECT_TRUE(Shown("multiplierTimerGO"));
  EXPECT_FALSE(Shown("multiplier5minBut"));
  EXPECT_EQ(Shown("multiplier15minBut"), GetParam().fifteenShown);
}
INSTANTIATE_TEST_SUITE_P(Times, GemsMultiplierTest,
                         ::testing::Values(TimerCase{300.5f, "5:00", false}, TimerCase{59.9f, "0:59", true},
                                           TimerCase{300.01f, "5:00", true}, TimerCase{300.02f, "5:00", false},
                                           TimerCase{61.f, "1:01", true}, TimerCase{900.f, "15:00", false},
                                           TimerCase{0.5f, "0:00", true}));

TEST_F(LevelEndTest, WhenTheMultiplierRunsOutTheFiveMinuteControlReturnsAndTheFifteenStays) {
  Replay(201);
  Frames(2);
  EXPECT_TRUE(Shown("multiplier5minBut"));
  EXPECT_FALSE(Shown("multiplierTimerGO"));
  EXPECT_FALSE(Shown("multiplier15minBut"));

  GemsMultiplierTimer::GemsMult5MinsReward();
  EXPECT_FLOAT_EQ(Prefs().GetFloat("MultiplierTime", 0), 300.f);
  Frames(1);
  EXPECT_FALSE(Shown("multiplier5minBut"));
  EXPECT_TRUE(Shown("multiplier15minBut"));  // 300 less one frame

  Prefs().SetFloat("MultiplierTime", 0.01f);
  Frames(1);
  EXPECT_TRUE(Shown("multiplierTimerGO"));
  Frames(1);
  EXPECT_TRUE(Shown("multiplier5minBut"));
  EXPECT_FALSE(Shown("multiplierTimerGO"));
  EXPECT_TRUE(Shown("multiplier15minBut")) << "once shown it stays";
  EXPECT_LE(Prefs().GetFloat("MultiplierTime", 1), 0.f);

  GemsMultiplierTimer::GemsMult15MinsReward();
  EXPECT_NEAR(Prefs().GetFloat("MultiplierTime", 0), 900.f - 1.f / 60 + 0.01f, 1e-3f);
  GemsMultiplierTimer::GemsMult15MinsReward();
  EXPECT_NEAR(Prefs().GetFloat("MultiplierTime", 0), 1800.f - 1.f / 60 + 0.01f, 1e-3f);
}

TEST_F(LevelEndTest, ClearGemsEmptiesTheBalance) {
  Frames(1);
  Prefs().SetInt("Gems", 1234);
  Home<DebugWindow>()->ClearGems();
  EXPECT_EQ(Prefs().GetInt("Gems", -1), 0);
  EXPECT_EQ(TextOf("GemsTotal"), "0");
}

class LevelEndNoAdsTest : public LevelEndTest {
 protected:
  LevelEndNoAdsTest() { adFill = "none"; }
};

// With no ad ever filled the controls do nothing: no ad event, no reward, and the game goes on.
TEST_F(LevelEndNoAdsTest, WithoutAnAdReadyTheRewardControlsChangeNothing) {
  Frames(2);
  UiInput::FindButton(app->scene(), "multiplier5minBut")->Click();
  StartEmptied();
  ASSERT_TRUE(RunUntilTrue([&] { return WinScreenDone(); }));
  float grown = ScaleX("x3RewardButRT");
  UiInput::FindButton(app->scene(), "x3RewardButRT")->Click();
  EXPECT_GT(Time::timeScale, 0.f);
  Frames(30);
  EXPECT_EQ(Prefs().GetInt("Gems", 0), 300);
  EXPECT_FLOAT_EQ(Prefs().GetFloat("MultiplierTime", 0), 0.f);
  EXPECT_FLOAT_EQ(ScaleX("x3RewardButRT"), grown);
  EXPECT_TRUE(Shown("NoThanks"));
  EXPECT_FALSE(Shown("NextBut"));
  std::ifstream f(AnalyticsFile());
  for (std::string line; std::getline(f, line);)
    EXPECT_EQ(line.find("\"Show\""), std::string::npos) << line;
}

// Hand-edited or damaged stores: a balance or a level number at the edge saturates, a factor out
// of range is clamped and a non-finite one reads as its default, each with one log line naming
// the key. Nothing wraps to a negative balance or a negative level.
struct EdgeCase {
  std::vector<std::pair<std::string, int>> ints;
  std::vector<std::pair<std::string, float>> floats;
  int gems;             // after the win
  int levelAfterNext;   // CurLevel once the next level is loaded
  std::string label;    // CurLevelText while playing
  std::string logged;   // a warning naming the key; empty: none
};
class StoreEdgeTest : public LevelEndTest, public ::testing::WithParamInterface<EdgeCase> {
 protected:
  void Prepare() override {
    LevelEndTest::Prepare();
    // Spun today: the day-long bonuses hold, so a stored "DailyExtraGems" is really read.
    Prefs().SetInt("DateOfPrevSpin", SpinWheel::Today());
    for (auto& [k, v] : GetParam().ints) Prefs().SetInt(k, v);
    for (auto& [k, v] : GetParam().floats) Prefs().SetFloat(k, v);
  }
  gf::log::Capture capture;
};
TEST_P(StoreEdgeTest, NothingWrapsAndTheKeyIsNamedOnce) {
  const EdgeCase& c = GetParam();
  StartEmptied();
  EXPECT_EQ(TextOf("CurLevelText"), c.label);
  ASSERT_TRUE(RunUntilTrue([&] { return Shown("GemsForTheLevel"); }));
  EXPECT_EQ(Prefs().GetInt("Gems", 0), c.gems);
  EXPECT_EQ(TextOf("GemsTotal"), std::to_string(c.gems));
  Ui()->LoadNextLevel();
  Frames(2);
  EXPECT_EQ(Prefs().GetInt("CurLevel", 0), c.levelAfterNext);
  if (!c.logged.empty()) {
    int n = 0;
    for (const std::string& l : capture.Lines()) n += l.find(c.logged) != std::string::npos;
    EXPECT_EQ(n, 1) << c.logged;
  }
}
constexpr int kMax = 2147483647;
INSTANTIATE_TEST_SUITE_P(
    Edges, StoreEdgeTest,
    ::testing::Values(
        EdgeCase{{{"Gems", kMax}}, {}, kMax, 2, "Level 1", ""},
        EdgeCase{{{"Gems", kMax - 100}}, {}, kMax, 2, "Level 1", ""},
        EdgeCase{{{"CurLevel", kMax}}, {}, 300, kMax, "Level 2147483647", ""},
        EdgeCase{{{"CurLevel", -2147483647 - 1}}, {}, 300, 2, "Level 1",
                 "prefs key \"CurLevel\" holds -2147483648, outside 1..2147483647; reading 1"},
        EdgeCase{{{"Gems", -5}}, {}, 300, 2, "Level 1", "\"Gems\" holds -5"},
        EdgeCase{{{"Gems", 12345}, {"LvlIncome", kMax}}, {}, 12345 + 30000000, 2, "Level 1",
                 "\"LvlIncome\" holds 2147483647, outside 0..10000000"},
        EdgeCase{{{"Gems", 12345}}, {{"DailyExtraGems", std::numeric_limits<float>::infinity()}}, 12645, 2, "Level 1",
                 "\"DailyExtraGems\" holds inf, not a finite number; reading the default 1"},
        EdgeCase{{{"Gems", 12345}}, {{"DailyExtraGems", 3e38f}}, 12345 + 30000, 2, "Level 1", "\"DailyExtraGems\" holds 3e+38"},
        EdgeCase{{{"Gems", 12345}}, {{"DailyExtraGems", -2.f}}, 12345, 2, "Level 1", "\"DailyExtraGems\""},
        EdgeCase{{}, {{"MultiplierTime", std::numeric_limits<float>::infinity()}}, 300, 2, "Level 1",
                 "\"MultiplierTime\" holds inf"}));

// Before the first tap the tap-to-start overlay covers the screen; a tap on a control of the
// play screen belongs to that control alone, any other tap starts the level.
struct ControlTapCase {
  const char* control;
  const char* opens;  // the panel it opens, if any
};
std::ostream& operator<<(std::ostream& o, const ControlTapCase& c) { return o << c.control; }
class ControlTapTest : public LevelEndTest, public ::testing::WithParamInterface<ControlTapCase> {
 protected:
  ControlTapTest() { adFill = "none"; }  // the multiplier's ad never shows over the screen
  void Prepare() override {
    level = 201;
    LevelEndTest::Prepare();
  }
  void TapAt(glm::vec2 at) {
    app->SetScriptedPointer(true, at);
    app->Frame();
    app->SetScriptedPointer(false, at);
    app->Frame();
  }
};

TEST_P(ControlTapTest, ATapOnAControlBeforeTheStartGoesToItAlone) {
  Frames(2);
  ASSERT_TRUE(Shown("TapToStart"));
  int clicks = 0;
  UiInput::FindButton(app->scene(), GetParam().control)->AddListener([&clicks] { ++clicks; });
  TapAt(Comp<RectTransform>(GetParam().control)->ScreenRect().center());
  EXPECT_EQ(clicks, 1);
  if (*GetParam().opens) {
    EXPECT_TRUE(Shown(GetParam().opens));
  }
  EXPECT_TRUE(Shown("TapToStart")) << "the level has not started";
  if (Shown("PercsInfoBG")) TapAt({270, 480});  // the open panel takes the next tap
  TapAt({270, 480});
  EXPECT_FALSE(Shown("TapToStart"));
}
INSTANTIATE_TEST_SUITE_P(
    Controls, ControlTapTest,
    ::testing::Values(
        ControlTapCase{"multiplier5minBut", ""}, ControlTapCase{"PerksInfoBut", "PercsInfoBG"}),
    [](const auto& info) { return std::string(info.param.control); });
