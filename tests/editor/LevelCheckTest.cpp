// Checked as you build: the layout checker on a thread of its own gives the editor's badge,
// fast verdicts first, and a newer change cancels the check of an older one.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "editor/EditLevel.h"
#include "editor/LevelCheck.h"
#include "editor/MyLevels.h"
#include "level/Health.h"
#include "level/LevelFlow.h"
#include "level/PlayHud.h"
#include "platform/core/Log.h"
#include "Pieces.h"
#include "support/GameFixture.h"
#include "tools/LiveCheck.h"

using edit::EditLevel;
using edit::Piece;
using edit::PieceKind;
using levelcheck::Badge;
using levelcheck::LevelCheck;
using levelcheck::Verdict;

namespace {
using editortest::Glass;
using editortest::Platform;

// Two platforms, a ring of five on the first, two on the second: it stands and the bot wins it.
gf::Json Stable() {
  EditLevel e = editortest::TwoPlatforms();
  return e.ToLayout("Mine");
}

// The member of a platform group named so.
gf::Json& Member(gf::Json& layout, const std::string& group, const std::string& name) {
  for (gf::Json& g : layout["children"])
    if (g["name"] == group)
      for (gf::Json& m : g["children"])
        if (m["name"] == name) return m;
  throw std::runtime_error("no " + group + "/" + name);
}

levelcheck::CheckFn BuiltIn() {
  return [](const levelcheck::Job& job, const std::function<void()>& stop, const std::function<void(Badge)>& report) {
    livecheck::Check(job, {}, stop, report);
  };
}

// Polls as the editor does each frame until a badge of the newest change meets `want` or the
// check has said its last; every badge seen is kept.
Badge PollUntil(LevelCheck& c, const std::function<bool(const Badge&)>& want, std::vector<Badge>* seen = nullptr) {
  for (;;) {
    if (std::optional<Badge> b = c.Poll()) {
      if (seen) seen->push_back(*b);
      if (want(*b) || b->final) return *b;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::string Said(const Badge& b) {
  std::string s = b.text.pattern;
  for (const auto& a : b.text.args) s += " [" + (a.kind == gf::lang::Arg::Kind::Int ? std::to_string(a.i) : a.s) + "]";
  return s + (b.piece.empty() ? "" : " @" + b.piece);
}

constexpr double kNoBudget = 1e9;

class LevelCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { gf::log::SetQuiet(true); }
};
}  // namespace

// The three catches, each on a small fixture, each landing before the bot plays: the badge
// names the piece it means.
TEST_F(LevelCheckTest, CatchesAnUnreachableCylinderAnUnstableOneAndANearCopy) {
  // A wide platform off to the side: glass at its middle never comes near the line of fire.
  // The editor covers such a middle with a hub and keeps glass off it, so the hub is taken
  // out and the glass put there by hand.
  EditLevel far;
  ASSERT_TRUE(far.Place(Platform(3, 8, 4)));
  ASSERT_TRUE(far.Place(Glass(0, 8)));
  gf::Json farLayout = far.ToLayout("Far");
  gf::Json& members = farLayout["children"][0]["children"];
  gf::Json middle = Member(farLayout, "Group0", "C0_0");
  members.erase(std::remove_if(members.begin(), members.end(),
                               [](const gf::Json& m) { return m["name"] == "Hub" || m["name"] == "HubCatch"; }),
                members.end());
  middle["name"] = "C0_1";
  middle["position"] = {0, 0.7, 0};
  members.push_back(middle);
  // A cylinder standing half over its platform's edge.
  gf::Json unstable = Stable();
  Member(unstable, "Group1", "C1_0")["position"] = {2.15, 0.7, 0};
  // Level 48 as it ships, loaded as a player's level.
  gf::Json copy = gf::Json::parse(std::ifstream(GF_BUILTIN_ASSETS "/Levels/Level_47.json"));

  struct Case {
    const char* what;
    gf::Json layout;
    const char* pattern;
    std::string arg, piece;
    std::vector<mylevels::Level> mine;
  } cases[] = {
      {"unreachable", farLayout, "a cylinder can never be reached", "", "Group0/C0_1", {}},
      {"unstable", unstable, "unstable: {0} slides off", "C1_0", "Group1/C1_0", {}},
      {"near-copy", copy, "near-copy of level {0}", "48", "", {}},
      // One of the player's saved levels, colours and starting angles aside.
      {"near-copy of mine", Stable(), "near-copy of my level {0}", "Tower", "", {{"Other", copy}, {"Tower", Stable()}}},
  };
  LevelCheck check(BuiltIn());
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    check.SetMyLevels(c.mine);
    check.Submit(c.layout);
    std::vector<Badge> seen;
    Badge b = PollUntil(check, [&](const Badge& b) { return b.text.pattern == c.pattern; }, &seen);
    std::string all;
    for (const Badge& s : seen) all += Said(s) + "\n";
    ASSERT_EQ(b.text.pattern, c.pattern) << all;
    EXPECT_NE(b.verdict, Verdict::Ok);
    EXPECT_EQ(b.piece, c.piece) << all;
    if (!c.arg.empty()) {
      const gf::lang::Arg& a = b.text.args.at(0);
      EXPECT_EQ(a.kind == gf::lang::Arg::Kind::Int ? std::to_string(a.i) : a.s, c.arg);
    }
    // No bot play ran before it: the verdict needs none.
    for (const Badge& s : seen) EXPECT_FALSE(s.solution) << all;
    Badge last = check.WaitFinal();
    EXPECT_NE(last.verdict, Verdict::Ok) << Said(last);
  }
}

// On its own thread, and inside Poll as the browser build (no threads) runs it: the same badge
// (with no frame budget: a build under the sanitizers plays far slower than 0.4 s allows).
TEST_F(LevelCheckTest, AStableLevelIsWonAndTheBadgeCarriesItsSolution) {
  std::optional<Solution> first;
  for (bool ownThread : {true, false}) {
    SCOPED_TRACE(ownThread ? "own thread" : "inside Poll");
    LevelCheck check(BuiltIn(), ownThread, kNoBudget);
    EXPECT_EQ(check.ownThread(), ownThread);
    check.Submit(Stable());
    Badge b = PollUntil(check, [](const Badge&) { return false; });
    EXPECT_EQ(b.verdict, Verdict::Ok) << Said(b);
    EXPECT_EQ(b.text.pattern.rfind("stable, won in", 0), 0u) << Said(b);
    ASSERT_TRUE(b.solution);
    EXPECT_FALSE(b.solution->taps.empty());
    if (first) {
      EXPECT_EQ(b.solution->ToText(), first->ToText()) << "the same taps either way";
    }
    first = b.solution;
  }
}

// A newer change stops the older check at its next frame; nothing it would still have said
// reaches the badge.
TEST_F(LevelCheckTest, ANewerChangeCancelsTheOlderCheck) {
  std::atomic<int> abandoned{0};
  LevelCheck check([&](const levelcheck::Job& job, const std::function<void()>& stop, const std::function<void(Badge)>& report) {
    struct Count {
      std::atomic<int>& n;
      bool done = false;
      ~Count() { n += !done; }
    } count{abandoned};
    if (job.layout["name"] == "slow")
      for (report(Badge{});;) {
        stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    Badge b;
    b.verdict = Verdict::Ok;
    b.text = gf::lang::Fmt("{0}", gf::lang::Arg::Raw(job.layout["name"]));
    b.final = true;
    report(b);
    count.done = true;
  });
  check.Submit({{"name", "slow"}});
  PollUntil(check, [](const Badge& b) { return b.text.pattern.empty(); });  // it has begun
  const long second = check.Submit({{"name", "quick"}});
  Badge b = check.WaitFinal();
  EXPECT_EQ(b.change, second);
  EXPECT_EQ(b.text.args.at(0).s, "quick");
  EXPECT_EQ(abandoned.load(), 1) << "the slow check was left, not run to its end";

  // The real checker, stopped while the bot plays: the badge is the newer change's.
  LevelCheck real(BuiltIn());
  real.Submit(Stable());
  Badge playing = PollUntil(real, [](const Badge& b) { return b.text.pattern == "stable, playing it..."; });
  ASSERT_EQ(playing.text.pattern, "stable, playing it...") << Said(playing);
  gf::Json unstable = Stable();
  Member(unstable, "Group1", "C1_0")["position"] = {2.15, 0.7, 0};
  const long later = real.Submit(unstable);
  std::vector<Badge> seen;
  Badge last = PollUntil(real, [](const Badge&) { return false; }, &seen);
  for (const Badge& s : seen) EXPECT_EQ(s.change, later) << Said(s);
  EXPECT_EQ(last.text.pattern, "unstable: {0} slides off") << Said(last);
}

// Without a thread of its own (the browser) a check holds up the frame that runs it: one that
// would take longer ends with what it knows, instead of freezing the page.
TEST_F(LevelCheckTest, WithoutAThreadACheckEndsWithinItsFrameBudget) {
  struct Case {
    const char* said;  // the badge the check reaches before it runs long
    levelcheck::Verdict verdict;
    const char* final;
  };
  const Case cases[] = {
      {"stable, playing it...", Verdict::Warning, "stable; play it to see it can be won"},
      {"checking stability...", Verdict::Warning, "too big to check here; play it to see"},
      {"a cylinder can never be reached", Verdict::Error, "a cylinder can never be reached"},
  };
  for (const Case& c : cases) {
    LevelCheck check(
        [&](const levelcheck::Job&, const std::function<void()>& stop, const std::function<void(Badge)>& report) {
          Badge b;
          b.verdict = c.verdict == Verdict::Error ? Verdict::Error : Verdict::Checking;
          b.text = gf::lang::Fmt(c.said);
          report(b);
          for (;;) {
            stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        },
        false);
    check.Submit(Stable());
    std::optional<Badge> b = check.Poll();  // the one frame the check takes
    ASSERT_TRUE(b) << c.said;
    EXPECT_TRUE(b->final) << c.said;
    EXPECT_EQ(b->verdict, c.verdict) << c.said;
    EXPECT_EQ(b->text.pattern, c.final);
  }
}

TEST_F(LevelCheckTest, ABrokenLayoutIsAnErrorBadgeNotACrash) {
  LevelCheck check(BuiltIn());
  check.Submit({{"name", "Bad"}, {"children", {{{"name", "X"}, {"components", {{{"type", "NoSuchThing"}}}}}}}});
  Badge b = check.WaitFinal();
  EXPECT_EQ(b.verdict, Verdict::Error);
  EXPECT_EQ(b.text.pattern, "cannot check: {0}");
  EXPECT_NE(b.text.args.at(0).s.find("NoSuchThing"), std::string::npos) << Said(b);
}

// A player's level plays with its own name on the HUD, and once the checker has won it, "show
// me" on the fail screen plays the checker's taps to a win.
class PlayerLevelShowMeTest : public GameFixture {
 protected:
  PlayerLevelShowMeTest() { adFill = "none"; }  // no revive offer: a lost last life fails the attempt
  void Prepare() override {
    Prefs().SetInt("CurLevel", 11);  // the campaign's level 11, which has a stored solution of its own
    layout = Stable();
    std::optional<Solution> solution;
    if (from == From::Editor) {
      LevelCheck check(BuiltIn());
      check.Submit(layout);
      Badge b = check.WaitFinal();
      ASSERT_TRUE(b.solution) << Said(b);
      solution = b.solution;
    }
    mylevels::Play(layout, "my level", solution);
    if (from == From::Code) {
      livecheck::Install({});
      livecheck::CheckForShowMe(layout);
    }
  }
  void FailThrice() {
    for (int k = 0; k < 3; ++k) {
      Frames(3);
      ASSERT_EQ(UiManager::gameCondition, GameCondition::Started);
      while (Health::Value > 0) LevelFlow::LifeLost();
      for (int i = 0; i < 240 && !gf::UiInput::FindButton(app->scene(), "RestartBut"); ++i) app->Frame();
      if (k < 2) {
        Press("RestartBut");
        Frames(2);
      }
    }
  }
  std::string Hud() { return Ui()->Hud->CurLevelText->Shown(); }
  gf::Json layout;
  // The editor's PLAY with its badge's taps; a share code, checked as it starts; no check.
  enum class From { Editor, Code, Nothing } from = From::Editor;
  void Demonstrate() {
    Frames(2);
    EXPECT_EQ(Hud(), "Mine") << "its name, not the campaign's level number";
    FailThrice();
    ASSERT_TRUE(Shown("ShowMeBut"));
    Press("ShowMeBut");
    Frames(1);
    ASSERT_TRUE(app->InSideScene());
    {
      gf::Context::Scope in(*app->sideContext());
      EXPECT_EQ(UiManager::CylindersCount(), 7) << "the player's pieces, not layout 10's";
    }
    for (int i = 0; i < 60 * 150 && app->InSideScene(); ++i) app->Frame();
    EXPECT_EQ(app->DumpState()["showMeOutcome"], "won");
    Frames(2);
    EXPECT_EQ(UiManager::CylindersCount(), 7) << "the player's level again, from its start";
    EXPECT_EQ(Hud(), "Mine");
  }
};

TEST_F(PlayerLevelShowMeTest, ShowMePlaysTheCheckersSolutionOfAPlayerLevel) { Demonstrate(); }

class PlayerLevelFromACodeTest : public PlayerLevelShowMeTest {
 protected:
  PlayerLevelFromACodeTest() { from = From::Code; }
};

TEST_F(PlayerLevelFromACodeTest, ALevelFromACodeIsCheckedAsItStartsAndShowMePlaysIt) { Demonstrate(); }

class PlayerLevelNoSolutionTest : public PlayerLevelShowMeTest {
 protected:
  PlayerLevelNoSolutionTest() { from = From::Nothing; }
};

// Not checked yet: the campaign's stored taps would play another layout, so nothing is offered.
TEST_F(PlayerLevelNoSolutionTest, NoSolutionNoOffer) {
  FailThrice();
  EXPECT_FALSE(Shown("ShowMeBut"));
}

// The check's games start and end beside the running game without touching what it hears:
// its click sound stays wired.
class LevelCheckBesideAGameTest : public GameFixture {};

TEST_F(LevelCheckBesideAGameTest, TheRunningGameKeepsItsClickSoundAndItsLevel) {
  Frames(2);
  ASSERT_TRUE(gf::Button::onAnyClick());
  const int cylinders = UiManager::CylindersCount();
  const nlohmann::json store = Prefs().Dump();
  for (bool ownThread : {true, false}) {
    SCOPED_TRACE(ownThread ? "own thread" : "inside Poll");
    LevelCheck check(BuiltIn(), ownThread);
    check.Submit(Stable());
    EXPECT_EQ(check.WaitFinal().verdict, Verdict::Ok);
    EXPECT_TRUE(gf::Button::onAnyClick()) << "a check's game ended and took the run's click sound with it";
    Frames(2);
    EXPECT_EQ(UiManager::CylindersCount(), cylinders);
    EXPECT_EQ(UiManager::gameCondition, GameCondition::Started);
    EXPECT_EQ(Prefs().Dump(), store);
  }
}
