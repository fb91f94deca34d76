// Rewarded ads end to end: the ad manager over the local ad network, the controls that pay for
// an ad, the revive offer, and the events each step sends.
#include <algorithm>
#include <fstream>

#include "level/Health.h"
#include "level/LevelFlow.h"
#include "level/ReviveWindow.h"
#include "platform/audio/Mixer.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Ui.h"
#include "services/AdManager.h"
#include "support/GameFixture.h"
#include "level/LevelRewards.h"

using namespace gf;
using Json = nlohmann::json;

namespace {
std::vector<Json> ReadLines(const std::filesystem::path& p) {
  std::vector<Json> out;
  std::ifstream f(p);
  for (std::string line; std::getline(f, line);) out.push_back(Json::parse(line));
  return out;
}
}  // namespace

class AdsTest : public GameFixture {
 protected:
  void Prepare() override { Prefs().SetInt("CurLevel", level); }
  void SetUp() override {
    GameFixture::SetUp();
    Frames(2);
  }
  void Press(const std::string& name) {
    Button* b = UiInput::FindButton(app->scene(), name);
    ASSERT_NE(b, nullptr) << name << " cannot be pressed";
    b->Click();
  }
  bool RunUntilTrue(const std::function<bool()>& f, double unscaledSeconds = 30) {
    double end = Time::unscaledTime + unscaledSeconds;
    while (!f()) {
      if (Time::unscaledTime > end) return false;
      app->Frame();
    }
    return true;
  }
  void RunUnscaled(double seconds) {
    double end = Time::unscaledTime + seconds;
    while (Time::unscaledTime + 1e-9 < end) app->Frame();
  }
  void WaitForAd() { ASSERT_TRUE(RunUntilTrue([] { return AdManager::instance->RewardedVideoLoaded(); })); }
  void WinAndWaitForTheScreen() {
    ASSERT_TRUE(RunUntilTrue([this] { return Shown("NoThanks"); }));
  }
  // The analytics ad events since the start of the run: action and placement.
  std::vector<std::string> AdEvents() {
    std::vector<std::string> out;
    for (const Json& e : ReadLines(AnalyticsFile()))
      if (e["kind"] == "ad") out.push_back(e["action"].get<std::string>());
    return out;
  }
  std::vector<Json> AppEvents(const std::string& name) {
    std::vector<Json> out;
    for (const Json& e : ReadLines(AppEventsFile()))
      if (e.value("name", "") == name) out.push_back(e);
    return out;
  }
  std::vector<std::string> Progressions() {
    std::vector<std::string> out;
    for (const Json& e : ReadLines(AnalyticsFile()))
      if (e["kind"] == "progression") out.push_back(e["status"].get<std::string>() + " " + e["name"].get<std::string>());
    return out;
  }
  int Gems() { return Prefs().GetInt("Gems", 0); }
  // Level 1 plays test layout 0, which has no cylinder: won at the one-second mark.
  int level = 1;
};

// A player still tapping when the level is won, where the triple-reward control grows in,
// starts no ad with those taps; a tap after a moment's rest does.
TEST_F(AdsTest, TapsContinuingThroughTheWinNeverStartTheTripleRewardAd) {
  WaitForAd();
  GameObject* x3 = Obj("x3RewardButRT");
  for (int i = 0; i < 25; ++i) {  // 7.5 s of one tap every 0.3 s, from before the win
    glm::vec2 at = x3->GetComponent<RectTransform>()->ScreenRect().center();
    if (!x3->activeInHierarchy()) at = {270.f, 0.68f * kRefHeight};  // where it will grow in
    app->SetScriptedPointer(true, at);
    app->Frame();
    app->SetScriptedPointer(false, at);
    for (int f = 0; f < 17; ++f) {
      app->Frame();
      ASSERT_FALSE(AdManager::AdShowing()) << "tap " << i;
    }
  }
  ASSERT_TRUE(Shown("x3RewardButRT"));
  RunUnscaled(0.7);
  glm::vec2 at = x3->GetComponent<RectTransform>()->ScreenRect().center();
  app->SetScriptedPointer(true, at);
  app->Frame();
  app->SetScriptedPointer(false, at);
  app->Frame();
  EXPECT_TRUE(AdManager::AdShowing());
}

TEST_F(AdsTest, TripleRewardWatchedToTheEndPaysTwiceTheRewardMoreAndResumesTime) {
  WaitForAd();
  WinAndWaitForTheScreen();
  ASSERT_EQ(Gems(), 300);
  size_t before = AdEvents().size();
  log::Capture cap;
  Press("x3RewardButRT");
  EXPECT_EQ(Time::timeScale, 0.f);
  EXPECT_TRUE(AdManager::AdShowing());
  Frames(1);
  EXPECT_TRUE(Shown("AdScreen"));
  RunUnscaled(2.5);
  EXPECT_EQ(Gems(), 300) << "nothing before the end of the ad";
  EXPECT_EQ(Time::timeScale, 0.f);
  ASSERT_TRUE(RunUntilTrue([] { return !AdManager::AdShowing(); }, 4));
  Frames(30);
  EXPECT_EQ(Gems(), 900);
  EXPECT_TRUE(Shown("NextBut"));
  EXPECT_EQ(Time::timeScale, 1.f) << "the ad ends the win screen's slow motion";
  EXPECT_FALSE(Shown("AdScreen"));
  std::vector<std::string> ads = AdEvents();
  ads.erase(ads.begin(), ads.begin() + static_cast<long>(before));
  // Show at the request, Show when displayed, the reward, then the next ad loaded.
  EXPECT_EQ(ads, (std::vector<std::string>{"Show", "Show", "RewardReceived", "Loaded"}));
  auto watched = AppEvents("AdWatched");
  ASSERT_EQ(watched.size(), 1u);
  EXPECT_EQ(watched[0]["params"], (Json{{"placement", "3xReward"}}));
  EXPECT_EQ(watched[0]["valueToSum"], 1.0);
  EXPECT_EQ(cap.Count("Rewarded ad displayed"), 1);
  EXPECT_EQ(cap.Count("Rewarded ad received reward"), 1);
  EXPECT_EQ(cap.Count("Rewarded ad dismissed"), 1);
}

TEST_F(AdsTest, AnAdClosedEarlyPaysNothingAndTheGameGoesOnAtFullSpeed) {
  WaitForAd();
  WinAndWaitForTheScreen();
  size_t before = AdEvents().size();
  Press("x3RewardButRT");
  RunUnscaled(1.0);
  Press("AdCloseBut");
  RunUnscaled(6.0);
  EXPECT_EQ(Gems(), 300);
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_FALSE(AdManager::AdShowing());
  EXPECT_TRUE(Shown("NoThanks"));
  EXPECT_FALSE(Shown("NextBut"));
  std::vector<std::string> ads = AdEvents();
  ads.erase(ads.begin(), ads.begin() + static_cast<long>(before));
  EXPECT_EQ(ads, (std::vector<std::string>{"Show", "Show", "Loaded"}));
  // The control still works: the next ad pays.
  Press("x3RewardButRT");
  ASSERT_TRUE(RunUntilTrue([] { return !AdManager::AdShowing(); }, 8));
  Frames(30);
  EXPECT_EQ(Gems(), 900);
}

TEST_F(AdsTest, AdEventsCarryTheirFieldsAndNeverTheAdUnitId) {
  WaitForAd();
  WinAndWaitForTheScreen();
  Press("x3RewardButRT");
  RunUnscaled(0.5);
  Press("AdClickArea");
  ASSERT_TRUE(RunUntilTrue([] { return !AdManager::AdShowing(); }, 8));
  Frames(40);
  const std::string unit = Services::settings().rewardedAdUnit;
  const std::string tag = AdManager::PlacementTag(unit);
  std::vector<std::string> actions;
  for (const Json& e : ReadLines(AnalyticsFile())) {
    EXPECT_EQ(e.dump().find(unit), std::string::npos) << e.dump();
    if (e["kind"] != "ad") continue;
    actions.push_back(e["action"]);
    EXPECT_EQ(e["adType"], "RewardedVideo");
    EXPECT_EQ(e["sdkName"], AdManager::kMediationSdkName);
    EXPECT_EQ(e["placement"], tag);
    EXPECT_TRUE(e.contains("time") && e.contains("frame"));
  }
  EXPECT_EQ(actions, (std::vector<std::string>{"Loaded", "Show", "Show", "Clicked", "RewardReceived", "Loaded"}));
  std::ifstream f(AppEventsFile());
  std::string all((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(all.find(unit), std::string::npos);
  EXPECT_NE(tag.find("unit-"), std::string::npos);
  EXPECT_EQ(AdManager::PlacementTag(""), "null");
  EXPECT_NE(AdManager::PlacementTag("0123456789abcdee"), tag);
}

TEST_F(AdsTest, TheNetworkStartsOncePerRunAndItsHandlersOutliveTheScene) {
  log::Capture cap;
  WaitForAd();
  for (int i = 0; i < 3; ++i) {
    Ui()->RestartButFunc();
    Frames(3);
  }
  EXPECT_EQ(cap.Count("AdsInitialized"), 1);
  auto options = ReadLines(AppEventsFile());
  int dpo = 0;
  for (const Json& e : options)
    if (e["kind"] == "dataProcessingOptions") {
      ++dpo;
      EXPECT_EQ(e["options"], (Json{"LDU"}));
      EXPECT_EQ(e["country"], 1);
      EXPECT_EQ(e["state"], 1000);
    }
  EXPECT_EQ(dpo, 1);
  // An ad asked for in the fourth scene is shown and paid through the handlers of the first.
  bool paid = false;
  AdManager::instance->ShowRewardedVideo({{"placement", "Shake"}}, [&] { paid = true; });
  ASSERT_TRUE(RunUntilTrue([] { return !AdManager::AdShowing(); }, 8));
  EXPECT_TRUE(paid);
}

TEST_F(AdsTest, EveryRequestReplacesThePendingCallback) {
  std::vector<std::string> paid;
  auto pay = [&](const char* who) { return [&paid, who] { paid.push_back(who); }; };
  AdManager* ad = AdManager::instance.Get();
  // No ad ready yet: nothing shows and no event, but the callback is pending.
  ad->ShowRewardedVideo({{"placement", "early"}}, pay("early"));
  EXPECT_FALSE(AdManager::AdShowing());
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_TRUE(AdEvents().empty());
  EXPECT_TRUE(AppEvents("AdWatched").empty());
  WaitForAd();
  ad->ShowRewardedVideo({{"placement", "first"}}, pay("first"));
  Frames(10);
  // A second request during the ad finds none ready, shows nothing, and takes over the reward.
  ad->ShowRewardedVideo({{"placement", "second"}}, pay("second"));
  EXPECT_EQ(AppEvents("AdWatched").size(), 1u);
  ASSERT_TRUE(RunUntilTrue([] { return !AdManager::AdShowing(); }, 8));
  EXPECT_EQ(paid, (std::vector<std::string>{"second"}));
  EXPECT_EQ(AdManager::RewardFunc, nullptr);
}

TEST_F(AdsTest, ARewardWithNothingPendingOnlyRestoresTimeAndSendsItsEvent) {
  WaitForAd();
  AdManager::instance->ShowRewardedVideo({{"placement", "3xReward"}}, nullptr);
  ASSERT_TRUE(RunUntilTrue([] { return !AdManager::AdShowing(); }, 8));
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_EQ(AdManager::RewardsReceived(), 1);
  std::vector<std::string> ads = AdEvents();
  EXPECT_EQ(std::count(ads.begin(), ads.end(), "RewardReceived"), 1);
}

TEST_F(AdsTest, AudioIsRestoredOnlyWhenSoundsIsOn) {
  for (int sounds : {1, 0}) {
    Prefs().SetInt("Sounds", sounds);
    Mixer::Main().SetMasterVolume(0.25f);  // as an ad SDK may leave it
    WaitForAd();
    AdManager::instance->ShowRewardedVideo({{"placement", "3xReward"}}, [] {});
    ASSERT_TRUE(RunUntilTrue([] { return !AdManager::AdShowing(); }, 8));
    EXPECT_FLOAT_EQ(Mixer::Main().MasterVolume(), sounds ? 1.f : 0.25f) << "Sounds " << sounds;
  }
  Mixer::Main().SetMasterVolume(1.f);
}

// An ad still on screen when the level scene is loaded again: the new scene does not run under
// it, and its reward does not reach the controller that asked for it, which is gone.
TEST_F(AdsTest, ARestartUnderAnAdKeepsTimeStoppedUntilItEndsAndPaysNoDestroyedScreen) {
  Prefs().SetInt("CurLevel", 203);  // a layout with a turning platform, whose start sets game time going
  Ui()->RestartButFunc();
  Frames(2);
  WaitForAd();
  Home<LevelRewards>()->Getx3Reward();
  Frames(5);
  long loads = SceneManager::LoadCount();
  Ui()->RestartButFunc();
  Frames(5);
  ASSERT_EQ(SceneManager::LoadCount(), loads + 1);
  EXPECT_EQ(Time::timeScale, 0.f) << "the new level's platforms must not start it under the ad";
  double t = Time::time;
  RunUnscaled(1.0);
  EXPECT_DOUBLE_EQ(Time::time, t);
  ASSERT_TRUE(RunUntilTrue([] { return !AdManager::AdShowing(); }, 8));
  Frames(30);
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_EQ(Gems(), 0) << "the controller that asked is gone";
  EXPECT_EQ(AdManager::RewardsReceived(), 1);
  EXPECT_GT(Time::time, t);
}

TEST_F(AdsTest, ARestartSendsASecondStartWithTheSameNumberAndNothingElse) {
  Prefs().SetInt("CurLevel", 201);
  Ui()->RestartButFunc();
  Frames(3);
  Ui()->RestartButFunc();
  Frames(3);
  EXPECT_EQ(Progressions(), (std::vector<std::string>{"start Level_1", "start Level_201", "start Level_201"}));
  EXPECT_EQ(AppEvents("Open").size(), 3u);
}

TEST_F(AdsTest, AWinSendsCompleteThenTheNextLevelStartsWithTheNextNumber) {
  WinAndWaitForTheScreen();
  Press("NoThanks");
  Frames(3);
  EXPECT_EQ(Progressions(), (std::vector<std::string>{"start Level_1", "complete Level_1", "start Level_2"}));
}

struct MultiplierAtWin {
  float secondsLeft;
  int reward;  // added at the win
  int afterX3;  // in all once the triple reward has paid
};
class MultiplierAtWinTest : public AdsTest, public ::testing::WithParamInterface<MultiplierAtWin> {
 protected:
  void Prepare() override {
    AdsTest::Prepare();
    Prefs().SetFloat("MultiplierTime", GetParam().secondsLeft);
  }
};

// The win is at one second; the reward is counted some 0.4 s of game time later, by when a
// short multiplier has run out. Its double still counts; the triple reward is reckoned at its own
// moment.
TEST_P(MultiplierAtWinTest, AMultiplierRunningAtTheWinDoublesThatReward) {
  const MultiplierAtWin& c = GetParam();
  WaitForAd();
  WinAndWaitForTheScreen();
  EXPECT_EQ(Gems(), c.reward);
  Press("x3RewardButRT");
  ASSERT_TRUE(RunUntilTrue([] { return !AdManager::AdShowing(); }, 8));
  Frames(30);
  EXPECT_EQ(Gems(), c.afterX3);
}
INSTANTIATE_TEST_SUITE_P(Cases, MultiplierAtWinTest,
                         ::testing::Values(MultiplierAtWin{0.f, 300, 900},
                                           MultiplierAtWin{1.2f, 600, 1200},  // runs out just after the win
                                           MultiplierAtWin{600.f, 600, 1800}));

class AdsFailShowTest : public AdsTest {
 protected:
  AdsFailShowTest() { adFill = "fail-show"; }
};

TEST_F(AdsFailShowTest, ADisplayFailureReportsItsCodeRestoresTimeAndLoadsAgain) {
  WaitForAd();
  WinAndWaitForTheScreen();
  log::Capture cap;
  Press("x3RewardButRT");
  EXPECT_EQ(Time::timeScale, 0.f);
  Frames(3);
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_FALSE(AdManager::AdShowing());
  EXPECT_TRUE(cap.Has("Rewarded ad failed to display with error code: -23"));
  RunUnscaled(1.0);
  EXPECT_EQ(Gems(), 300);
  Json failed;
  for (const Json& e : ReadLines(AnalyticsFile()))
    if (e.value("action", "") == "FailedShow") failed = e;
  EXPECT_EQ(failed["duration"], -23);
  EXPECT_TRUE(AdManager::instance->RewardedVideoLoaded()) << "a new ad is loaded at once";
}

class AdsNoFillTest : public AdsTest {
 protected:
  AdsNoFillTest() { adFill = "none"; }
};

TEST_F(AdsNoFillTest, AFailedLoadIsRetriedEverySecondAndEndsTheSlowMotion) {
  RunUntil(1.1);  // the win at one second sets the time scale to 0.5
  ASSERT_EQ(UiManager::gameCondition, GameCondition::Finished);
  ASSERT_EQ(Time::timeScale, 0.5f);
  log::Capture cap;
  ASSERT_TRUE(RunUntilTrue([&] { return cap.Contains("Rewarded ad failed to load with error code: 204"); }, 3));
  Frames(1);
  EXPECT_EQ(Time::timeScale, 1.f);
  double from = Time::time;
  int before = static_cast<int>(cap.Lines().size());
  RunUntil(from + 3.05);
  int failures = 0;
  for (size_t i = static_cast<size_t>(before); i < cap.Lines().size(); ++i)
    failures += cap.Lines()[i].find("failed to load") != std::string::npos;
  // A retry one second of game time after each failure, and the load itself takes half a second.
  EXPECT_EQ(failures, 2);
  EXPECT_TRUE(AdEvents().empty());
}

// The revive offer on the last life, on the level that stays in play.
class ReviveTest : public AdsTest {
 protected:
  ReviveTest() { level = 201; }
  ReviveWindow* Window() { return ReviveWindow::Instance.Get(); }
  float Ring() { return Window()->_timerValue->fillAmount; }
  void LoseTheLastLife() {
    WaitForAd();
    LevelFlow::LifeLost();
    ASSERT_TRUE(Window()->Opened());
  }
};

TEST_F(ReviveTest, ReviveWatchesAnAdAndPlayGoesOnWithOneLifeThenTheNextLossFails) {
  LoseTheLastLife();
  RunUntil(Time::time + 2.0);
  float ring = Ring();
  EXPECT_NEAR(ring, 1.f - 0.05f * 2.f, 0.002f);
  log::Capture cap;
  Press("ReviveBut");
  RunUnscaled(2.0);
  EXPECT_FLOAT_EQ(Ring(), ring) << "the ring stops for the ad";
  EXPECT_TRUE(Window()->Opened());
  ASSERT_TRUE(RunUntilTrue([] { return !AdManager::AdShowing(); }, 8));
  Frames(1);
  EXPECT_TRUE(cap.Has("Callback_Revive"));
  EXPECT_FALSE(Window()->Opened());
  EXPECT_EQ(Health::Value, 1);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Started);
  EXPECT_EQ(Time::timeScale, 1.f);
  auto watched = AppEvents("AdWatched");
  ASSERT_EQ(watched.size(), 1u);
  EXPECT_EQ(watched[0]["params"], (Json{{"placement", "Revive"}}));
  WaitForAd();
  LevelFlow::LifeLost();
  EXPECT_FALSE(Window()->Opened()) << "one offer per attempt";
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Failed);
}

TEST_F(ReviveTest, TheDeclineControlFadesInAfterOneAndAHalfSecondsAndRestartsTheLevel) {
  LoseTheLastLife();
  RunUntil(Time::time + 1.45);
  EXPECT_EQ(UiInput::FindButton(app->scene(), "NoThanksBut"), nullptr);
  RunUntil(Time::time + 0.55);
  ASSERT_TRUE(Shown("NoThanksBut"));
  float alpha = Obj("NoThanksBut")->GetComponent<CanvasGroup>()->alpha;
  EXPECT_GT(alpha, 0.3f);
  EXPECT_LT(alpha, 0.7f);
  long loads = SceneManager::LoadCount();
  log::Capture cap;
  Press("NoThanksBut");
  Frames(2);
  EXPECT_TRUE(cap.Has("OnLevelFailed"));
  EXPECT_FALSE(cap.Has("GameFailed"));
  EXPECT_EQ(SceneManager::LoadCount(), loads + 1);
  EXPECT_EQ(Prefs().GetInt("CurLevel", 0), 201);
  EXPECT_FALSE(ReviveWindow::Instance->Showed) << "the new attempt has a new window";
}

TEST_F(ReviveTest, TheRingRunsOutInTwentySecondsAndRestartsTheLevel) {
  LoseTheLastLife();
  long loads = SceneManager::LoadCount();
  double opened = Time::time;
  ASSERT_TRUE(RunUntilTrue([&] { return SceneManager::LoadCount() > loads; }, 25));
  EXPECT_NEAR(Time::time - opened, 20.0, 0.05);
  EXPECT_EQ(Prefs().GetInt("CurLevel", 0), 201);
}

// A player still tapping to fire as the last life goes lands on the revive control: those taps
// never start the ad; once the finger rests for a moment a tap on it does.
TEST_F(ReviveTest, TapsContinuingThroughTheLastLifeNeverStartTheAd) {
  WaitForAd();
  glm::vec2 at = Obj("ReviveBut")->GetComponent<RectTransform>()->ScreenRect().center();
  auto tap = [&] {
    app->SetScriptedPointer(true, at);
    app->Frame();
    app->SetScriptedPointer(false, at);
    for (int i = 0; i < 17; ++i) {  // one tap every 0.3 s
      app->Frame();
      ASSERT_FALSE(AdManager::AdShowing());
    }
  };
  for (int i = 0; i < 3; ++i) tap();
  for (int i = 0; i < 5 && !Window()->Opened(); ++i) LevelFlow::LifeLost();
  ASSERT_TRUE(Window()->Opened());
  for (int i = 0; i < 12; ++i) tap();
  EXPECT_TRUE(Window()->Opened());
  RunUnscaled(0.7);
  app->SetScriptedPointer(true, at);
  app->Frame();
  app->SetScriptedPointer(false, at);
  app->Frame();
  EXPECT_TRUE(AdManager::AdShowing()) << "a tap after a moment's rest revives";
}

TEST_F(ReviveTest, AnAdThatPaysNothingLeavesTheOfferOpenWithItsRingStopped) {
  LoseTheLastLife();
  RunUnscaled(0.7);  // the revive control wakes after a short guard
  Press("ReviveBut");
  RunUnscaled(0.5);
  Press("AdCloseBut");
  RunUnscaled(1.0);
  float ring = Ring();
  RunUntil(Time::time + 2.0);
  EXPECT_TRUE(Window()->Opened());
  EXPECT_FLOAT_EQ(Ring(), ring);
  EXPECT_EQ(Health::Value, 0);
  // Revive again, this time to the end.
  WaitForAd();
  Press("ReviveBut");
  ASSERT_TRUE(RunUntilTrue([] { return !AdManager::AdShowing(); }, 8));
  Frames(1);
  EXPECT_EQ(Health::Value, 1);
}

struct MultiplierBuy {
  float before;
  const char* control;
  float after;  // "MultiplierTime" once the ad has paid; below 0: what was left plus 900
};
class MultiplierBuyTest : public AdsTest, public ::testing::WithParamInterface<MultiplierBuy> {
 protected:
  MultiplierBuyTest() { level = 201; }
  void Prepare() override {
    AdsTest::Prepare();
    Prefs().SetFloat("MultiplierTime", GetParam().before);
  }
};

TEST_P(MultiplierBuyTest, TheMultiplierControlsPayWhatTheyPromiseAfterTheAd) {
  const MultiplierBuy& c = GetParam();
  WaitForAd();
  float left = Prefs().GetFloat("MultiplierTime", 0);
  Press(c.control);
  ASSERT_TRUE(RunUntilTrue([] { return !AdManager::AdShowing(); }, 8));
  // No game time passed during the ad; a frame or two of countdown since the payout.
  EXPECT_NEAR(Prefs().GetFloat("MultiplierTime", 0), c.after > 0 ? c.after : left + 900.f, 0.05f);
  auto watched = AppEvents("AdWatched");
  ASSERT_EQ(watched.size(), 1u);
  EXPECT_EQ(watched[0]["params"]["placement"], std::string("GemsMultiplier-") + (c.after > 0 ? "5" : "15") + " mins");
}
INSTANTIATE_TEST_SUITE_P(Cases, MultiplierBuyTest,
                         ::testing::Values(MultiplierBuy{0.f, "multiplier5minBut", 300.f},
                                           MultiplierBuy{200.f, "multiplier15minBut", -1.f}));

TEST_F(AdsTest, PlacementDataReachesTheAppEventsUnchanged) {
  WaitForAd();
  Json placement = {{"placement", "LaunchBooster"}, {"type", "Magnet"}};
  AdManager::instance->ShowRewardedVideo(placement, [] {});
  Frames(2);
  auto watched = AppEvents("AdWatched");
  ASSERT_EQ(watched.size(), 1u);
  EXPECT_EQ(watched[0]["params"], placement);
}

// Events are fire-and-forget: an event file that cannot be written costs one log line and
// nothing else.
class UnwritableEventsTest : public AdsTest {
 protected:
  void Prepare() override {
    AdsTest::Prepare();
    std::filesystem::create_directories(AnalyticsFile());  // a folder where the file should be
    cap = std::make_unique<log::Capture>();
  }
  std::unique_ptr<log::Capture> cap;
};

TEST_F(UnwritableEventsTest, TheGameGoesOnAndSaysSoOnce) {
  WaitForAd();
  ASSERT_TRUE(RunUntilTrue([this] { return Shown("NoThanks"); }));
  Press("x3RewardButRT");
  ASSERT_TRUE(RunUntilTrue([] { return !AdManager::AdShowing(); }, 8));
  Frames(30);
  EXPECT_EQ(Gems(), 900);
  int warnings = 0;
  for (const std::string& l : cap->Lines()) warnings += l.find("cannot append") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

TEST_F(AdsNoFillTest, TheRetryGoesOnAcrossSceneLoads) {
  log::Capture cap;
  for (int i = 0; i < 4; ++i) {
    RunUntil(Time::time + 0.75);
    Ui()->RestartButFunc();
  }
  RunUntil(Time::time + 1.0);
  int failures = 0;
  for (const std::string& l : cap.Lines()) failures += l.find("failed to load") != std::string::npos;
  // Four seconds of reloads every 0.75 s: one failure every 1.5 s all the same.
  EXPECT_GE(failures, 2);
  EXPECT_LE(failures, 3);
}
