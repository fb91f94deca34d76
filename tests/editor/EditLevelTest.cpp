// The editor's level: where pieces may stand, moves with snapping, undo and redo of every
// change, and the layout it makes, which the game plays.
#include <gtest/gtest.h>

#include "editor/EditLevel.h"
#include "editor/MyLevels.h"
#include "editor/ShareCode.h"
#include "platform/context/Context.h"
#include "support/GameFixture.h"
#include "tools/LayoutCheck.h"
#include "world/Cylinder.h"

using edit::EditLevel;
using edit::Piece;
using edit::PieceKind;

namespace {
Piece Make(PieceKind k, float x, float z) {
  Piece p;
  p.kind = k;
  p.at = {x, z};
  return p;
}
Piece Platform(float x, float z, float r = 2.6f) {
  Piece p = Make(PieceKind::Platform, x, z);
  p.radius = r;
  return p;
}
Piece Glass(float x, float z) { return Make(PieceKind::Cylinder, x, z); }
Piece Tnt(float x, float z) { return Make(PieceKind::Tnt, x, z); }

// Two platforms, a ring of five on the first, two on the second, a TNT block in front.
EditLevel Built() {
  EditLevel e;
  EXPECT_TRUE(e.Place(Platform(0, 8)));
  EXPECT_TRUE(e.Place(Platform(0, 15, 2)));
  for (int k = 0; k < 5; ++k) {
    float a = k * 6.2831853f / 5;
    EXPECT_TRUE(e.Place(Glass(1.5f * std::cos(a), 8 + 1.5f * std::sin(a))));
  }
  EXPECT_TRUE(e.Place(Glass(0.5f, 15)));
  EXPECT_TRUE(e.Place(Glass(-0.5f, 15)));
  EXPECT_TRUE(e.Place(Tnt(0, 4)));
  return e;
}
}  // namespace

TEST(EditLevel, PiecesThatCannotStandAreRefusedSayingWhy) {
  EditLevel e = Built();
  struct {
    Piece p;
    const char* why;
  } cases[] = {
      {Glass(0, 11.5f), "not on a platform"},
      {Glass(1.5f, 8), "inside another cylinder"},
      {Platform(0, 12), "too close to another platform"},
      {Platform(3, 30, 2.6f), "off the line of fire"},
      {Platform(0, 30, 0.5f), "radius out of range"},
      {Platform(0, 45), "out of bounds"},
      {Tnt(25, 4), "out of bounds"},
      {Tnt(1, 8), "on a platform"},
  };
  for (auto& c : cases) EXPECT_EQ(e.WhyNot(c.p), c.why) << c.why;
  EditLevel one;
  ASSERT_TRUE(one.Place(Platform(0, 8)));
  EXPECT_EQ(one.WhyNot(Platform(0, 13.7f, 2)), "too close to another platform");  // edges 1.1 apart
  EXPECT_EQ(one.WhyNot(Platform(0, 13.85f, 2)), "");                              // 1.25 apart
  const auto before = e.pieces();
  EXPECT_FALSE(e.Place(Glass(0, 11.5f)));
  EXPECT_EQ(e.pieces(), before);
}

TEST(EditLevel, MovesSnapAndTakeAPlatformsGlassAlong) {
  EditLevel e = Built();
  ASSERT_TRUE(e.Move(9, {0.37f, 3.9f}));  // the TNT block
  EXPECT_EQ(e.pieces()[9].at, glm::vec2(0.25f, 4.f));
  ASSERT_TRUE(e.Move(1, {0.1f, 15.6f}));  // the back platform and its two cylinders
  EXPECT_EQ(e.pieces()[1].at, glm::vec2(0.f, 15.5f));
  EXPECT_EQ(e.pieces()[7].at, glm::vec2(0.5f, 15.5f));
  EXPECT_EQ(e.pieces()[8].at, glm::vec2(-0.5f, 15.5f));
  // A platform may not be dropped over another's glass, nor glass off its platform.
  EXPECT_FALSE(e.Move(1, {0, 11}));
  EXPECT_FALSE(e.Move(2, {0, 12}));
  // Deleting a platform takes its glass.
  ASSERT_TRUE(e.Remove(1));
  EXPECT_EQ(e.pieces().size(), 7u);
}

TEST(EditLevel, UndoAndRedoStepThroughEveryChange) {
  EditLevel e;
  std::vector<std::vector<Piece>> states{e.pieces()};
  ASSERT_TRUE(e.Place(Platform(0, 8)));
  states.push_back(e.pieces());
  ASSERT_TRUE(e.Place(Glass(1, 8)));
  states.push_back(e.pieces());
  ASSERT_TRUE(e.Move(0, {0, 10}));
  states.push_back(e.pieces());
  ASSERT_TRUE(e.Remove(0));
  states.push_back(e.pieces());
  for (int i = 3; i >= 0; --i) {
    ASSERT_TRUE(e.Undo());
    EXPECT_EQ(e.pieces(), states[i]) << i;
  }
  EXPECT_FALSE(e.Undo());
  for (int i = 1; i <= 4; ++i) {
    ASSERT_TRUE(e.Redo());
    EXPECT_EQ(e.pieces(), states[i]) << i;
  }
  EXPECT_FALSE(e.Redo());
  // A new change after undoing drops what could have been redone.
  e.Undo();
  e.Undo();
  ASSERT_TRUE(e.Place(Tnt(0, 3)));
  EXPECT_FALSE(e.CanRedo());
  EXPECT_EQ(e.pieces().size(), 3u);
  // A refused change leaves no step to undo.
  EXPECT_FALSE(e.Place(Glass(0, 30)));
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(e.pieces(), states[2]);
}

// The built level as the game plays it, after a share code and a fresh data folder.
class EditedLevelTest : public GameFixture {
 protected:
  void Prepare() override {
    layout = Built().ToLayout("Mine");
    code = sharecode::Encode(layout);
    mylevels::Play(sharecode::Decode(code), "level code");
  }
  gf::Json layout;
  std::string code;
};

TEST_F(EditedLevelTest, TheLayoutItMakesPlaysAndSurvivesACode) {
  EXPECT_EQ(sharecode::Encode(sharecode::Decode(code)), code);
  EXPECT_LT(code.size(), 600u) << code;
  Frames(2);
  EXPECT_EQ(UiManager::CylindersCount(), 7);
  EXPECT_NE(Obj("Tnt0"), nullptr);
  EXPECT_NE(Obj("Group1"), nullptr);
  // Left alone the glass stays on its platforms.
  RunUntil(gf::Time::time + 5);
  EXPECT_EQ(UiManager::CylindersCount(), 7);
  EXPECT_NE(UiManager::gameCondition, GameCondition::Finished);
}

// The layout checker on the built level: it stands and the bot wins it.
TEST(EditLevel, TheBuiltLevelIsStableAndTheBotWinsIt) {
  gf::Context context;
  gf::Context::Scope in(context);
  gf::log::SetQuiet(true);
  auto assets = std::filesystem::temp_directory_path() / ("gf-edit-check-" + std::to_string(::getpid()));
  std::filesystem::remove_all(assets);
  mylevels::Export(Built().ToLayout("Mine"), assets, 0);
  layoutcheck::Options o;
  o.assetDirs = {assets};
  layoutcheck::LayoutResult r = layoutcheck::CheckLayout(0, o);
  std::filesystem::remove_all(assets);
  EXPECT_TRUE(r.loadError.empty()) << r.loadError;
  EXPECT_TRUE(r.still.stable);
  EXPECT_TRUE(r.still.reach.empty());
  EXPECT_GT(r.wonIn, 0);
}
