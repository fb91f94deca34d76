// Booster offers: the cadence, the flying icon, taking a booster by a tap, its ammunition or
// timer, and its run through the next level.
#include <set>

#include "tools/Bot.h"
#include "game/ShootingFixture.h"
#include "base/SceneIndex.h"
#include "level/Health.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneManager.h"
#include "services/AdManager.h"
#include "level/UpgradeOffer.h"

using namespace gf;
using BoosterType = Boosters::BoosterType;

TEST(BoostersToTime, RoundsHalvesToEvenAndDropsHours) {
  struct Case {
    float seconds;
    const char* text;
  } cases[] = {{120, "02:00"}, {29.5f, "00:30"}, {30.5f, "00:30"}, {3725, "02:05"}, {0.5f, "00:00"},
               {1.5f, "00:02"}, {59.6f, "01:00"}, {239.4f, "03:59"}, {0, "00:00"}};
  for (const Case& c : cases) EXPECT_EQ(Boosters::ToTime(c.seconds), c.text) << c.seconds;
}

// Base of the booster suites. Prepare fills in the stored values before the shooting fixture does
// its own preparation, and the two helpers below wait for an offer and tap its icon. Offers come
// one second apart here, so a test need not sit through a long delay.
class BoostersTest : public ShootingFixture {
 protected:
  void Prepare() override {
    layout = 155;  // and the next level 156: nothing in the line of fire
    floats["BoosterDelay"] = 1.f;
    // A subclass may have put its own count in the map before calling this Prepare, so 5 is a
    // default and must not overwrite it.
    if (!ints.count("OpenedBonuses")) ints["OpenedBonuses"] = 5;
    ShootingFixture::Prepare();
  }
  Boosters* B() { return Boosters::Instance.Get(); }
  // Steps until an offer shows; false after `seconds`.
  bool UntilOffer(double seconds = 5) {
    // The limit is in game time, so a missing offer ends the wait with false instead of a hang.
    double end = Time::time + seconds;
    while (!B()->offerShown() && Time::time < end) Step();
    return B()->offerShown();
  }
  // A finger on the icon where it is drawn.
  void TapIcon() {
    // The icon moves between frames, so its place is asked for again before the release. Reusing
    // the first point could let the finger go beside it. A failed assertion in here leaves the
    // helper and not the calling test.
    glm::vec2 at;
    ASSERT_TRUE(B()->FlyIconScreenPoint(at));
    Hold(true, at);
    Step();
    ASSERT_TRUE(B()->FlyIconScreenPoint(at));
    Hold(false, at);
    Step();
  }
};

TEST_F(BoostersTest, TheDelayComesFromTheStoreAndBothPerkFactors) {
  StartPlay();
  EXPECT_FLOAT_EQ(Boosters::OfferDelay(), 1.f);
  Prefs().SetFloat("BoosterDelay", 30.f);
  Prefs().SetFloat("DailyBonusFrequently", 0.9f);
  Prefs().SetFloat("Cannon0Perk4", 0.2f);
  TheCannon()->UpdateCannonPerks(-1);
  EXPECT_NEAR(Boosters::OfferDelay(), 21.6f, 1e-4f);
  UpgradeOffer::temporaryPerks.push_back({4, 60.f});  // a running temporary perk: factor 1.5
  EXPECT_NEAR(Boosters::OfferDelay(), 0.9f * 30.f * 0.8f * 0.5f, 1e-4f);
}

TEST_F(BoostersTest, TheIconStartsOffScreenDriftsInTheTopBandAndFliesOffAfterFifteenSeconds) {
  StartPlay();
  ASSERT_TRUE(UntilOffer());
  Boosters* b = B();
  EXPECT_TRUE(Shown("AdLabel") == false) << "free mode: no ad marker";
  EXPECT_EQ(b->flyPosition(), b->targetFlyPosition()) << "put right at its first, off-screen, target";
  const double shownAt = Time::time;
  glm::vec3 prev = b->flyPosition();
  std::set<std::pair<float, float>> targets;
  float maxStep = 0;
  double last = Time::fixedTime;
  while (Time::time < shownAt + 14.5) {
    Step();
    if (Time::fixedTime == last) continue;
    // One frame may hold two fixed steps.
    int steps = static_cast<int>(std::lround((Time::fixedTime - last) / Time::fixedDeltaTime));
    last = Time::fixedTime;
    maxStep = std::max(maxStep, glm::distance(prev, b->flyPosition()) / static_cast<float>(steps));
    prev = b->flyPosition();
    glm::vec2 s;
    ASSERT_TRUE(b->WorldToScreen(b->targetFlyPosition(), s));
    targets.insert({s.x, s.y});
    // On-screen targets lie near the top, the icon clear of the level label and the controls
    // of the top bar (view heights run upwards).
    EXPECT_GE(s.y, 0.6f * kRefHeight) << "near the top";
    EXPECT_LE(kRefHeight - s.y - 75.f, 0.3f * kRefHeight) << "reaching into the top 30 %";
    UiRect icon{{s.x - 66.f, kRefHeight - s.y - 75.f}, {s.x + 66.f, kRefHeight - s.y + 75.f}};
    for (const char* control : {"CurLevelText", "InGameRestartButGO", "SettingsButGO"}) {
      UiRect r = app->scene().Find(control)->GetComponent<RectTransform>()->ScreenRect();
      EXPECT_TRUE(icon.min.y > r.max.y || icon.max.x < r.min.x || icon.min.x > r.max.x) << control;
    }
    EXPECT_GE(s.x, -1.f);
    EXPECT_LE(s.x, kRefWidth + 1.f);
  }
  EXPECT_LE(maxStep, Boosters::FLY_SPEED + 1e-5f);
  EXPECT_GT(maxStep, Boosters::FLY_SPEED * 0.9f);
  EXPECT_GE(targets.size(), 2u) << "it picks a new target whenever it reaches one";
  EXPECT_TRUE(b->offerShown());
  while (b->flyTimer() >= 0) Step();
  const double withdrawnAt = Time::time;
  EXPECT_NEAR(withdrawnAt - shownAt, 15.0, 0.05);
  // Flying off: the target is pushed 0.2 outwards on x and y.
  glm::vec3 t = b->targetFlyPosition();
  glm::vec2 s;
  ASSERT_TRUE(b->WorldToScreen(t, s));
  EXPECT_TRUE(s.y > kRefHeight || s.x < 0 || s.x > kRefWidth) << "beyond the screen's edge";
  // A slow frame holds several fixed steps: arriving in one of them must not send the icon back
  // into the band before the frame sees it there.
  Time::timeScale = 4.f;  // three or four fixed steps a frame
  while (b->offerShown() && Time::time < withdrawnAt + 10) {
    Step();
    ASSERT_EQ(b->targetFlyPosition(), t) << "it keeps heading off the screen";
  }
  EXPECT_FALSE(b->offerShown());
  EXPECT_LT(glm::distance(b->flyPosition(), t), 0.011f);
}

TEST_F(BoostersTest, ATapOnTheFlyingIconStartsItsBoosterWhichCountsShotsAndRunsIntoTheNextLevel) {
  StartPlay();
  ASSERT_TRUE(UntilOffer());
  Boosters* b = B();
  // Tap the icon wherever it is drawn; pick a magnet offer so the shots can be checked.
  b->SetCurrentBooster(0);
  TapIcon();
  ASSERT_TRUE(b->CurrentBooster()->Active);
  EXPECT_EQ(shots, 0) << "a tap on the icon does not fire";
  EXPECT_FALSE(b->offerShown());
  EXPECT_TRUE(Shown("BoosterTimer"));
  // The counter keeps off the wheel's entry and its badges at the right of the play screen.
  auto overlap = [](UiRect a, UiRect b) { return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y; };
  UiRect counter = Object("BoosterTimer")->GetComponent<RectTransform>()->ScreenRect();
  for (const char* other : {"ShowSpinWheelButGO", "DailyPerksParent", "CurLevelText", "SettingsButGO"}) {
    EXPECT_FALSE(overlap(counter, Object(other)->GetComponent<RectTransform>()->ScreenRect())) << other;
  }
  EXPECT_EQ(Boosters::AmmoCount, 20);
  Steps(2);
  EXPECT_EQ(TextOf("BoosterTimerLabel"), "20") << "free mode shows the shots left";
  EXPECT_EQ(Object("BoosterTimerIcon")->GetComponent<Image>()->picture, "magnet");
  TapEvery(20, 3);
  EXPECT_EQ(shots, 3);
  EXPECT_EQ(Boosters::AmmoCount, 17);
  EXPECT_EQ(spawns.back().type, BoosterType::Magnet);
  Steps(2);
  EXPECT_EQ(TextOf("BoosterTimerLabel"), "17");
  // The next level: the same booster, the same count.
  Ui()->LoadNextLevel();
  StartPlay();
  EXPECT_TRUE(b->CurrentBooster()->Active);
  EXPECT_EQ(Boosters::AmmoCount, 17);
  EXPECT_TRUE(Shown("BoosterTimer"));
  StepUntil(Time::time + 0.5);
  Tap();
  EXPECT_EQ(spawns.back().type, BoosterType::Magnet);
  EXPECT_EQ(Boosters::AmmoCount, 16);
  // It ends after its last shot; the panel goes and the next offer comes after a delay.
  Boosters::AmmoCount = 1;
  StepUntil(Time::time + 0.5);
  Tap();
  Step();
  EXPECT_FALSE(b->CurrentBooster()->Active);
  EXPECT_FALSE(Shown("BoosterTimer"));
  EXPECT_TRUE(UntilOffer(3));
}

// An offer whose time has run out can still be taken while its icon is on the way out. Two frames
// are stepped after the timer drops below zero, and the icon must still be there to tap.
TEST_F(BoostersTest, TappingTheIconWhileItFliesOffStillStartsTheBooster) {
  StartPlay();
  ASSERT_TRUE(UntilOffer());
  while (B()->flyTimer() >= 0) Step();
  Steps(2);
  ASSERT_TRUE(B()->offerShown());
  TapIcon();
  EXPECT_TRUE(B()->CurrentBooster()->Active);
}

TEST_F(BoostersTest, ShotsAndLivesCountOnlyForTheirKindOfBooster) {
  StartPlay();
  // Each case starts from a count of 3. A lost life lowers it for the lives booster alone, and a
  // shot lowers it for the others tried here, so 2 means counted and 3 means ignored.
  struct Case {
    BoosterType type;
    bool life;
    int after;
  } cases[] = {{BoosterType::Lives, false, 3}, {BoosterType::Lives, true, 2}, {BoosterType::Magnet, true, 3},
               {BoosterType::Magnet, false, 2}, {BoosterType::MachineGun, false, 2}};
  for (const Case& c : cases) {
    RunBooster(c.type);
    Boosters::AmmoCount = 3;
    B()->ReduceAmmo(c.life);
    EXPECT_EQ(Boosters::AmmoCount, c.after) << TypeName(c.type) << (c.life ? " life" : " shot");
  }
  // The last case left the count at 2, and with the booster switched off the same call must leave
  // it there.
  B()->CurrentBooster()->Active = false;
  B()->ReduceAmmo(false);
  EXPECT_EQ(Boosters::AmmoCount, 2) << "nothing runs: nothing counts";
}

TEST_F(BoostersTest, TheLivesBoosterGivesThreeHeartsAndEndsWithTheThirdLifeLost) {
  StartPlay();
  // Starts the lives booster directly, with no offer and no tap.
  B()->DailyLivesBonus();
  EXPECT_EQ(B()->CurrentBooster()->Type, BoosterType::Lives);
  EXPECT_EQ(Health::Value, 3);
  EXPECT_EQ(Boosters::AmmoCount, 3);
  Step();
  EXPECT_TRUE(Shown("HeartsPanel"));
  EXPECT_TRUE(Shown("Heart2"));
  // Each life lost also takes one from the booster's count, so after two of three the label reads
  // 1 and the booster still runs. The third brings it to zero and ends it.
  for (int i = 0; i < 2; ++i) Health::Instance->ReduceLives();
  Step();
  EXPECT_TRUE(B()->CurrentBooster()->Active);
  EXPECT_EQ(TextOf("BoosterTimerLabel"), "1");
  Health::Instance->ReduceLives();
  Step();
  EXPECT_FALSE(B()->CurrentBooster()->Active);
  EXPECT_FALSE(Shown("BoosterTimer"));
}

TEST_F(BoostersTest, AmmunitionIsTheStoredCountTimesThePerkAndDailyFactorsTruncated) {
  StartPlay();
  // The perk adds a tenth and the daily factor a twentieth, together 1.1 x 1.05 = 1.155. Fractions
  // are cut off, not rounded: 10 gives 11.55 and so 11.
  Prefs().SetFloat("Cannon0Perk3", 0.1f);
  Prefs().SetFloat("DailyExtraAmmo", 1.05f);
  TheCannon()->UpdateCannonPerks(-1);
  EXPECT_EQ(Boosters::StartAmmo(BoosterType::Magnet), 23);  // 20 x 1.1 x 1.05 = 23.1
  EXPECT_EQ(Boosters::StartAmmo(BoosterType::Bomb), 11);    // 10 x 1.155
  EXPECT_EQ(Boosters::StartAmmo(BoosterType::MachineGun), 115);
  EXPECT_EQ(Boosters::StartAmmo(BoosterType::BallSize), 28);
  EXPECT_EQ(Boosters::StartAmmo(BoosterType::Lives), 3);
  Boosters::AmmoCount = 7;
  // A Normal booster has no stored count of its own, so the current count comes back as it is.
  EXPECT_EQ(Boosters::StartAmmo(BoosterType::Normal), 7) << "unchanged";
}

class BoostersOpenedTest : public BoostersTest, public ::testing::WithParamInterface<int> {
 protected:
  void Prepare() override {
    // Must be set before the base Prepare, which puts in 5 when it finds no entry.
    ints["OpenedBonuses"] = GetParam();
    BoostersTest::Prepare();
    // Written to the store after the base Prepare, because that one assigns a delay of 1 to the
    // map unconditionally. The shorter delay keeps forty offers quick.
    Prefs().SetFloat("BoosterDelay", 0.05f);
  }
};

TEST_P(BoostersOpenedTest, OnlyTheFirstOpenedPresetsAreOffered) {
  StartPlay();
  std::set<int> seen;
  // Forty offers make it unlikely that one of at most five presets goes unseen. With equal odds a
  // given one of five is missed with a chance of 0.8 to the 40th, about 1 in 7500.
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(UntilOffer());
    seen.insert(static_cast<int>(B()->CurrentBooster()->Type));
    TapIcon();
    Boosters::AmmoCount = 0;  // used up at once, so the next offer comes soon
    // A lives booster raises the hearts to three; this puts them back so that each round starts
    // alike.
    Health::Value = 1;
    Steps(2);
  }
  std::set<int> expected;
  // A count above the five presets must act like five, which the values 7 and 1000 check; 2 checks
  // a partly opened list.
  int n = std::min(GetParam(), 5);
  for (int i = 0; i < n; ++i) expected.insert(static_cast<int>(Boosters::Instance->_boosters[static_cast<size_t>(i)].Type));
  EXPECT_EQ(seen, expected);
}

INSTANTIATE_TEST_SUITE_P(Opened, BoostersOpenedTest, ::testing::Values(2, 7, 1000));

class BoostersFreshTest : public BoostersTest {
 protected:
  void Prepare() override {
    // Skips BoostersTest::Prepare on purpose, so neither its count of opened kinds nor its
    // one-second delay is set.
    ShootingFixture::Prepare();  // nothing stored: a fresh install
  }
};

TEST_F(BoostersFreshTest, AFreshInstallOffersNothingUntilTheLevelEndRaisesOpenedBonuses) {
  StartPlay();
  ASSERT_TRUE(B()->_flyBoosterIconRoot) << "the mode still read \"Ads\" at the launch";
  // One second past the default delay of thirty, so an offer would have appeared if any kind were
  // open.
  StepUntil(31);
  EXPECT_FALSE(B()->offerShown());
  EXPECT_FALSE(B()->_flyBoosterIconRoot) << "the routine ended and cleared its marker";
  Ui()->RestartButFunc();
  StartPlay();
  EXPECT_FALSE(B()->_flyBoosterIconRoot) << "no kind reached: not launched";
  Prefs().SetInt("OpenedBonuses", 1);  // as the level end does
  Ui()->RestartButFunc();
  StartPlay();
  EXPECT_TRUE(B()->_flyBoosterIconRoot);
  const double launched = Time::time;
  ASSERT_TRUE(UntilOffer(32));
  EXPECT_NEAR(Time::time - launched, 30.0, 0.1);
  // With one kind opened the draw has a single candidate, the first preset.
  EXPECT_EQ(B()->CurrentBooster()->Type, BoosterType::Magnet);
}

class BoostersAdsTest : public BoostersTest {
 protected:
  // Switches from free boosters to ones paid for by watching an ad. The tests call it after
  // StartPlay.
  void UseAds() { Prefs().SetString("BoosterType", "Ads"); }
  // The ad shown now, watched to the end; game time stands still meanwhile.
  void WatchAd() {
    ASSERT_TRUE(AdManager::AdShowing());
    const double before = Time::time;
    // The cap on frames turns an ad that does not end into a failed assertion instead of a hang.
    for (int i = 0; i < 1200 && AdManager::AdShowing(); ++i) Step();
    ASSERT_FALSE(AdManager::AdShowing());
    EXPECT_NEAR(Time::time, before, 0.05);
    Steps(2);  // the reward arrives through the main-thread queue
  }
};

TEST_F(BoostersAdsTest, AnAdStartsATwoMinuteBoosterWhoseExtraTimeShowsBelowThirtySeconds) {
  StartPlay();
  UseAds();
  ReadyRewardedAd();
  ASSERT_TRUE(UntilOffer());
  EXPECT_TRUE(Shown("AdLabel"));
  B()->SetCurrentBooster(1);
  TapIcon();
  EXPECT_FALSE(B()->CurrentBooster()->Active) << "nothing before the ad pays out";
  WatchAd();
  ASSERT_TRUE(B()->CurrentBooster()->Active);
  EXPECT_EQ(TextOf("BoosterTimerLabel"), "02:00");
  const double start = Time::time;
  // 89.9 s in, 30.1 s are left and the button is still hidden. At 90.2 s, 29.8 s are left, so the
  // button shows while the label still rounds to "00:30".
  StepUntil(start + 89.9);
  EXPECT_FALSE(Shown("AdditionalTimeButton"));
  StepUntil(start + 90.2);
  EXPECT_TRUE(Shown("AdditionalTimeButton"));
  EXPECT_EQ(TextOf("BoosterTimerLabel"), "00:30");
  // The first ad has been used up, so another is made ready. Its reward adds 120 s to the roughly
  // 29.8 s left, which rounds to "02:30" and moves the end to 240 s after the start.
  ReadyRewardedAd();
  B()->AddAdditionalTime();
  WatchAd();
  Steps(2);
  EXPECT_EQ(TextOf("BoosterTimerLabel"), "02:30") << "more than two minutes";
  EXPECT_FALSE(Shown("AdditionalTimeButton"));
  EXPECT_EQ(Boosters::AmmoCount, 10) << "the count is set but the clock decides";
  StepUntil(start + 240.1);
  EXPECT_FALSE(B()->CurrentBooster()->Active);
  EXPECT_FALSE(Shown("BoosterTimer"));
}

TEST_F(BoostersAdsTest, WithoutAnAdReadyATapStartsNothingAndTheOfferGoesOn) {
  StartPlay();
  UseAds();
  ASSERT_TRUE(UntilOffer());
  TapIcon();
  // No rewarded ad was made ready in this test, so the tap has nothing to play and must not use up
  // the offer.
  EXPECT_FALSE(B()->CurrentBooster()->Active);
  EXPECT_TRUE(B()->offerShown());
}

TEST_F(BoostersTest, TheOverlayShowsOnlyInTheLevelSceneAndItsClocksWaitMeanwhile) {
  StartPlay();
  Boosters* b = B();
  EXPECT_TRUE(b->gameObject()->persistent());
  EXPECT_TRUE(b->shown());
  ASSERT_TRUE(UntilOffer());
  // A scene other than the level: hidden, and the offer's clock stops.
  SceneManager::Register(7, "Other", [](Scene&) {});
  SceneManager::LoadScene(7);
  Step();
  // The empty scene has nothing in it that would make this call, so the test makes it.
  b->CheckForDisable();  // as the shops do when they start
  const float left = b->flyTimer();
  EXPECT_FALSE(b->shown());
  EXPECT_FALSE(Shown("BoostersContent"));
  Steps(60);
  EXPECT_FLOAT_EQ(b->flyTimer(), left);
  SceneManager::LoadScene(kLevelScene);
  Step();
  EXPECT_TRUE(b->shown());
  EXPECT_TRUE(Shown("BoostersContent"));
  // Loading the level scene again must find the surviving overlay and not put a second one in its
  // place, hence the comparison with the pointer taken at the start.
  EXPECT_EQ(Boosters::Instance.Get(), b) << "one overlay for the run";
}

// One bad stored value. isString picks whether text or value is written, and fragment is what the
// log line about it must contain.
struct BadState {
  const char* key;
  bool isString;
  int value;
  const char* text;
  const char* fragment;
};

class BoostersBadStateTest : public BoostersTest, public ::testing::WithParamInterface<BadState> {};

TEST_P(BoostersBadStateTest, ReadsAsASensibleValueWithOneLogLine) {
  StartPlay();
  // Opened before the bad value is written, so a line logged by the write is caught as well as one
  // logged by a later read.
  log::Capture cap;
  const BadState& p = GetParam();
  if (p.isString) Prefs().SetString(p.key, p.text);
  else Prefs().SetInt(p.key, p.value);
  // Three rounds of reads: a message repeated on each read would give three lines where one is
  // expected.
  for (int i = 0; i < 3; ++i) {
    Boosters::NoAdsMode();
    Boosters::OpenedBonuses();
    Boosters::StartAmmo(BoosterType::Magnet);
  }
  int lines = 0;
  for (const std::string& l : cap.Lines()) lines += l.find(p.fragment) != std::string::npos;
  EXPECT_EQ(lines, 1);
  EXPECT_GE(Boosters::OpenedBonuses(), 0);
  EXPECT_GE(Boosters::StartAmmo(BoosterType::Magnet), 0);
}

// Negative counts are clamped by the store itself, with one line naming the key.
INSTANTIATE_TEST_SUITE_P(Cases, BoostersBadStateTest,
                         ::testing::Values(BadState{"OpenedBonuses", false, -4, "", "OpenedBonuses"},
                                           BadState{"BoosterType", true, 0, "Banana", "Banana"},
                                           BadState{"Magnets", false, -3, "", "Magnets"}));

TEST_F(BoostersTest, AHugeOpenedBonusesOffersEveryPresetAndNoMore) {
  Prefs().SetInt("OpenedBonuses", 2000000000);
  StartPlay();
  ASSERT_TRUE(UntilOffer());
  // The pointer difference is the preset's index. As an unsigned number a negative index becomes
  // huge, so this one comparison checks both ends of the table.
  EXPECT_LT(static_cast<size_t>(B()->CurrentBooster() - &B()->_boosters[0]), B()->_boosters.size());
}

TEST_F(BoostersTest, TheBotTakesAnOfferedBoosterByTappingItsIcon) {
  auto bot = std::make_unique<Bot>(0, "", false);
  // The app takes over ownership of the bot on the next line, so a plain pointer is kept for
  // reading its attempts afterwards.
  Bot* player = bot.get();
  app->AddDriver(std::move(bot));
  while (!(B()->CurrentBooster() && B()->CurrentBooster()->Active) && Time::time < 10) app->Frame();
  ASSERT_TRUE(B()->CurrentBooster() && B()->CurrentBooster()->Active) << "the offer was taken";
  ASSERT_FALSE(player->attempts().empty());
  // Comparing with a list of one also checks that the booster was noted once, not on each frame it
  // ran.
  EXPECT_EQ(player->attempts().back().boosters, std::vector<std::string>{B()->CurrentBooster()->Title});
  EXPECT_EQ(player->Report()["attempts"][0]["boosters"][0], B()->CurrentBooster()->Title);
}

// The offer's delay counts level-scene time only: a player who spends 40 s in any other scene
// finds the rest of the delay still to run when they come back.
class BoostersAwayTest : public BoostersTest, public ::testing::WithParamInterface<int> {
 protected:
  void Prepare() override {
    BoostersTest::Prepare();
    Prefs().SetFloat("BoosterDelay", 30.f);
  }
};

TEST_P(BoostersAwayTest, ThePendingOfferWaitsWhileThePlayerIsAway) {
  StartPlay();
  double start = Time::unscaledTime;
  while (Time::unscaledTime < start + 10) Step();
  ASSERT_FALSE(B()->offerShown());
  SceneManager::LoadScene(GetParam());
  start = Time::unscaledTime;
  while (Time::unscaledTime < start + 40) Step();
  EXPECT_FALSE(B()->offerShown()) << "scene " << GetParam();
  SceneManager::LoadScene(kLevelScene);
  Step();
  start = Time::time;
  while (!B()->offerShown() && Time::time < start + 30) Step();
  // About 20 s of the delay were left (the level scene's own first second counts too).
  EXPECT_GT(Time::time - start, 17.0) << "scene " << GetParam();
  EXPECT_LT(Time::time - start, 21.0) << "scene " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Scenes, BoostersAwayTest,
                         ::testing::Values(kCannonShop, kHitShop, kTrailShop, kBlockShop, kCoinPusher));
