// Game contexts: each holds its own time, random streams, pointer, store and run state, so a
// rule can be tested in a bare context without the game, and two runs in one process (the
// player's and "show me", or two on threads) never see each other's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "game/Game.h"
#include "level/Health.h"
#include "level/LevelFlow.h"
#include "level/UiManager.h"
#include "level/UpgradeOffer.h"
#include "platform/context/Context.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/Scene.h"
#include "platform/store/PrefsStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Ui.h"
#include "shooting/Cannon.h"

using namespace gf;

namespace {
struct Seen {
  double time;
  float timeScale;
  std::vector<float> draws;
  bool storeOpen;
  int gems;
  int lives;
  GameCondition condition;
  bool held;
  size_t shotListeners;
  bool operator==(const Seen&) const = default;
};

Seen Look() {
  Seen s{Time::time, Time::timeScale, {}, PrefsStore::IsOpen(), -1, Health::Value, UiManager::gameCondition,
         Pointer::Held(), Cannon::OnShoot.size()};
  if (s.storeOpen) s.gems = PrefsStore::Instance().GetInt("Gems", -1);
  return s;
}
}  // namespace

TEST(ContextTest, TwoContextsDoNotSeeEachOthersTimeStreamsStoreOrRunState) {
  log::SetQuiet(true);
  Context a, b;
  const Seen fresh = [&] {
    Context::Scope in(b);
    return Look();
  }();
  {
    Context::Scope in(a);
    Time::time = 5;
    Time::timeScale = 0.5f;
    PrefsStore::OpenInMemory();
    PrefsStore::Instance().SetInt("Gems", 10);
    Health::Value = 3;
    UiManager::gameCondition = GameCondition::Started;
    Pointer::BeginFrame(true, {10, 20});
    Cannon::OnShoot.Add(&a, [] {});
  }
  {
    Context::Scope in(b);
    EXPECT_EQ(Look(), fresh) << "b sees a's changes";
    EXPECT_EQ(fresh.time, 0);
    EXPECT_FALSE(fresh.storeOpen);
    EXPECT_EQ(fresh.lives, 1);
    EXPECT_EQ(fresh.condition, GameCondition::NotStarted);
  }
  {
    Context::Scope in(a);
    const Seen mine = Look();
    EXPECT_EQ(mine.time, 5);
    EXPECT_EQ(mine.timeScale, 0.5f);
    EXPECT_EQ(mine.gems, 10);
    EXPECT_EQ(mine.lives, 3);
    EXPECT_EQ(mine.condition, GameCondition::Started);
    EXPECT_TRUE(mine.held);
    EXPECT_EQ(mine.shotListeners, 1u);
  }

  // Streams seeded alike and drawn in turns give each context the sequence it would give alone.
  std::vector<float> alone, fromA, fromB;
  {
    Context c;
    Context::Scope in(c);
    Random::Seed(7);
    for (int i = 0; i < 50; ++i) alone.push_back(Random::Value());
  }
  for (Context* c : {&a, &b}) {
    Context::Scope in(*c);
    Random::Seed(7);
  }
  for (int i = 0; i < 50; ++i) {
    {
      Context::Scope in(a);
      fromA.push_back(Random::Value());
    }
    Context::Scope in(b);
    fromB.push_back(Random::Value());
    Random::EffectsEngine()();  // looks in b take nothing from a's play either
  }
  EXPECT_EQ(fromA, alone);
  EXPECT_EQ(fromB, alone);
}

TEST(ContextTest, ScopesNestAndAContextGoesWithItsStateWhileTheOthersStay) {
  log::SetQuiet(true);
  Context outer;
  Context::Scope inOuter(outer);
  PrefsStore::OpenInMemory();
  PrefsStore::Instance().SetInt("CurLevel", 12);
  Health::Value = 2;
  {
    Context side;
    side.Share<RealClock>(outer);
    {
      Context::Scope in(side);
      EXPECT_EQ(&Context::Current(), &side);
      PrefsStore::OpenInMemory();
      PrefsStore::Instance().SetInt("CurLevel", 4);
      Health::Value = 1;
      Time::time = 3;
      Time::frameCount = 40;  // the shared real clock
    }
    EXPECT_EQ(&Context::Current(), &outer);
  }  // the side context goes, its store with it
  EXPECT_EQ(PrefsStore::Instance().GetInt("CurLevel", -1), 12);
  EXPECT_EQ(Health::Value, 2);
  EXPECT_EQ(Time::time, 0);
  EXPECT_EQ(Time::frameCount, 40);
}

// Rules of the level flow in a bare context: no application, no level scene, no services.
TEST(ContextTest, AnObstacleHitCountsOnlyWhileTheLevelIsInPlay) {
  const struct {
    GameCondition condition;
    bool counts;
  } cases[] = {{GameCondition::NotStarted, true},
               {GameCondition::Started, true},
               {GameCondition::Failed, false},
               {GameCondition::Finished, false}};
  for (const auto& c : cases) {
    Context bare;
    Context::Scope in(bare);
    UiManager::gameCondition = c.condition;
    EXPECT_EQ(LevelFlow::ObstacleHitsCount(), c.counts) << ToString(c.condition);
  }
}

TEST(ContextTest, LivesRunOutOnTheLastObstacleHitInABareScene) {
  log::SetQuiet(true);
  Context bare;
  Context::Scope in(bare);
  PrefsStore::OpenInMemory();
  Scene scene;
  Scene::SetCurrent(&scene);
  Health* hp = scene.CreateObject("Health")->AddComponent<Health>();
  ASSERT_EQ(Health::Instance.Get(), hp);
  hp->ActiveteBooster(true);  // three lives, as a lives booster gives
  ASSERT_EQ(Health::Value, 3);
  std::vector<bool> out;
  for (int i = 0; i < 3; ++i) out.push_back(hp->ReduceLives());
  EXPECT_EQ(out, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(Health::Value, 0);
  hp->ResetHealth();  // no booster runs: one life
  EXPECT_EQ(Health::Value, 1);
  LevelFlow::LifeLost();  // no revive offer, no controller: the life goes and nothing else
  EXPECT_EQ(Health::Value, 0);
  Scene::SetCurrent(nullptr);
}

// Contexts on threads: each thread plays the same rules in its own context at the same time
// and ends exactly where a run alone ends.
TEST(ContextTest, ContextsOnTwoThreadsAtOnceEachEndWhereARunAloneEnds) {
  log::SetQuiet(true);
  auto run = [](uint64_t seed) {
    Context c;
    Context::Scope in(c);
    PrefsStore::OpenInMemory();
    Random::Seed(seed);
    for (int i = 0; i < 20000; ++i) {
      Time::deltaTime = Random::Range(0.f, 0.05f);
      Time::time += Time::deltaTime;
      if (Random::Value() < 0.3f) Health::Value += 1;
      UpgradeOffer::temporaryPerks.push_back({Random::Range(0, 6), float(Time::time)});
      PrefsStore::Instance().SetInt("Gems", Health::Value * 7 + int(UpgradeOffer::temporaryPerks.size()));
    }
    return std::vector<double>{Time::time, double(Health::Value), double(PrefsStore::Instance().GetInt("Gems", 0)),
                               double(UpgradeOffer::temporaryPerks.size()), double(Random::Value())};
  };
  const auto alone1 = run(1), alone2 = run(2);
  ASSERT_NE(alone1, alone2);
  std::vector<double> got1, got2;
  std::thread t1([&] { got1 = run(1); }), t2([&] { got2 = run(2); });
  t1.join();
  t2.join();
  EXPECT_EQ(got1, alone1);
  EXPECT_EQ(got2, alone2);
}

// Two whole games with level scenes, physics and scripted taps, headless on two threads at once:
// each plays exactly as it plays alone.
TEST(ContextTest, TwoGamesPlayTheirLevelScenesOnTwoThreadsAtOnce) {
  log::SetQuiet(true);
  auto play = [](int level, const std::string& tag) {
    Context c;
    Context::Scope in(c);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("gf-context-" + std::to_string(::getpid()) + "-" + tag);
    std::filesystem::remove_all(dir);
    AppOptions o;
    o.headless = true;
    o.dataDir = dir;
    o.assetDirs = {std::filesystem::path(GF_TEST_ASSETS)};
    o.seed = 1;
    o.settings.push_back({"url_opener", "record", "the test"});
    nlohmann::json out;
    {
      auto app = MakeGame(o);
      app->Init();
      PrefsStore::Instance().SetInt("CurLevel", level);
      app->LoadFirstScene();
      for (int f = 0; f < 900; ++f) {
        app->SetScriptedPointer(f % 45 == 30, {270, 600});
        app->Frame();
      }
      out = app->DumpState();
      out["store"] = PrefsStore::Instance().Dump();
    }
    std::filesystem::remove_all(dir);
    return out;
  };
  const nlohmann::json alone3 = play(3, "a"), alone8 = play(8, "b");
  ASSERT_NE(alone3["layoutIndex"], alone8["layoutIndex"]);
  ASSERT_EQ(alone3["gameCondition"], "Finished") << "the taps clear both layouts: real play";
  ASSERT_EQ(alone8["gameCondition"], "Finished");
  nlohmann::json got3, got8;
  std::thread t3([&] { got3 = play(3, "c"); }), t8([&] { got8 = play(8, "d"); });
  t3.join();
  t8.join();
  EXPECT_EQ(got3, alone3) << got3.dump() << "\n" << alone3.dump();
  EXPECT_EQ(got8, alone8) << got8.dump() << "\n" << alone8.dump();
}
