// The layout checker, and the built-in layouts it passes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tools/Bot.h"
#include "tools/LayoutCheck.h"
#include "platform/core/Paths.h"
#include "boosters/Boosters.h"
#include "level/Health.h"
#include "level/UiManager.h"
#include "shooting/Cannon.h"
#include "platform/core/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Types.h"

namespace fs = std::filesystem;
namespace lc = layoutcheck;

namespace {

// A spread of the built-in layouts that every build checks in full (the first, the first
// obstacle, a hub, stacks, a cross, three platforms, the finale); GF_CHECK_ALL_LAYOUTS=1
// checks all 295, as `glassfall --check-layouts` does.
std::vector<int> Sample(std::vector<int> some) {
  // Just the exact value "1" switches to the full list; unset, empty or any other value leaves the
  // caller's choice as it is.
  if (const char* all = std::getenv("GF_CHECK_ALL_LAYOUTS"); all && std::string(all) == "1") {
    some.clear();
    for (int i = 0; i < UiManager::LEVELS_COUNT; ++i) some.push_back(i);
  }
  return some;
}

// The tests write their own small layouts into a private folder and point the checker at it.
// Layout numbers are reused with different contents from test to test, so folder and resource
// cache are both emptied before and after.
class LayoutCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gf::log::SetQuiet(true);
    // Process id and test name together keep test processes that run side by side out of each
    // other's files. A leftover folder under a reused id is removed first.
    dir = fs::temp_directory_path() / ("gf-layouts-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "Levels");
    gf::Resources::ClearCache();
  }
  void TearDown() override {
    fs::remove_all(dir);
    gf::Resources::ClearCache();
  }
  // The stream is a temporary, so the file is flushed and closed by the end of the statement and
  // can be read on the next line. The resource cache is left alone: a test that rewrites a layout
  // it has already loaded must clear it itself.
  void Write(int layout, const std::string& json) { std::ofstream(dir / "Levels" / ("Level_" + std::to_string(layout) + ".json")) << json; }
  // A single attempt is what fixes the wording "won in 1/1" and "NOT WON in 1" that the tests look
  // for.
  lc::Options Folder() {
    lc::Options o;
    o.assetDirs = {dir};
    o.attempts = 1;
    o.attemptSeconds = 20;
    o.curve = false;
    return o;
  }
  fs::path dir;
};

// One platform of radius 2 at depth 8 with cylinders where `cylinders` puts them.
std::string OnePlatform(const std::string& cylinders, const std::string& colour = "#3a5ba0", double x = 0,
                        const std::string& more = "") {
  // Both `cylinders` and `more` are spliced in after an element of a JSON list, so each must be
  // empty or begin with a comma. `cylinders` lands inside Group0, with positions relative to (x,
  // 0, 8); `more` lands beside Group0, with positions in the layout's own space. The cylinders are
  // written as siblings of Platform, yet the reports name them below it, as in
  // L/Group0/Platform/B.
  return R"({"name": "L", "children": [
    {"name": "Group0", "position": [)" + std::to_string(x) + R"(, 0, 8], "children": [
      {"name": "Platform", "tag": "Platform", "components": [{"type": "Platform"},
        {"type": "CylinderCollider", "radius": 2, "height": 0.4},
        {"type": "MeshRenderer", "mesh": "cylinder", "size": [4, 0.4, 4], "color": ")" + colour + R"("}]})" +
         cylinders + R"(]})" + more + R"(,
    {"name": "Floor", "tag": "UnparentTrigger", "layer": 12, "position": [0, -3.5, 8],
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [90, 5, 90]}]}]})";
}

// The default y stands a cylinder exactly on the platform: the platform's top is at 0.4 / 2 = 0.2,
// and a cylinder of height 1 centred at 0.7 has its base at 0.7 - 0.5 = 0.2. The text starts with
// a comma so that several can be joined.
std::string Cyl(const std::string& name, double x, double z, double y = 0.7) {
  return R"(, {"name": ")" + name + R"(", "tag": "Cylinder", "position": [)" + std::to_string(x) + ", " + std::to_string(y) +
         ", " + std::to_string(z) + R"(], "components": [{"type": "Rigidbody", "mass": 20, "friction": 0.6},
       {"type": "CylinderCollider", "radius": 0.25, "height": 1}, {"type": "Cylinder"}]})";
}

}  // namespace

TEST_F(LayoutCheckTest, BuiltInLayoutsStandStillAndTheBotWinsThem) {
  lc::Options o;
  o.curve = false;
  for (int i : Sample({0, 4, 13, 48, 121, 163, 222, 294})) {
    lc::LayoutResult r = lc::CheckLayout(i, o);
    EXPECT_TRUE(r.still.stable) << "layout " << i << ": " << r.still.problem;
    // Attempts count from 1, so 0 stands for a layout that no attempt won.
    EXPECT_GT(r.wonIn, 0) << "layout " << i << " was not won in " << o.attempts << " attempts";
    EXPECT_EQ(r.stored, "ok") << "layout " << i << ": its stored solution does not win; "
                              << "run glassfall --check-layouts --only " << i << " --save-solutions";
  }
}

TEST_F(LayoutCheckTest, StoredSolutionsWinTheirLayouts) {
  std::vector<int> some;
  // With 295 layouts this picks ten, 5, 34, 63 and so on up to 266, none of which is in the fixed
  // sample of the test above.
  for (int i = 5; i < UiManager::LEVELS_COUNT; i += 29) some.push_back(i);
  for (int i : Sample(some)) {
    std::optional<lc::Solution> s = lc::LoadSolution(i, {});
    // A fatal check, because the replay below dereferences the solution.
    ASSERT_TRUE(s) << "layout " << i << " has no stored solution at " << lc::SolutionPath(i, {});
    std::string why;
    EXPECT_TRUE(lc::Replay(*s, {}, &why)) << "layout " << i << ": " << why;
  }
}

TEST_F(LayoutCheckTest, NoTwoBuiltInLayoutsAreAlike) {
  // Layout 0 is started just to have a running app in which the other layouts can be instantiated.
  auto app = lc::StartLayout(0, 1, {}, dir / "data");
  app->RunFrames(1);
  std::map<std::string, int> seen;
  lc::Signature last;
  for (int i = 0; i < UiManager::LEVELS_COUNT; ++i) {
    gf::GameObject* root = gf::Resources::Instantiate("Levels/Level_" + std::to_string(i));
    // The signature is taken while the objects still exist, so this has to come before Destroy.
    // `last` lives outside the loop because the finale's signature is checked after it.
    last = lc::SignatureOf(root);
    gf::Destroy(root);
    app->RunFrames(1);
    EXPECT_GT(last.cylinders, 0) << "layout " << i;
    // emplace keeps the earlier entry when the description is already there, so it->second is the
    // first layout that had it. If 3 and 9 matched, the message would call 9 a near-copy of 3.
    auto [it, fresh] = seen.emplace(last.description, i);
    EXPECT_TRUE(fresh) << "layout " << i << " is a near-copy of layout " << it->second << ": " << last.description;
  }
  EXPECT_GE(last.obstacles, 2) << "the finale has obstacles";
}

// The generator keeps layouts apart by the description the checker makes; the two must agree on
// every layout, blocks and cube grids included.
TEST_F(LayoutCheckTest, TheGeneratorDescribesLayoutsAsTheCheckerDoes) {
  // popen succeeds even if python3 cannot be found, since it is the shell that starts it. Such a
  // failure shows up as a non-zero status from pclose.
  FILE* p = ::popen("python3 " GF_LEVEL_GENERATOR " --signatures", "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  // The output is read to its end before pclose, so the script can't be cut off by a closed pipe
  // while it is still writing.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  ASSERT_EQ(::pclose(p), 0) << out;
  auto app = lc::StartLayout(0, 1, {}, dir / "data");
  app->RunFrames(1);
  std::istringstream lines(out);
  std::string line;
  int count = 0, blocks = 0;
  while (std::getline(lines, line)) {
    // A line is a layout number, one space and the description. The split is at the first space
    // because descriptions contain spaces themselves.
    size_t space = line.find(' ');
    int i = std::stoi(line.substr(0, space));
    gf::GameObject* root = gf::Resources::Instantiate("Levels/Level_" + std::to_string(i));
    std::string description = lc::SignatureOf(root).description;
    gf::Destroy(root);
    app->RunFrames(1);
    EXPECT_EQ(description, line.substr(space + 1)) << "layout " << i;
    // Adds 1 for a layout whose description has either mark, however many times. Together with the
    // count, this keeps the test from passing on empty output or on layouts without blocks.
    blocks += description.find("B ") != std::string::npos || description.find("G ") != std::string::npos;
    ++count;
  }
  EXPECT_EQ(count, UiManager::LEVELS_COUNT);
  EXPECT_GT(blocks, 0) << "no layout has a block";
}

TEST_F(LayoutCheckTest, FindsUnstableUnwinnableAndCopiedLayouts) {
  // 0: fine. 1: the same but for its colour and starting angle. 2: a cylinder half over the
  // edge, which falls once it is woken. 3: a platform whose ring never comes near the line of
  // fire. 4: two cylinders in one place.
  Write(0, OnePlatform(Cyl("A", 1.5, 0) + Cyl("B", -1.5, 0)));
  // The pair of layout 0 turned by a quarter: (1.5, 0) becomes (0, 1.5).
  Write(1, OnePlatform(Cyl("A", 0, 1.5) + Cyl("B", 0, -1.5), "#2f8f83"));
  // B's centre is sqrt(2.1² + 0.5²) = 2.16 from the middle of a platform of radius 2, so its
  // weight is past the edge although part of its base still rests on it.
  Write(2, OnePlatform(Cyl("A", 1.5, 0) + Cyl("B", 2.1, 0.5)));
  Write(3, OnePlatform(Cyl("A", 0.5, 0) + Cyl("B", -0.5, 0), "#2f8f83", 6.0));
  // The centres are about 0.11 apart, where two radii of 0.25 need 0.5.
  Write(4, OnePlatform(Cyl("A", -1.0, 0) + Cyl("B", -1.1, 0.05)));
  std::ostringstream out;
  EXPECT_EQ(lc::Run(Folder(), out), 1);
  std::string text = out.str();
  auto line = [&](int i) {
    // The report pads the number, so this pattern fits one-digit layouts. A line that isn't found
    // gives an empty string, which fails the expectation and prints the whole report.
    size_t at = text.find("layout   " + std::to_string(i) + " ");
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
  };
  EXPECT_NE(line(0).find("stable  won in 1/1"), std::string::npos) << text;
  EXPECT_NE(line(1).find("NEAR-COPY of layout 0"), std::string::npos) << text;
  EXPECT_NE(line(2).find("UNSTABLE (L/Group0/Platform/B "), std::string::npos) << text;
  // The 1.75 equals the platform's radius of 2 less a cylinder's radius of 0.25.
  EXPECT_NE(line(3).find("OUT OF REACH (the middle of L/Group0/Platform (radius 1.75) is out of reach"), std::string::npos)
      << text;
  EXPECT_NE(line(3).find("NOT WON in 1"), std::string::npos) << text;
  EXPECT_NE(line(4).find("UNSTABLE (L/Group0/Platform/B cuts into L/Group0/Platform/A)"), std::string::npos) << text;
  // Layouts 0, 1 and 3 are the stable ones. Being a copy or out of reach doesn't count against
  // stability, though it does fail the layout.
  EXPECT_NE(text.find("summary: 5 layouts, 3 stable, "), std::string::npos) << text;
  EXPECT_NE(text.find("1 with places out of reach, 1 near-copies"), std::string::npos) << text;
  // Of two layouts that are alike the later one fails, so 1 is listed and 0 is not.
  EXPECT_NE(text.find("FAILED: 1 2 3 4\n"), std::string::npos) << text;
}

// A platform off to the side leaves a middle that no shot reaches: a hub over it, or a catch
// volume, makes the layout sound.
TEST_F(LayoutCheckTest, AMiddleOutOfReachMustBeCovered) {
  const std::string cyls = Cyl("A", 0, 1.7) + Cyl("B", 0, -1.7);
  // Hub and pit sit at x 1.3, z 8, the centre of the shifted platform. The hub's base is at 0.95 -
  // 0.75 = 0.2, right on the platform's top.
  const std::string hub = R"(, {"name": "Hub", "position": [1.3, 0.95, 8], "components": [
      {"type": "CylinderCollider", "radius": 0.9, "height": 1.5}]})";
  const std::string pit = R"(, {"name": "Pit", "tag": "UnparentTrigger", "layer": 12, "position": [1.3, 0.9, 8], "components": [
      {"type": "CylinderCollider", "isTrigger": true, "radius": 0.9, "height": 1}]})";
  struct Case {
    std::string more;
    bool sound;
  } cases[] = {{"", false}, {hub, true}, {pit, true}};
  for (const Case& c : cases) {
    Write(0, OnePlatform(cyls, "#3a5ba0", 1.3, c.more));
    // The three cases reuse layout 0, so the one loaded before must be dropped.
    gf::Resources::ClearCache();
    lc::Stillness s = lc::CheckStill(0, Folder());
    // Stable in all three cases: an unreachable middle is reported in `reach`, apart from
    // `stable`, and an empty `reach` means nothing was found.
    EXPECT_TRUE(s.stable) << s.problem;
    EXPECT_EQ(s.reach.empty(), c.sound) << c.more << ": " << s.reach;
  }
}

TEST_F(LayoutCheckTest, PlatformsMayNotCutIntoEachOther) {
  // A second platform of radius 2 only 3 behind the first.
  std::string second = R"(, {"name": "Group1", "position": [0, 0, 11], "children": [
      {"name": "Platform", "tag": "Platform", "components": [{"type": "Platform"},
        {"type": "CylinderCollider", "radius": 2, "height": 0.4}]})" + Cyl("C", 0, 1.5) + "]}";
  // A at (1.5, 8) and C at (0, 12.5) are far apart in x and z, so the platforms are the one thing
  // that overlaps. Colour and x are spelled out only to get to the last parameter.
  Write(0, OnePlatform(Cyl("A", 1.5, 0), "#3a5ba0", 0, second));
  lc::Stillness s = lc::CheckStill(0, Folder());
  EXPECT_FALSE(s.stable);
  EXPECT_EQ(s.problem, "platforms L/Group0/Platform and L/Group1/Platform cut into each other");
}

TEST_F(LayoutCheckTest, SavesWinningTapsThatReplay) {
  Write(7, OnePlatform(Cyl("A", 1.5, 0) + Cyl("B", -1.5, 0)));
  // The tap has two numbers where [seconds, x, y] is needed, so the stored solution can't be read.
  // CheckLayout reports that in `stored` instead of throwing.
  std::ofstream(dir / "Levels" / "Level_7.solution.json") << "{\"layout\": 7, \"seed\": 1, \"taps\": [[0.1, 270]]}";
  lc::Options o = Folder();
  std::string bad = lc::CheckLayout(7, o).stored;
  EXPECT_EQ(bad.rfind("bad (" + (dir / "Levels" / "Level_7.solution.json").string() + ": field 'taps' item 0", 0), 0u) << bad;
  // From here on a win replaces the bad file with the taps that won.
  o.saveSolutions = true;
  lc::LayoutResult r = lc::CheckLayout(7, o);
  // Fatal, since the comparison below takes the last attempt as the winning one.
  ASSERT_GT(r.wonIn, 0);
  EXPECT_EQ(r.stored, "saved");
  std::optional<lc::Solution> s = lc::LoadSolution(7, o.assetDirs);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->taps.size(), r.attempts.back().taps.taps.size());
  EXPECT_TRUE(lc::Replay(*s, o.assetDirs));
  // Without its shots nothing falls.
  s->taps.resize(1);
  // The taps were cut in memory and the file still holds them all, which is why the check below
  // finds a winning solution.
  EXPECT_FALSE(lc::Replay(*s, o.assetDirs));
  // Saving is still switched on, yet the answer is "ok" and not "saved": a stored solution that
  // already wins is reported as such.
  EXPECT_EQ(lc::CheckLayout(7, o).stored, "ok");
}

TEST(SolutionFile, BadFilesAreNamedWithTheField) {
  const char* where = "Level_3.solution.json";
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"([])", "expected an object"},
      {R"({"seed": 1, "taps": []})", "field 'layout'"},
      {R"({"layout": 3, "seed": -1, "taps": []})", "field 'seed'"},
      {R"({"layout": 3, "seed": 1, "taps": {}})", "field 'taps': expected a list"},
      {R"({"layout": 3, "seed": 1, "taps": [[0.5, 270]]})", "item 0: expected [seconds, x, y]"},
      {R"({"layout": 3, "seed": 1, "taps": [[-1, 270, 600]]})", "item 0: time out of range"},
      {R"({"layout": 3, "seed": 1, "taps": [[1, 270, 600], [1.01, 270, 600]]})", "item 1: taps must follow"},
      {R"({"layout": 3, "seed": 1, "taps": [[1, 9999, 600]]})", "item 0: position off the screen"},
  };
  // `where` is just the name used in messages; no file is opened. Reaching ADD_FAILURE means the
  // input was accepted, and an exception not derived from std::runtime_error fails the test too.
  for (const Case& c : cases) {
    try {
      lc::Solution::FromJson(nlohmann::json::parse(c.json), where);
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const std::runtime_error& e) {
      std::string m = e.what();
      EXPECT_EQ(m.rfind(where, 0), 0u) << m;
      EXPECT_NE(m.find(c.error), std::string::npos) << c.json << " -> " << m;
    }
  }
  lc::Solution s = lc::Solution::FromJson(nlohmann::json::parse(R"({"layout": 3, "seed": 9, "taps": [[0.5, 270, 480], [1.25, 270, 595.2]]})"), where);
  ASSERT_EQ(s.taps.size(), 2u);
  // Times are stored as frames at 60 a second: 1.25 * 60 = 75. Writing the solution out and
  // reading it back must give the same frame, or a replay would tap at another moment.
  EXPECT_EQ(s.taps[1].frame, 75);
  EXPECT_EQ(lc::Solution::FromJson(nlohmann::json::parse(s.ToText()), where).taps[1].frame, 75);
}

// Found unreachable, a layout fails even when the bot happens to win it.
TEST_F(LayoutCheckTest, APlaceOutOfReachFailsAWonLayout) {
  Write(0, OnePlatform(Cyl("A", 0, 1.7) + Cyl("B", 0, -1.7), "#3a5ba0", 1.3));
  std::ostringstream out;
  EXPECT_EQ(lc::Run(Folder(), out), 1);
  const std::string text = out.str();
  EXPECT_NE(text.find("stable  OUT OF REACH (the middle of L/Group0/Platform"), std::string::npos) << text;
  EXPECT_NE(text.find("won in 1/1"), std::string::npos) << text;
  EXPECT_NE(text.find("FAILED: 0\n"), std::string::npos) << text;
}

TEST_F(LayoutCheckTest, CylindersTooCloseCutIntoEachOther) {
  // Two radii of 0.25 make 0.5. At 0.35 the cylinders overlap by 0.15; at 0.5 they just touch,
  // which is allowed.
  struct Case {
    double apart;
    bool cut;
  } cases[] = {{0.35, true}, {0.5, false}};
  for (const Case& c : cases) {
    Write(0, OnePlatform(Cyl("A", -1.0, 0) + Cyl("B", -1.0 + c.apart, 0)));
    gf::Resources::ClearCache();
    lc::Stillness s = lc::CheckStill(0, Folder());
    if (c.cut) {
      EXPECT_EQ(s.problem, "L/Group0/Platform/B cuts into L/Group0/Platform/A") << c.apart;
    } else {
      EXPECT_TRUE(s.stable) << c.apart << ": " << s.problem;
    }
  }
}

// Workers report what one process reports, line for line, near-copies and failures included.
TEST_F(LayoutCheckTest, WorkersReportWhatOneProcessReports) {
  // The five cover different outcomes: 0 is the original, 1 its near-copy, 2 has a cylinder that
  // falls, 3 is an arrangement of its own and 4 is not valid JSON.
  Write(0, OnePlatform(Cyl("A", 1.5, 0) + Cyl("B", -1.5, 0)));
  Write(1, OnePlatform(Cyl("A", 0, 1.5) + Cyl("B", 0, -1.5), "#2f8f83"));
  Write(2, OnePlatform(Cyl("A", 1.5, 0) + Cyl("B", 2.1, 0.5)));
  Write(3, OnePlatform(Cyl("A", 1.2, 0) + Cyl("B", -1.2, 0.3) + Cyl("C", 0, 1.4)));
  Write(4, "{broken");
  lc::Options o = Folder();
  o.curve = true;
  o.verbose = true;
  o.report = (dir / "one.json").string();
  std::ostringstream one, many;
  const int codeOne = lc::Run(o, one);
  o.jobs = 3;
  o.report = (dir / "many.json").string();
  EXPECT_EQ(lc::Run(o, many), codeOne);
  // Exact equality means that the order of the lines can't depend on which worker finishes first,
  // and that the text can't mention the report path, which differs between the two runs.
  EXPECT_EQ(many.str(), one.str());
  EXPECT_NE(one.str().find("NEAR-COPY of layout 0"), std::string::npos) << one.str();
  // A file that can't be parsed becomes a line of the report and doesn't end the run.
  EXPECT_NE(one.str().find("layout   4  LOAD ERROR"), std::string::npos) << one.str();
  std::ifstream a(dir / "one.json"), b(dir / "many.json");
  // Comparing parsed values leaves spacing and key order out of it.
  EXPECT_EQ(nlohmann::json::parse(a), nlohmann::json::parse(b));
}

// A slot in a wall before the platform lets the first cannon's ball through but not the
// bigger ball of cannon 4 (its template's radius and its own size perk).
TEST_F(LayoutCheckTest, ALayoutUnwinnableForOneCannonFails) {
  // Each wall is 2 wide and centred 1.3 from the middle, so the inner edges are at ±0.3 and the
  // slot is 0.6 wide.
  const std::string walls = R"(,
    {"name": "WallL", "tag": "Obstacle", "position": [-1.3, 1.5, 4], "components": [{"type": "BoxCollider", "size": [2, 8, 0.3]}]},
    {"name": "WallR", "tag": "Obstacle", "position": [1.3, 1.5, 4], "components": [{"type": "BoxCollider", "size": [2, 8, 0.3]}]})";
  Write(0, OnePlatform(Cyl("A", 1.5, 0) + Cyl("B", -1.5, 0), "#3a5ba0", 0, walls));
  lc::Options o = Folder();
  o.states = {lc::State{}};
  std::ostringstream first;
  // The control: with the default state alone the layout passes, so the failure below comes from
  // the added cannon.
  EXPECT_EQ(lc::Run(o, first), 0) << first.str();
  lc::State big;
  big.cannon = 4;
  o.states.push_back(big);
  std::ostringstream both;
  EXPECT_EQ(lc::Run(o, both), 1) << both.str();
  EXPECT_NE(both.str().find("layout   0  stable  won in 1/1"), std::string::npos) << both.str();
  // The first state is reported on the layout's own line and the further one on an indented line
  // below it. One state that isn't won fails the layout, even though the first was won.
  EXPECT_NE(both.str().find("\n    with cannon 4: NOT WON in 1"), std::string::npos) << both.str();
  EXPECT_NE(both.str().find("FAILED: 0\n"), std::string::npos) << both.str();
  // Cannon 10 fires from a barrel 0.3 to either side, turn about: neither lines up with the
  // slot, so the bot holds its fire rather than shooting into the wall.
  lc::State sides;
  sides.cannon = 10;
  o.states = {sides};
  std::ostringstream barrels;
  EXPECT_EQ(lc::Run(o, barrels), 1) << barrels.str();
  // The slot's edges are at ±0.3 as well, so a ball from either barrel would be centred on an
  // edge. With a single state the result is on the main line again.
  EXPECT_NE(barrels.str().find("NOT WON in 1  shots   0  hits 0"), std::string::npos) << barrels.str();
}

// The bot sizes what the cannon fires by its template: the root's solid sphere, scaled, and the
// magnet's catch volume below it.
TEST_F(LayoutCheckTest, TheBotSizesProjectilesByTheirTemplates) {
  fs::create_directories(dir / "Prefabs" / "Projectiles");
  std::ofstream(dir / "Prefabs" / "Projectiles" / "Ball_T.json") << R"({"name": "T", "scale": [2, 1, 1], "components": [
      {"type": "SphereCollider", "radius": 0.1}],
    "children": [{"name": "Field", "scale": [1.5, 1.5, 1.5], "components": [{"type": "SphereCollider", "radius": 1, "isTrigger": true}]}]})";
  std::ofstream(dir / "Prefabs" / "Projectiles" / "Ball_None.json") << R"({"name": "N", "components": [{"type": "BoxCollider"}]})";
  // The test's folder comes first and the built-in assets second, so that both the templates
  // written here and the game's own are found.
  gf::Resources::SetSearchPaths({dir, gf::Paths::BuiltInAssets()});
  // For Ball_T the root's largest scale counts: 0.1 * 2 = 0.2 for the ball, and 1 * 1.5 * 2 = 3
  // for the trigger sphere of its child. A reach of 0 means the template has no catch volume.
  struct Case {
    const char* path;
    float ball, reach;
  } cases[] = {{"Prefabs/Projectiles/Ball_T", 0.2f, 3.f},
               {"Prefabs/Projectiles/Ball_Magnet", 0.22f, 2.6f},
               {"Prefabs/Projectiles/Ball_Cannon4", 0.26f, 0.f},
               {"Prefabs/Projectiles/Ball_BallSize", 0.34f, 0.f}};
  for (const Case& c : cases) {
    Bot::ProjectileSize s = Bot::Projectile(c.path);
    EXPECT_FLOAT_EQ(s.ball, c.ball) << c.path;
    EXPECT_FLOAT_EQ(s.reach, c.reach) << c.path;
  }
  // A template whose root has a box and no sphere is an error, just like a missing one; neither
  // yields a size of 0.
  EXPECT_THROW(Bot::Projectile("Prefabs/Projectiles/Ball_None"), gf::LoadError);
  EXPECT_THROW(Bot::Projectile("Prefabs/Projectiles/Ball_Missing"), gf::LoadError);
  // The search paths outlive the test and TearDown doesn't reset them, so they are put back here.
  gf::Resources::SetSearchPaths({gf::Paths::BuiltInAssets()});
}

// A carried state is what the level starts with: the cannon, the perks, the booster, the lives.
TEST_F(LayoutCheckTest, ALayoutStartsInTheStateItIsCheckedIn) {
  lc::State s;
  s.cannon = 4;
  s.perks = {2, 5};
  s.booster = BoosterType::Bomb;
  s.lives = 2;
  auto app = lc::StartLayout(0, 1, {}, dir / "data", s);
  app->RunFrames(2);
  ASSERT_NE(Cannon::instance.Get(), nullptr);
  EXPECT_EQ(Cannon::instance->CurCannon, 4);
  EXPECT_FLOAT_EQ(UiManager::GetCurTempPerkBonus(static_cast<int>(Perk::size)), 1.5f);
  EXPECT_FLOAT_EQ(UiManager::GetCurTempPerkBonus(static_cast<int>(Perk::ballSpeed)), 1.5f);
  // The gems perk was not carried, so its factor stays at the neutral 1.
  EXPECT_FLOAT_EQ(UiManager::GetCurTempPerkBonus(static_cast<int>(Perk::gems)), 1.f);
  ASSERT_NE(Boosters::Instance.Get(), nullptr);
  EXPECT_TRUE(Boosters::Instance->IsRunning(BoosterType::Bomb));
  EXPECT_EQ(Health::Value, 2);
  EXPECT_EQ(s.Name(), "cannon 4, perks size+ballSpeed, booster Bomb, 2 lives");
  EXPECT_EQ(lc::State::FromJson(s.ToJson(), "here"), s);
  // The first app must be gone before the second starts. Assigning alone would build the new one
  // while the old one still exists, and both use the same static state, such as Cannon::instance
  // and Health::Value.
  app.reset();
  // A fresh state leaves the fresh install as it is.
  app = lc::StartLayout(0, 1, {}, dir / "data2");
  // The second app has a data folder of its own, so nothing the first one stored can reach it.
  app->RunFrames(2);
  EXPECT_EQ(Cannon::instance->CurCannon, 0);
  EXPECT_FLOAT_EQ(UiManager::GetCurTempPerkBonus(static_cast<int>(Perk::size)), 1.f);
  EXPECT_FALSE(Boosters::Instance->IsRunning(BoosterType::Bomb));
  EXPECT_EQ(Health::Value, 1);
}

// A worker killed mid-check fails the layout it had; another worker checks the rest.
TEST_F(LayoutCheckTest, AWorkerThatDiesFailsOnlyItsLayout) {
  for (int i = 0; i < 4; ++i) Write(i, OnePlatform(Cyl("A", 1.5, 0) + Cyl("B", -1.5, 0), i % 2 ? "#2f8f83" : "#3a5ba0", i * 0.5));
  lc::Options o = Folder();
  o.jobs = 2;
  // The workers are this thread's children: the first one seen is killed.
  const std::string children = "/proc/" + std::to_string(::getpid()) + "/task/" + std::to_string(::getpid()) + "/children";
  std::atomic<bool> stop{false};
  std::atomic<int> killed{0};
  // The killer allocates nothing: a thread inside the allocator while the checker forks would
  // leave the child waiting for ever on a lock it inherited (seen with AddressSanitizer).
  std::thread killer([&] {
    char buf[32];
    while (!stop && killed == 0) {
      int fd = ::open(children.c_str(), O_RDONLY);
      // One byte is kept free for the terminating zero. The file lists ids separated by spaces and
      // atoi stops at the first space, so the first child is taken. A failed open or an empty list
      // gives 0.
      ssize_t n = fd >= 0 ? ::read(fd, buf, sizeof buf - 1) : -1;
      if (fd >= 0) ::close(fd);
      int pid = n > 0 ? std::atoi((buf[n] = 0, buf)) : 0;
      // The pid > 0 test matters: kill with 0 would signal the test's own process group. `killed`
      // is set only after a successful kill and ends the loop, so no more than one worker dies.
      if (pid > 0 && ::kill(pid, SIGKILL) == 0) killed = pid;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  std::ostringstream out;
  // Run has to be called on the main thread, whose thread id equals the process id, because the
  // path above looks up the children of that thread.
  const int code = lc::Run(o, out);
  // Ends the killer if it never saw a worker; without this the join would wait for ever.
  stop = true;
  killer.join();
  ASSERT_NE(killed.load(), 0) << "no worker was seen";
  EXPECT_EQ(code, 1);
  const std::string text = out.str();
  size_t lost = 0, won = 0;
  // Counts matches by starting the next search one character after the last hit.
  for (size_t at = 0; (at = text.find("the worker checking it ended (signal 9)", at)) != std::string::npos; ++at) ++lost;
  for (size_t at = 0; (at = text.find("won in 1/1", at)) != std::string::npos; ++at) ++won;
  EXPECT_EQ(lost, 1u) << text;
  EXPECT_EQ(won, 3u) << text;
  // Which layout is lost depends on timing, so its number isn't checked.
  EXPECT_NE(text.find("FAILED: "), std::string::npos) << text;
}

// Every built-in layout is won, so none has a cylinder the editor's reach rule calls out of
// reach (all 295 passed it when it was written).
TEST_F(LayoutCheckTest, NoBuiltInCylinderIsOutOfReach) {
  std::vector<int> some;
  for (int i = 2; i < UiManager::LEVELS_COUNT; i += 7) some.push_back(i);
  for (int i : Sample(some)) {
    auto app = lc::StartLayout(i, 1, {}, dir / ("data" + std::to_string(i)));
    app->RunFrames(2);
    std::string far;
    // CylindersOutOfReach takes no layout and looks at the level that is running, so `app` has to
    // stay alive through this loop.
    for (gf::GameObject* g : lc::CylindersOutOfReach()) far += " " + g->Path();
    EXPECT_EQ(far, "") << "layout " << i;
  }
}
