// The editor's level: where pieces may stand, moves with snapping, undo and redo of every
// change, and the layout it makes, which the game plays.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "editor/EditLevel.h"
#include "editor/MyLevels.h"
#include "editor/ShareCode.h"
#include "level/UiManager.h"
#include "platform/context/Context.h"
#include "platform/core/Log.h"
#include "platform/scene/Resources.h"
#include "Pieces.h"
#include "support/GameFixture.h"
#include "tools/LayoutCheck.h"
#include "world/Cylinder.h"

using edit::EditLevel;
using edit::Piece;
using edit::PieceKind;

namespace {
using editortest::Glass;
using editortest::Platform;
using editortest::Tnt;
// A palette entry's piece, put at x, z.
Piece From(const std::string& id, float x, float z) {
  for (const edit::PaletteEntry& e : EditLevel::Palette())
    if (e.id == id) {
      Piece p = e.piece;
      p.at = {x, z};
      return p;
    }
  ADD_FAILURE() << "no palette entry " << id;
  return {};
}
template <class F>
Piece With(Piece p, F set) {
  set(p);
  return p;
}

// Two platforms, a ring of five on the first, two on the second, a TNT block in front.
EditLevel Built() {
  EditLevel e = editortest::TwoPlatforms();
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
      {Platform(0, -4, 2), "out of bounds"},  // its front in the cannon's face
      {With(Platform(0, 30), [](Piece& p) { p.radius = 4.5f; }), "radius out of range"},
      {From("spinner", 0.9f, 8), "cuts into a platform"},
      {From("spinner", 0.9f, 3), "in the way of another obstacle"},
      {From("cubes", 0, 3.5f), "in the way of another obstacle"},
      {From("bar", 0.3f, 1), "hub in the line of fire"},
      {From("sweeper", 0, 11), "cuts into a platform"},
      {With(From("spinner", 1, 0), [](Piece& p) { p.speed = 500; }), "speed out of range"},
      {With(From("cross", 1, 0), [](Piece& p) { p.arms = 2.5f; }), "arms out of range"},
      {Glass(0.5f, 15.5f, 1), "nothing under it"},
      {From("post", 0, 9), "not on the rim"},
      {Glass(0, 8), ""},
      {From("sweeper", 0, 11.5f), ""},  // between the platforms
      {From("bar", 1, 1), ""},
  };
  for (auto& c : cases) EXPECT_EQ(e.WhyNot(c.p), c.why) << c.why;
  EditLevel one;
  ASSERT_TRUE(one.Place(Platform(0, 8)));
  EXPECT_EQ(one.WhyNot(Platform(0, 13.7f, 2)), "too close to another platform");  // edges 1.1 apart
  EXPECT_EQ(one.WhyNot(Platform(0, 13.85f, 2)), "");                              // 1.25 apart
  // A moving platform keeps its gap all along its loop, and starts with its middle on the line.
  auto moving = [](float x, float z) {
    return With(Platform(x, z, 2), [](Piece& p) {
      p.path = 1;
      p.loopX = 0.5f;
      p.loopZ = 0.5f;
    });
  };
  EXPECT_EQ(one.WhyNot(moving(0, 14.25f)), "too close to another platform");
  EXPECT_EQ(one.WhyNot(moving(0.5f, 14.9f)), "off the line of fire");
  EXPECT_EQ(one.WhyNot(moving(0, 15.25f)), "out of bounds");
  EXPECT_EQ(one.WhyNot(moving(0, 14.9f)), "");
  EXPECT_EQ(one.WhyNot(Platform(0, 14.25f, 2)), "");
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
  // Glass may go from one platform to another.
  ASSERT_TRUE(e.Move(2, {0, 16}));
  EXPECT_EQ(e.PlatformUnder(e.pieces()[2].at), 1);
  ASSERT_TRUE(e.Undo());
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
  // Only the last steps are kept, however long the level is worked on.
  for (size_t i = 0; i < EditLevel::kMaxUndo + 10; ++i) ASSERT_TRUE(e.Move(0, {0, i % 2 ? 8.f : 8.5f}));
  size_t undone = 0;
  while (e.Undo()) ++undone;
  EXPECT_EQ(undone, EditLevel::kMaxUndo);
  EXPECT_EQ(e.pieces()[0].at, glm::vec2(0, 8));  // as the tenth move left it
  ASSERT_TRUE(e.Undo() || e.Redo());
  EXPECT_EQ(e.pieces()[0].at, glm::vec2(0, 8.5f));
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

// The built level with its front platform turning the other way, a post on the back one, a
// spinner and a gate in front.
EditLevel Rich() {
  EditLevel e = Built();
  EXPECT_TRUE(e.SetField(0, "turn", -56));
  EXPECT_TRUE(e.Place(From("post", 2, 15)));
  EXPECT_TRUE(e.Place(From("spinner", -1, 0.5f)));
  EXPECT_TRUE(e.Place(From("gate", 0, 2.5f)));
  return e;
}

// The built level with its front platform gliding to and fro across the line of fire and its
// back one raised as high as it goes.
EditLevel Gliding() {
  EditLevel e = Built();
  EXPECT_TRUE(e.SetField(1, "height", 0.5f));
  EXPECT_TRUE(e.SetField(0, "loopX", 1));
  EXPECT_TRUE(e.SetField(0, "loopZ", 0.4f));
  EXPECT_TRUE(e.SetField(0, "path", 1));
  return e;
}

// The layout checker on the built levels: they stand and the bot wins them.
TEST(EditLevel, TheBuiltLevelsAreStableAndTheBotWinsThem) {
  gf::Context context;
  gf::Context::Scope in(context);
  gf::log::SetQuiet(true);
  auto assets = std::filesystem::temp_directory_path() / ("gf-edit-check-" + std::to_string(::getpid()));
  std::filesystem::remove_all(assets);
  mylevels::Export(Built().ToLayout("Mine"), assets, 0);
  mylevels::Export(Rich().ToLayout("Rich"), assets, 1);
  mylevels::Export(Gliding().ToLayout("Gliding"), assets, 2);
  layoutcheck::Options o;
  o.assetDirs = {assets};
  for (int i : {0, 1, 2}) {
    layoutcheck::LayoutResult r = layoutcheck::CheckLayout(i, o);
    EXPECT_TRUE(r.loadError.empty()) << r.loadError;
    EXPECT_TRUE(r.still.stable) << i << ": " << r.still.problem;
    EXPECT_TRUE(r.still.reach.empty()) << i << ": " << r.still.reach;
    EXPECT_GT(r.wonIn, 0) << i;
  }
  std::filesystem::remove_all(assets);
}

class TurnedPlatformTest : public GameFixture {
 protected:
  void Prepare() override {
    EditLevel e = Gliding();
    ASSERT_TRUE(e.SetField(0, "turn", -90));
    mylevels::Play(e.ToLayout("Turned"), "turned");
  }
  gf::Transform* PlatformOf(const char* group) {
    gf::GameObject* g = Obj(group);
    EXPECT_NE(g, nullptr) << group;
    gf::Transform* platform = g ? g->transform().Find("Platform") : nullptr;
    EXPECT_NE(platform, nullptr) << group;
    return platform;
  }
  float Yaw(const char* group) {
    gf::Transform* platform = PlatformOf(group);
    if (!platform) return 0;
    glm::vec3 ahead = platform->rotation() * glm::vec3(0, 0, 1);
    return glm::degrees(std::atan2(ahead.x, ahead.z));
  }
};

TEST_F(TurnedPlatformTest, APlatformTurnsAtItsOwnSpeedAndWayAndGlidesWithItsGlass) {
  Frames(2);
  const float front = Yaw("Group0"), back = Yaw("Group1");
  gf::Transform* gliding = PlatformOf("Group0");
  ASSERT_NE(gliding, nullptr);
  const glm::vec3 from = gliding->position();
  auto apart = [&](gf::Transform* c) {
    glm::vec3 d = c->position() - gliding->position();
    return glm::length(glm::vec2(d.x, d.z));
  };
  std::map<gf::Transform*, float> riders;
  for (gf::Transform* c : gliding->children())
    if (c->gameObject()->CompareTag("Cylinder")) riders[c] = apart(c);
  EXPECT_EQ(riders.size(), 5u);
  RunUntil(gf::Time::time + 0.5);
  EXPECT_NEAR(Yaw("Group0") - front, -45, 2);
  EXPECT_NEAR(Yaw("Group1") - back, 28, 2);  // as every platform did before
  // 25 fixed steps of 0.01 along its loop, its ring of five riding it.
  EXPECT_NEAR(glm::distance(gliding->position(), from), 0.25f, 0.05f);
  RunUntil(gf::Time::time + 3);
  const glm::vec3 at = gliding->position();
  EXPECT_LE(std::fabs(at.x), 1.01f);
  EXPECT_NEAR(at.z, 8, 0.41f);
  EXPECT_EQ(UiManager::CylindersCount(), 7);
  for (auto [c, d] : riders) {
    EXPECT_EQ(c->parent(), gliding);
    EXPECT_NEAR(apart(c), d, 0.1f);
  }
}

namespace {
// Equal, numbers to the places the layouts are written with (a sweep's times to three).
bool SameToItsPlaces(const gf::Json& a, const gf::Json& b, std::string path, std::string* where) {
  if (a.is_number() && b.is_number()) {
    if (std::fabs(a.get<double>() - b.get<double>()) < 1.1e-3) return true;
  } else if (a.type() == b.type() && a.size() == b.size()) {
    if (a.is_array()) {
      for (size_t i = 0; i < a.size(); ++i)
        if (!SameToItsPlaces(a[i], b[i], path + "/" + std::to_string(i), where)) return false;
      return true;
    }
    if (a.is_object()) {
      for (auto it = a.begin(); it != a.end(); ++it)
        if (!b.contains(it.key()) || !SameToItsPlaces(*it, b[it.key()], path + "/" + it.key(), where)) return false;
      return true;
    }
    if (a == b) return true;
  }
  *where = path + ": " + a.dump().substr(0, 80) + " against " + b.dump().substr(0, 80);
  return false;
}
}  // namespace

// Every built-in layout read into pieces and written back is the layout it was: the checker
// describes it the same, and every node and number is as it was (starting angles and colours
// too, which the description leaves out).
TEST(EditLevel, EveryBuiltInLayoutReadsBackAsItWas) {
  gf::Context context;
  gf::Context::Scope in(context);
  gf::log::SetQuiet(true);
  auto dir = std::filesystem::temp_directory_path() / ("gf-edit-read-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  auto app = layoutcheck::StartLayout(0, 1, {}, dir / "data");
  app->RunFrames(1);
  for (int i = 0; i < UiManager::LEVELS_COUNT; ++i) {
    const std::string path = "Levels/Level_" + std::to_string(i);
    std::ifstream in(std::string(GF_SOURCE_ASSETS) + "/" + path + ".json");
    std::stringstream text;
    text << in.rdbuf();
    gf::Json original = gf::Resources::ParseJson(text.str(), path);
    std::string error = "unset";
    EditLevel e = EditLevel::FromLayout(original, &error);
    ASSERT_EQ(error, "") << path;
    // And every piece of it stands by the editor's rules, or the editor would show it red.
    for (size_t k = 0; k < e.pieces().size(); ++k) {
      const Piece& p = e.pieces()[k];
      ASSERT_NE(p.kind, PieceKind::Fixed) << path << ": kept as it was: " << p.node->value("name", "?");
      EXPECT_EQ(e.WhyNot(p, static_cast<int>(k)), "") << path << ": piece " << k;
    }
    gf::Json back = e.ToLayout(original["name"]);
    gf::GameObject* a = gf::Resources::Instantiate(path);
    const std::string before = layoutcheck::SignatureOf(a).description;
    gf::Destroy(a);
    gf::GameObject* b = gf::Resources::InstantiateJson(back, path + " edited");
    const std::string after = layoutcheck::SignatureOf(b).description;
    gf::Destroy(b);
    app->RunFrames(1);
    EXPECT_EQ(after, before) << path;
    original.erase("comment");
    std::string where;
    EXPECT_TRUE(SameToItsPlaces(back, original, path, &where)) << where;
  }
  app.reset();
  std::filesystem::remove_all(dir);
}

TEST(EditLevel, BrushesPlaceSeveralCylindersInOneStep) {
  EditLevel e;
  ASSERT_TRUE(e.Place(Platform(0, 8)));
  std::string why;
  // A ring wider than the platform leaves nothing placed.
  EXPECT_FALSE(e.PlaceBrush(edit::PaletteEntry::Brush::Ring, {0, 8}, 6, 2.5f, 1, &why));
  EXPECT_EQ(why, "not on a platform");
  ASSERT_EQ(e.pieces().size(), 1u);
  ASSERT_TRUE(e.PlaceBrush(edit::PaletteEntry::Brush::Ring, {0, 8}, 6, 1.8f));
  ASSERT_EQ(e.pieces().size(), 7u);
  for (size_t i = 1; i < 7; ++i) EXPECT_NEAR(glm::distance(e.pieces()[i].at, {0, 8}), 1.8f, 1e-4f);
  ASSERT_TRUE(e.PlaceBrush(edit::PaletteEntry::Brush::Stack, {0, 8}, 3, 0));
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(e.pieces().size(), 7u);  // the stack was one step
  ASSERT_TRUE(e.Redo());
  EXPECT_EQ(e.pieces()[9].level, 2.f);
  // A stack moves and goes as one; its upper glass cannot be pulled off it.
  EXPECT_FALSE(e.Move(9, {0.75f, 8}));
  ASSERT_TRUE(e.Move(7, {0.5f, 8.5f}));
  EXPECT_EQ(e.pieces()[9].at, glm::vec2(0.5f, 8.5f));
  ASSERT_TRUE(e.Remove(7));
  EXPECT_EQ(e.pieces().size(), 7u);
  EditLevel g;
  ASSERT_TRUE(g.Place(Platform(0, 8)));
  ASSERT_TRUE(g.PlaceBrush(edit::PaletteEntry::Brush::Grid, {0, 8}, 3, 0.75f, 2));
  EXPECT_EQ(g.pieces().size(), 7u);
  EXPECT_EQ(g.pieces()[1].at, glm::vec2(-0.75f, 7.625f));
  // Four grids of cubes make more than the loader lets a layout generate.
  EditLevel cubes;
  Piece big = With(From("cubes", 0, 0), [](Piece& p) { p.nx = p.ny = p.nz = 16; });
  ASSERT_TRUE(cubes.Place(big, &why)) << why;
  EXPECT_FALSE(cubes.Place(With(From("cubes", 0, 12), [](Piece& p) { p.ny = 1; }), &why));
  EXPECT_EQ(why, "too many cubes");
  // A piece with numbers past any range is refused before anything is made of it.
  EXPECT_FALSE(cubes.Place(With(From("cubes", 0, 12), [](Piece& p) { p.nx = 1e30f; }), &why));
  EXPECT_EQ(why, "across out of range");
  EXPECT_FALSE(cubes.Place(With(From("spinner", 1, 12), [](Piece& p) { p.arm = 3e8f; }), &why));
  EXPECT_EQ(why, "arm length out of range");
  EXPECT_FALSE(cubes.Place(Glass(NAN, 12), &why));
  EXPECT_EQ(why, "out of bounds");
}

TEST(EditLevel, FieldsTurnsAndCopiesAreCheckedLikePlacing) {
  EditLevel e = Built();
  std::vector<edit::Field> rows = e.Fields(0);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0].key, "radius");
  EXPECT_EQ(rows[0].value, 2.6f);
  EXPECT_EQ(rows[2].key, "turn");
  EXPECT_TRUE(e.Fields(9).empty());  // a TNT block has only its place
  std::string why;
  struct {
    int piece;
    const char* key;
    float value;
    const char* why;
  } refused[] = {
      {0, "radius", 1.5f, "not on a platform"},  // its ring would be left standing in the air
      {0, "radius", 4, "too close to another platform"},
      {0, "turn", 500, "turn speed out of range"},
      {0, "colour", 1, "no such field"},
      {2, "level", 1, "nothing under it"},
      {0, "radius", NAN, "no such field"},
      {0, "path", 1, "cuts into an obstacle"},  // its loop would reach the TNT block
  };
  for (auto& c : refused) {
    EXPECT_FALSE(e.SetField(c.piece, c.key, c.value, &why)) << c.key;
    EXPECT_EQ(why, c.why) << c.key;
  }
  EXPECT_EQ(e.pieces(), Built().pieces());
  EXPECT_FALSE(e.CanRedo());
  ASSERT_TRUE(e.SetField(0, "turn", -90));
  ASSERT_TRUE(e.SetField(2, "watching", 1));
  // A platform turned takes its ring round its middle, the way platforms turn.
  const glm::vec2 rider = e.pieces()[2].at;
  ASSERT_TRUE(e.Turn(0, 90));
  glm::vec2 d = rider - glm::vec2(0, 8);
  EXPECT_NEAR(e.pieces()[2].at.x, d.y, 1e-4f);
  EXPECT_NEAR(e.pieces()[2].at.y - 8, -d.x, 1e-4f);
  // A copy of the front platform takes its glass; with no room behind it, in front.
  ASSERT_TRUE(e.Remove(1));
  ASSERT_TRUE(e.Duplicate(0, &why)) << why;
  EXPECT_EQ(e.pieces().size(), 13u);
  EXPECT_EQ(e.pieces().back().kind, PieceKind::Platform);
  EXPECT_EQ(e.pieces().back().at, glm::vec2(0, 14.75f));
  EXPECT_EQ(e.pieces().back().turn, -90.f);
  EXPECT_FALSE(e.Duplicate(12, &why));  // nowhere left beside either
  gf::Json layout = e.ToLayout("Turned");
  EXPECT_EQ(layout["children"][0]["children"][0]["components"][0]["speed"], -90);
  EXPECT_EQ(layout["children"][0]["children"][1]["components"][2]["type"], "CylinderWatching");
  EXPECT_FALSE(e.Turn(2, 90, &why));
  EXPECT_EQ(why, "does not turn");
  // A spinner turned starts at another angle.
  ASSERT_TRUE(e.Place(From("spinner", 1, 0)));
  ASSERT_TRUE(e.Turn(static_cast<int>(e.pieces().size()) - 1, 45));
  EXPECT_EQ(e.ToLayout("Turned")["children"][2]["rotation"], gf::Json::parse("[-90, 0, 45]"));
}

// Every kind of change is one step: undo gives back the level before it, redo the one after.
TEST(EditLevel, UndoGivesBackWhatEachChangeTook) {
  EditLevel e = Built();
  struct Step {
    const char* what;
    std::function<bool(EditLevel&)> change;
  } steps[] = {
      {"place", [](EditLevel& l) { return l.Place(From("mover", 0, 1)); }},
      {"ring", [](EditLevel& l) { return l.PlaceBrush(edit::PaletteEntry::Brush::Ring, {0, 15}, 4, 1.2f); }},
      {"move", [](EditLevel& l) { return l.Move(0, {0.25f, 7.75f}); }},
      {"turn", [](EditLevel& l) { return l.Turn(0, 30); }},
      {"field", [](EditLevel& l) { return l.SetField(10, "rz", 0.8f); }},
      {"copy", [](EditLevel& l) { return l.Duplicate(9); }},
      {"remove", [](EditLevel& l) { return l.Remove(1); }},
  };
  std::vector<std::vector<Piece>> states{e.pieces()};
  for (Step& s : steps) {
    ASSERT_TRUE(s.change(e)) << s.what;
    ASSERT_NE(e.pieces(), states.back()) << s.what;
    states.push_back(e.pieces());
  }
  for (size_t i = states.size() - 1; i-- > 0;) {
    ASSERT_TRUE(e.Undo());
    EXPECT_EQ(e.pieces(), states[i]) << "undoing " << steps[i].what;
  }
  for (size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(e.Redo());
    EXPECT_EQ(e.pieces(), states[i]) << "redoing " << steps[i - 1].what;
  }
}

TEST(EditLevel, ALayoutWithNodesItDoesNotKnowKeepsThemAsTheyAre) {
  struct {
    const char* layout;
    const char* error;
  } bad[] = {
      {"[]", "the layout is not an object"},
      {R"({"name": "X"})", "the layout has no list of children"},
      {R"({"children": [{"name": "A"}, 3]})", "child 1 of the layout is not a node"},
  };
  for (auto& c : bad) {
    std::string error;
    EditLevel e = EditLevel::FromLayout(gf::Json::parse(c.layout), &error);
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(e.pieces().empty());
  }
  gf::Json layout = Built().ToLayout("Mine");
  gf::Json lamp = {{"name", "Lamp"}, {"position", {2, 1, 3}},
                   {"components", {{{"type", "MeshRenderer"}, {"mesh", "sphere"}}}}};
  layout["children"].push_back(lamp);
  // A group whose platform is not one the editor makes is kept whole, glass and all.
  gf::Json odd = layout["children"][1];
  odd["children"][0]["components"][1]["height"] = 0.8;
  layout["children"][1] = odd;
  std::string error;
  EditLevel e = EditLevel::FromLayout(layout, &error);
  ASSERT_EQ(error, "");
  std::vector<std::string> fixed;
  for (const Piece& p : e.pieces())
    if (p.kind == PieceKind::Fixed) fixed.push_back(p.node->value("name", ""));
  EXPECT_EQ(fixed, (std::vector<std::string>{"Group1", "Lamp"}));
  const int lampAt = static_cast<int>(e.pieces().size()) - 1;
  EXPECT_TRUE(e.Fields(lampAt).empty());
  ASSERT_TRUE(e.Move(lampAt, {-2, 5}));
  ASSERT_TRUE(e.Turn(lampAt, 90));
  gf::Json back = e.ToLayout("Mine");
  gf::Json& out = back["children"][back["children"].size() - 6];  // before the catch volumes
  EXPECT_EQ(out["position"], gf::Json::parse("[-2, 1, 5]"));
  EXPECT_EQ(out["rotation"], gf::Json::parse("[0, 90, 0]"));
  EXPECT_EQ(out["components"], lamp["components"]);
  EXPECT_EQ(back["children"][back["children"].size() - 7]["children"], odd["children"]);
  ASSERT_TRUE(e.Remove(lampAt));
  // Nodes that look like the editor's but hold fields of the wrong sort are kept as they are.
  const char* odds[] = {
      R"({"name": "Spinner0", "components": [{"type": "Obstacle", "DisableColliderByAngle": 3}], "children": [{"name": "Arm0"}]})",
      R"({"name": "Spinner0", "components": [{"type": "Obstacle"}], "children": [3]})",
      R"({"name": "Sweeper0", "components": [{"type": "OutObstacle"}, {"type": "Animator", "controller": {}}]})",
      R"({"name": "Mover0", "components": [{"type": "LoopingPath", "points": 4}, {"type": "Obstacle_Mover"}]})",
      R"({"name": "Group0", "children": [{"tag": "Platform"}, 5]})",
      R"({"name": "Group0", "children": [{"tag": "Platform", "components": 1}], "components": [{"type": "LoopingPath", "points": [1, 2]}]})",
      R"({"name": "Tnt0", "template": 7})",
      R"({"name": "Lamp", "rotation": "north", "position": [1, 2]})",
      R"({"name": "Cubes0", "components": [{"type": "CreativeGenerator", "_x": "3"}]})",
  };
  for (const char* odd : odds) {
    gf::Json one = {{"name", "Odd"}, {"children", {gf::Json::parse(odd)}}};
    EditLevel o = EditLevel::FromLayout(one, &error);
    ASSERT_EQ(error, "") << odd;
    ASSERT_EQ(o.pieces().size(), 1u) << odd;
    EXPECT_EQ(o.pieces()[0].kind, PieceKind::Fixed) << odd;
    EXPECT_TRUE(o.Move(0, {1, 1})) << odd;
    o.Turn(0, 90);
    EXPECT_EQ(o.ToLayout("Odd")["children"].size(), 6u) << odd;  // and the catch volumes
  }
  // A grid as the editor writes one but wider than it lets a grid be is kept as it was: the
  // editor reads no number it could not have set (a hostile bar a million bands long).
  EditLevel grid;
  ASSERT_TRUE(grid.Place(With(From("cubes", 0, 0), [](Piece& p) { p.nx = 16, p.ny = 1, p.nz = 1; })));
  gf::Json wide = grid.ToLayout("Wide");
  wide["children"][0]["position"][0] = -4.75;
  wide["children"][0]["components"][0]["_x"] = 20;
  for (int k : {0, 1}) wide["children"][1]["components"][k]["size"][0] = 10.3;
  wide["children"][2]["components"][0]["size"][0] = 10.7;
  EditLevel read = EditLevel::FromLayout(wide, &error);
  ASSERT_EQ(read.pieces().size(), 3u);
  for (const Piece& p : read.pieces()) EXPECT_EQ(p.kind, PieceKind::Fixed);
  EXPECT_EQ(EditLevel::FromLayout(grid.ToLayout("Wide"), &error).pieces(), grid.pieces());  // as written, a grid
}

// A node of the written layout (as a checker's badge names it) leads back to its piece.
TEST(EditLevel, PiecesAreFoundByTheNodesTheyMake) {
  EditLevel e = Rich();
  struct {
    const char* path;
    int piece;
  } cases[] = {
      {"Group0", 0},       {"Group0/Platform/Rim", 0}, {"Group1/C1_1", 8},     {"Group0/C0_4/Model/Eye", 6},
      {"Group1/Platform/Post0", 10}, {"Spinner0/Arm0/Band1", 11}, {"Tnt0", 9},  {"Gate1", 12},
      {"CatchFloor", -1},  {"Group2", -1},           {"Group1/C1_10", 1},
  };
  for (auto& c : cases) EXPECT_EQ(e.PieceOf(c.path), c.piece) << c.path;
  // A tap on the ground picks the smallest piece there.
  ASSERT_TRUE(e.PlaceBrush(edit::PaletteEntry::Brush::Stack, {0, 8}, 2, 0));
  struct {
    glm::vec2 at;
    int piece;
  } taps[] = {
      {{0.6f, 15.1f}, 7},  // beside the glass, on its platform
      {{1.f, 15.f}, 1},    // between glass and post: the platform
      {{1.6f, 15.2f}, 10}, {{-1.2f, 0.3f}, 11}, {{0, 2.3f}, 12}, {{0, 4}, 9},
      {{0.1f, 8.1f}, 14},  // the top of the stack
      {{0, 12}, -1},       {{5, 8}, -1},
  };
  for (auto& t : taps) EXPECT_EQ(e.PieceAt(t.at), t.piece) << t.at.x << ", " << t.at.y;
  ASSERT_TRUE(e.Undo());
  // The post went to the rim of the platform it was put on, and keeps glass off it.
  EXPECT_EQ(e.pieces()[10].at, glm::vec2(1.7f, 15));
  EXPECT_EQ(e.WhyNot(Glass(1.5f, 15)), "against a post");
  EXPECT_EQ(e.WhyNot(From("post", 1.7f, 15.f)), "inside another post");
  EXPECT_EQ(e.WhyNot(From("post", -1.7f, 15.f)), "");
  // It stays on the rim as the platform grows.
  ASSERT_TRUE(e.SetField(1, "radius", 2.2f));
  EXPECT_NEAR(e.pieces()[10].at.x, 1.9f, 1e-5f);
  // The names follow the pieces: a check of the layout as written names what the editor shows.
  gf::Json layout = e.ToLayout("Rich");
  EXPECT_EQ(layout["children"][1]["children"][2]["name"], "C1_1");
  EXPECT_EQ(e.pieces()[8].at, glm::vec2(-0.5f, 15));
}

// What the editor writes it reads back: every kind, a turned, a moving platform, posts.
TEST(EditLevel, ItsOwnLevelsReadBackAsTheyWere) {
  EditLevel rich = Rich();
  ASSERT_TRUE(rich.Place(From("cubes", 0, -1.5f)));
  ASSERT_TRUE(rich.Place(From("shard", 0, -3)));
  for (const EditLevel& e : {Built(), rich, Gliding()}) {
    gf::Json layout = e.ToLayout("Mine");
    std::string error;
    EditLevel back = EditLevel::FromLayout(layout, &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(back.pieces().size(), e.pieces().size());
    for (const Piece& p : back.pieces()) EXPECT_NE(p.kind, PieceKind::Fixed) << p.node->dump();
    EXPECT_EQ(back.ToLayout("Mine"), layout);
    EXPECT_FALSE(back.CanUndo());
    EXPECT_EQ(sharecode::Decode(sharecode::Encode(layout)), layout);  // a code may carry every piece
  }
}
