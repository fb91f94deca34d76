// "Show me": the fail screen offers it after the third failed attempt on a level; the stored
// solution then plays on the real layout, with the player's input off and whatever the player
// carries (cannon, perks, boosters, lives, the random stream, the clock) set aside, and the
// player's level restarts with all of it exactly as it was.
#include <fstream>
#include <random>

#include "base/PrefsKeys.h"
#include "boosters/Boosters.h"
#include "tools/LayoutCheck.h"
#include "level/Health.h"
#include "level/LevelFlow.h"
#include "platform/core/Paths.h"
#include "platform/core/Random.h"
#include "platform/scene/SceneManager.h"
#include "shooting/Cannon.h"
#include "world/Cylinder.h"
#include "support/GameFixture.h"
#include "level/UpgradeOffer.h"
#include "level/ShowMeOffer.h"
#include "level/FailedAttempts.h"

using namespace gf;

namespace {
std::uintmax_t SizeOf(const std::filesystem::path& p) {
  std::error_code ec;
  auto n = std::filesystem::file_size(p, ec);
  return ec ? 0 : n;
}

// Looks at the frame before the game does, after the demonstration's own driver: sees the
// frame in which the demonstration ended, before the restart it asks for has happened.
class Probe : public FrameDriver {
 public:
  std::function<void()> onEnd;
  bool BeforeFrame(Application& app) override {
    bool now = app.InSideScene();
    if (was_ && !now && onEnd) onEnd();
    was_ = now;
    return true;
  }

 private:
  bool was_ = false;
};

// What the player carries that a demonstration must leave alone.
struct Carried {
  nlohmann::json store;
  std::vector<TemporaryPerk> perks;
  int lives = 0, ammo = 0, failed = 0;
  bool boosterActive = false;
  float boosterTimer = 0;
  UiManager* ui = nullptr;
  Boosters* overlay = nullptr;
  std::mt19937_64 random, effects;
  double time = 0;
  std::vector<std::string> notAtStart;
  std::uintmax_t analytics = 0, appEvents = 0;
  bool operator==(const Carried&) const = default;
};
}  // namespace

class ShowMeTest : public GameFixture {
 protected:
  ShowMeTest() { adFill = "none"; }  // no revive offer: a lost last life fails the attempt
  void Prepare() override {
    Prefs().SetInt("CurLevel", level);
    Prefs().SetInt("CurCannon", cannon);
  }
  void Configure(AppOptions& o) override {
    if (!extraAssets.empty()) o.assetDirs.insert(o.assetDirs.begin(), extraAssets);
  }
  // The attempt in play ends on an obstacle; frames run until the fail screen takes taps.
  void Fail() {
    Frames(3);
    ASSERT_EQ(UiManager::gameCondition, GameCondition::Started);
    while (Health::Value > 0) LevelFlow::LifeLost();
    for (int i = 0; i < 240 && !Takes("RestartBut"); ++i) app->Frame();
    ASSERT_TRUE(Takes("RestartBut"));
  }
  void Restart() {
    Press("RestartBut");
    Frames(2);
  }
  bool Takes(const std::string& name) { return UiInput::FindButton(app->scene(), name) != nullptr; }
  bool Offered() { return Shown("ShowMeBut"); }
  bool InDemo() { return app->InSideScene(); }
  std::string Outcome() { return app->DumpState()["showMeOutcome"]; }
  // Frames until the demonstration is over; false if it never ends.
  bool RunDemo(const std::function<void()>& eachFrame = {}) {
    for (int i = 0; i < 60 * 150; ++i) {
      if (eachFrame) eachFrame();
      app->Frame();
      if (!InDemo()) return true;
    }
    return false;
  }
  Carried Now() {
    Carried c;
    c.store = Prefs().Dump();
    c.perks = UpgradeOffer::temporaryPerks;
    c.lives = Health::Value;
    c.ammo = Boosters::AmmoCount;
    c.failed = FailedAttempts::Here();
    c.ui = UiManager::instance.Get();
    c.overlay = Boosters::Instance.Get();
    if (c.overlay && c.overlay->CurrentBooster()) c.boosterActive = c.overlay->CurrentBooster()->Active;
    if (c.overlay) c.boosterTimer = c.overlay->activeTimer();
    c.random = Random::Engine();
    c.effects = Random::EffectsEngine();
    c.time = Time::time;
    c.notAtStart = runstate::NotAtStart();
    c.analytics = SizeOf(AnalyticsFile());
    c.appEvents = SizeOf(AppEventsFile());
    return c;
  }
  // Three failed attempts, the third one's fail screen left open.
  void FailThrice() {
    for (int k = 0; k < 3; ++k) {
      Fail();
      if (k < 2) {
        EXPECT_FALSE(Offered()) << "after " << k + 1 << " failed attempts";
        Restart();
      }
    }
  }

  int level = 11;  // layout 10: built in, with a stored solution
  int cannon = 0;
  std::filesystem::path extraAssets;
};

TEST_F(ShowMeTest, OfferedFromTheThirdFailedAttemptOnALevelOnly) {
  FailThrice();
  EXPECT_TRUE(Offered());
  EXPECT_EQ(app->DumpState()["failedAttempts"], 3);
  // It wakes with the restart control: a shot fired as the screen appears does not start it.
  Restart();
  Fail();
  EXPECT_TRUE(Offered()) << "and after every further failure";
  EXPECT_TRUE(Takes("ShowMeBut"));

  // Another level counts afresh.
  Prefs().SetInt("CurLevel", 12);
  Restart();
  Fail();
  EXPECT_FALSE(Offered());
  EXPECT_EQ(app->DumpState()["failedAttempts"], 1);
  Restart();

  // So does a win.
  Fail();
  Restart();
  for (int k = 0; k < 600 && UiManager::gameCondition != GameCondition::Finished; ++k) {
    std::vector<GameObject*> cyls;
    for (auto* c : UiManager::AllCylinders) cyls.push_back(c->gameObject());
    for (auto* c : UiManager::AllCylindersWatching) cyls.push_back(c->gameObject());
    for (GameObject* g : cyls) app->scene().Destroy(g);
    app->Frame();
  }
  ASSERT_EQ(UiManager::gameCondition, GameCondition::Finished);
  EXPECT_EQ(FailedAttempts::Here(), 0);
  Ui()->RestartButFunc();
  Frames(2);
  Fail();
  Restart();
  Fail();
  EXPECT_FALSE(Offered()) << "two failures since the win";
}

// A player who is offered a revive each time and declines it fails too: from the third time the
// fail screen comes up with the offer instead of the restart at once.
class ShowMeReviveTest : public ShowMeTest {
 protected:
  ShowMeReviveTest() { adFill = "fill"; }
};

TEST_F(ShowMeReviveTest, ADeclinedReviveCountsAndTheThirdBringsTheFailScreenWithTheOffer) {
  for (int k = 1; k <= 3; ++k) {
    Frames(3);
    ReadyRewardedAd();
    LevelFlow::LifeLost();
    for (int i = 0; i < 240 && !Takes("NoThanksBut"); ++i) app->Frame();
    Press("NoThanksBut");
    Frames(2);
    EXPECT_EQ(FailedAttempts::Here(), k);
    if (k < 3) {
      EXPECT_EQ(UiManager::gameCondition, GameCondition::Started) << "restarted at once";
      continue;
    }
    for (int i = 0; i < 240 && !Takes("RestartBut"); ++i) app->Frame();
    EXPECT_TRUE(Offered());
    EXPECT_TRUE(Takes("ShowMeBut"));
  }
}

class ShowMeNoSolutionTest : public ShowMeTest {
 protected:
  ShowMeNoSolutionTest() { level = 121; }  // a test layout with no stored solution
};

TEST_F(ShowMeNoSolutionTest, NotOfferedWithoutAStoredSolution) {
  FailThrice();
  Restart();
  Fail();
  EXPECT_FALSE(Offered());
}

// A layout from each stretch of the campaign, played by a player who carries all there is to
// carry: a cannon with perks, a temporary perk and a booster running, lives lost, the random
// stream and the clock far from a fresh start, a gems multiplier and gems.
class ShowMeLayoutTest : public ShowMeTest, public ::testing::WithParamInterface<int> {
 protected:
  ShowMeLayoutTest() {
    level = GetParam() + 1;
    cannon = 16;
  }
};

TEST_P(ShowMeLayoutTest, TheDemonstrationWinsFromTheCarriedStateAndLeavesItExactly) {
  Prefs().SetInt("Gems", 4321);
  Prefs().SetFloat("MultiplierTime", 250.f);
  FailThrice();
  ASSERT_TRUE(Offered());
  // Carried into the show-me press.
  UpgradeOffer::temporaryPerks = {{1, 200.f}, {4, 90.f}};
  Boosters* overlay = Boosters::Instance.Get();
  ASSERT_NE(overlay, nullptr);
  overlay->SetCurrentBooster(1);
  overlay->StartBooster();
  Frames(1);
  ASSERT_TRUE(overlay->IsRunning(overlay->CurrentBooster()->Type));
  for (int i = 0; i < 1000; ++i) Random::Value();
  // Ten hours of play.
  Time::time += 36000;
  ASSERT_EQ(Health::Value, 0);
  ASSERT_EQ(Cannon::instance->CurCannon, 16);

  Carried before = Now();
  std::optional<Carried> atEnd;
  auto probe = std::make_unique<Probe>();
  long loadsAtEnd = -1;
  probe->onEnd = [&] {
    atEnd = Now();
    loadsAtEnd = SceneManager::LoadCount();
  };
  app->AddDriver(std::move(probe));
  int shots = 0, taps = static_cast<int>(layoutcheck::LoadSolution(GetParam(), {GF_TEST_ASSETS})->taps.size());
  Press("ShowMeBut");
  app->Frame();
  ASSERT_TRUE(InDemo());
  {
    // The demonstration is a fresh game on the real layout in a context of its own, and says so.
    ASSERT_NE(app->sideContext(), nullptr);
    Context::Scope demo(*app->sideContext());
    EXPECT_TRUE(Shown("ShowMeBanner"));
    EXPECT_EQ(Ui()->layoutIndex(), GetParam());
    EXPECT_EQ(Cannon::instance->CurCannon, 0);
    EXPECT_FALSE(Prefs().HasKey("Gems"));
    EXPECT_TRUE(UpgradeOffer::temporaryPerks.empty());
    Cannon::OnShoot.Add(&shots, [&shots] { ++shots; });
  }
  ASSERT_TRUE(RunDemo());
  EXPECT_EQ(Outcome(), "won");
  EXPECT_GT(shots, 0);
  EXPECT_LE(shots, taps);

  ASSERT_TRUE(atEnd);
  EXPECT_TRUE(*atEnd == before) << "the player's state after the demonstration\nstore before " << before.store.dump()
                                << "\nstore after " << atEnd->store.dump();
  // Then the level restarts for the player, with what the player had.
  Frames(2);
  // A load, not another address: a new object may take the freed one's.
  EXPECT_GT(SceneManager::LoadCount(), loadsAtEnd);
  EXPECT_EQ(Ui()->layoutIndex(), GetParam());
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Started);
  EXPECT_EQ(Cannon::instance->CurCannon, 16);
  EXPECT_EQ(UpgradeOffer::temporaryPerks.size(), 2u);
  EXPECT_EQ(Boosters::Instance.Get(), overlay);
  EXPECT_TRUE(overlay->CurrentBooster()->Active);
  EXPECT_EQ(Prefs().GetInt("Gems", -1), 4321);
  EXPECT_EQ(Prefs().GetInt("CurLevel", -1), level);
  EXPECT_FALSE(ShowMeOffer::Demonstration);
}

// Once the layout is cleared the strip hands over to the player: "YOUR TURN!" beside the
// strip's hand, not over it, and the demonstration's subtitle and skip control gone.
TEST_F(ShowMeTest, TheHandOverLeavesOnlyTheCaptionBesideTheHand) {
  FailThrice();
  Press("ShowMeBut");
  app->Frame();
  ASSERT_TRUE(InDemo());
  EXPECT_TRUE(Shown("ShowMeSubtitle"));
  EXPECT_TRUE(Shown("ShowMeSkip"));
  bool seen = false;
  ASSERT_TRUE(RunDemo([&] {
    GameObject* caption = Obj("ShowMeCaption");
    if (seen || !caption || caption->GetComponent<Text>()->text != "YOUR TURN!") return;
    seen = true;
    EXPECT_FALSE(Shown("ShowMeSubtitle"));
    EXPECT_FALSE(Shown("ShowMeSkip"));
    EXPECT_FALSE(Shown("ShowMeHand"));
    UiRect text = caption->GetComponent<RectTransform>()->ScreenRect();
    UiRect hand = Obj("ShowMeStripHand")->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_GE(text.min.x, hand.max.x) << "clear of the strip's hand";
    EXPECT_GE(text.size().x, 300.f) << "room for the longer caption";
  }));
  EXPECT_TRUE(seen);
  EXPECT_EQ(Outcome(), "won");
}

INSTANTIATE_TEST_SUITE_P(Sample, ShowMeLayoutTest, ::testing::Values(3, 42, 97, 145, 188, 231, 259, 293));

TEST_F(ShowMeTest, ThePlayersTapsDuringTheDemonstrationChangeNothingAndSkipEndsIt) {
  FailThrice();
  // Once watched untouched, once with the player tapping all over the screen, the controls too.
  std::vector<std::pair<int, long>> runs;  // shots, frames
  for (bool tapping : {false, true}) {
    int shots = 0;
    long frames = 0;
    Press("ShowMeBut");
    app->Frame();
    ASSERT_TRUE(InDemo());
    {
      Context::Scope demo(*app->sideContext());
      Cannon::OnShoot.Add(&shots, [&shots] { ++shots; });
    }
    int k = 0;
    ASSERT_TRUE(RunDemo([&] {
      ++frames;
      if (!tapping) return;
      static const glm::vec2 spots[] = {{270, 600}, {270, 480}, {60, 60}, {480, 880}, {100, 700}, {400, 300}};
      ++k;
      app->SetScriptedPointer(k % 2 == 0, spots[(k / 2) % 6]);
    }));
    app->SetScriptedPointer(false, {0, 0});
    EXPECT_EQ(Outcome(), "won");
    runs.push_back({shots, frames});
    Frames(2);
    Fail();
  }
  EXPECT_EQ(runs[0], runs[1]);

  // Skip: the script's press, a tap on the control, Esc.
  for (const char* how : {"press", "tap", "escape"}) {
    Press("ShowMeBut");
    Frames(30);
    ASSERT_TRUE(InDemo()) << how;
    if (std::string(how) == "press") {
      Press("ShowMeSkip");
    } else if (std::string(how) == "tap") {
      glm::vec2 at = Obj("ShowMeSkip")->GetComponent<RectTransform>()->ScreenRect().center();
      app->SetScriptedPointer(true, at);
      app->Frame();
      app->SetScriptedPointer(false, at);
    } else {
      EXPECT_TRUE(app->onEscape());
    }
    Frames(2);
    EXPECT_FALSE(InDemo()) << how;
    EXPECT_EQ(Outcome(), "skipped") << how;
    EXPECT_EQ(UiManager::gameCondition, GameCondition::Started) << how;
    Fail();
  }
}

// A stored solution that no longer wins (a layout changed after it was recorded) still gives
// the player the level back, with nothing changed.
class ShowMeStaleTest : public ShowMeTest {
 protected:
  ShowMeStaleTest() {
    extraAssets = std::filesystem::temp_directory_path() / ("gf-showme-stale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(extraAssets / "Levels");
    std::filesystem::copy_file(Paths::BuiltInAssets() / "Levels" / "Level_10.json", extraAssets / "Levels" / "Level_10.json",
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(extraAssets / "Levels" / "Level_10.solution.json")
        << R"({"layout": 10, "seed": 5, "taps": [[0.05, 270, 480], [0.5, 270, 595]]})";
  }
  ~ShowMeStaleTest() override { std::filesystem::remove_all(extraAssets); }
};

TEST_F(ShowMeStaleTest, AStaleSolutionEndsTheDemonstrationAndTheLevelRestarts) {
  Prefs().SetInt("Gems", 77);
  FailThrice();
  nlohmann::json store = Prefs().Dump();
  Press("ShowMeBut");
  ASSERT_TRUE(RunDemo());
  EXPECT_EQ(Outcome().rfind("not won", 0), 0u) << Outcome();
  Frames(2);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Started);
  EXPECT_EQ(Prefs().GetInt("Gems", -1), 77);
  EXPECT_EQ(Prefs().GetInt("CurLevel", -1), 11);
}
