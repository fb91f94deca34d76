// The game as a player or a maker starts it: the command line, scripts, exit codes, a kill.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/Log.h"
#include "platform/store/PrefsStore.h"

namespace fs = std::filesystem;

namespace {

// The game started with `args` (after the program's name), its standard error on a pipe of
// which the caller reads `err`; the pid to kill or wait for.
struct Child {
  // Is -1 when the pipe or the fork failed. Callers assert that it is above 0 before they use it,
  // because kill with a pid of -1 signals every process the user is allowed to reach.
  pid_t pid;
  // The read end of the pipe. The caller owns it and closes it; a read returns 0 once the child
  // has gone and the output it left has been consumed.
  int err;
};
// Runs the binary directly, with no shell in between, so the pid returned is the game itself and a
// SIGKILL sent to it strikes the game at once. CliTest::Run cannot serve for that: it goes through
// a shell and returns when the game has ended. Nothing is added to the arguments here, so callers
// pass --headless and --data-dir themselves.
Child Spawn(const std::vector<std::string>& args) {
  int out[2];
  if (::pipe(out) != 0) return {-1, -1};
  // execv needs a null-terminated array of mutable pointers. They point into args, which outlives
  // the call, and the array is built before the fork so that the child makes nothing but system
  // calls before it becomes the game.
  std::vector<char*> argv{const_cast<char*>(GF_GLASSFALL_BIN)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  // The child puts the pipe in the place of its standard error and turns into the game. If execv
  // returns, it has failed: _exit then leaves without running the test program's exit handlers or
  // flushing its buffers a second time, and 127 is the code a shell uses for a command it cannot
  // find.
  if (pid == 0) {
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::execv(GF_GLASSFALL_BIN, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // The parent has closed its own write end by now. Had it kept one open, a read would go on
  // waiting after the child's death instead of reporting the end of the output.
  return {pid, out[0]};
}

struct Result {
  // Stays -1 when no normal exit was reported.
  int code = -1;
  std::string output;  // stdout and stderr
};

// Gives a test an empty folder of its own and the helpers that play the game in it. Write puts
// input files there, Run starts the game and waits for its end, and Json reads back what the game
// dumped. Unless a test names another folder, the game's data lies in the subfolder "data", so
// successive runs within one test share their saves until the test removes that subfolder.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run side by side apart. Remains of an
    // earlier process that had the same id are removed before the folder is made.
    dir = fs::temp_directory_path() / ("gf-cli-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Makes the parent folders first, so a name such as maker/Levels/Level_0.json works in an empty
  // folder. The stream is a temporary that is flushed and closed at the end of its statement, so
  // the file is whole when the path is returned. A file already there is overwritten.
  std::string Write(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    return p.string();
  }

  // `env` goes before the command: "LANGUAGE=ru".
  Result Run(std::vector<std::string> args, const std::string& env = "") {
    // The environment text stays unquoted so that the shell reads it as assignments for this one
    // command. The empty default leaves a leading space, which the shell ignores.
    std::string cmd = env + " " + std::string(GF_GLASSFALL_BIN) + " --headless";
    // The default data folder is added just when the caller names none, because the game refuses
    // --data-dir given twice.
    if (std::find(args.begin(), args.end(), "--data-dir") == args.end()) cmd += " --data-dir " + (dir / "data").string();
    // Single quotes carry spaces, dollar signs and an empty argument through the shell unchanged.
    // An argument that held a single quote itself would end the quoting early, so tests must not
    // pass one.
    for (auto& a : args) cmd += " '" + a + "'";
    cmd += " 2>&1";
    Result r;
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    // The output is read to its end before pclose waits for the exit. In the other order a game
    // with much to say would fill the pipe, block on its next write and never finish.
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int status = ::pclose(p);
    // A crash cannot pass for one of the codes 0 to 4 that the tests expect. If the shell replaced
    // itself with the game, the signal shows here as -1; if the shell stayed, it exits with 128
    // plus the signal's number, such as 139 for a segmentation fault.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

  // Parsing throws on a missing or malformed file, and the test framework reports that as a
  // failure, so a dump that was not written does not go unnoticed. A file left by an earlier run
  // of the same test is read as it stands, however.
  nlohmann::json Json(const std::string& name) {
    std::ifstream f(dir / name);
    return nlohmann::json::parse(f);
  }

  fs::path dir;
};

// Every bad option, script and layout a player or a maker can hand the game: the exit code
// and where the message says the fault is. Nothing may crash, hang or pass as success.
TEST_F(CliTest, HostileInputIsRefusedSayingWhatAndWhere) {
  struct Case {
    std::vector<std::string> args;  // "@s" is a script holding `script`; "@l" runs `layout` as Level_0
    std::string script;
    std::string layout;  // the children of Level_0
    // In these rows 2 stands for a command line, script, state or recording that is refused, 1 for
    // a level that cannot be loaded or an output that cannot be written, and 0 for a layout that
    // plays.
    int code;
    // Each fragment must occur somewhere in the output, in no set order. An empty list leaves the
    // exit code as the one check.
    std::vector<std::string> says;
  };
  const std::string usage = "usage: glassfall";
  // Wraps the fields in a layout of one node named Spin, from which the path Level_0/Spin in the
  // expected messages follows. A comma is already written before the fields, so at least one has
  // to be given.
  auto obstacle = [](const std::string& fields) {
    return R"([{"name":"Spin","components":[{"type":"Obstacle",)" + fields + "}]}]";
  };
  // Many numbers sit just past a limit. 18446744073709551616 is 2 to the 64th, 2147483648 is 2 to
  // the 31st, and 4294967296 is 2 to the 32nd, which cut to 32 bits would read as scene 0. 1e39 is
  // a fine double but more than a float can hold (about 3.4e38), and 1e-40 is below the smallest
  // normal float. 1e400 does not fit even a double, so the JSON parser refuses it before a field
  // is looked at, which is why its message names a line and no node.
  const std::vector<Case> cases = {
      // Options.
      {{"--bogus"}, "", "", 2, {"unknown option --bogus", usage}},
      {{"--seconds", "soon"}, "", "", 2, {"--seconds needs", usage}},
      {{"--seconds", "nan"}, "", "", 2, {"--seconds needs a finite number"}},
      {{"--seconds", "inf"}, "", "", 2, {"--seconds needs a finite number"}},
      {{"--seconds", "1", "--seconds", "2"}, "", "", 2, {"option --seconds given twice"}},
      {{"--seed"}, "", "", 2, {"option --seed needs a value", usage}},
      {{"--seed", "-1"}, "", "", 2, {"--seed needs a whole number", "got -1"}},
      {{"--seed", "18446744073709551616"}, "", "", 2, {"--seed needs a whole number"}},
      {{"--levels", "3"}, "", "", 2, {"--levels, --attempts, --report and --bot-ads go with --autoplay"}},
      {{"--autoplay", "--attempts", "0"}, "", "", 2, {"--attempts needs a whole number from 1 to 1000000, got 0"}},
      {{"--data-dir", ""}, "", "", 2, {"option --data-dir needs a value, got an empty one"}},
      {{"--data-dir", "/tmp", "--data-dir", "/tmp"}, "", "", 2, {"option --data-dir given twice"}},
      {{"--script", "@s", "--script", "@s"}, "wait-frames 1\n", "", 2, {"option --script given twice"}},
      // The layout checker's options, and the states it plays in.
      {{"--check-layouts", "-j", "0"}, "", "", 2, {"-j needs a whole number from 1 to 1024, got 0", usage}},
      {{"--check-layouts", "--level", "GF1.ePnHi4LhQyuXcedf0CiIjgnhrIsoSHyUagGrrh49"}, "", "", 2, {"put the level in one instead of --level"}},
      {{"--check-layouts", "-j", "2", "-j", "3"}, "", "", 2, {"option -j given twice"}},
      {{"--check-layouts", "-j2", "-j", "3"}, "", "", 2, {"option -j given twice"}},
      {{"--check-layouts", "-jmany"}, "", "", 2, {"-j needs a whole number from 1 to 1024, got many"}},
      {{"--check-layouts", "--cannon", "17"}, "", "", 2, {"--cannon needs a whole number from 0 to 16, got 17"}},
      {{"--check-layouts", "--perks", "size,speed"}, "", "", 2, {"--perks: 'speed' is not a temporary perk"}},
      {{"--check-layouts", "--perks", "size,size"}, "", "", 2, {"--perks: perk size given twice"}},
      {{"--check-layouts", "--booster", "Rocket"}, "", "", 2, {"--booster: 'Rocket' is not a booster"}},
      {{"--check-layouts", "--lives", "4"}, "", "", 2, {"--lives needs a whole number from 1 to 3, got 4"}},
      {{"--check-layouts", "--state", "@s", "--cannon", "3"}, "{}", "", 2, {"--state gives the whole state"}},
      {{"--check-layouts", "--state", "@s"}, R"([{"cannon": 3}, {"lives": 9}])", "", 2, {"s.txt: item 1: field 'lives': expected 1, 2 or 3"}},
      {{"--check-layouts", "--state", "@s"}, R"({"perks": ["size"], "speed": 2})", "", 2, {"s.txt: unknown field 'speed'"}},
      {{"--check-layouts", "--state", "@s"}, "[", "", 2, {"s.txt: not JSON"}},
      {{"--check-layouts", "--save-solutions", "--cannon", "2"}, "", "", 2, {"--save-solutions keeps taps won from a fresh install"}},
      {{"--cannon", "3"}, "", "", 2, {"--cannon", "go with --check-layouts"}},
      {{"--check-layouts", "--sample-states", "--fresh-only"}, "", "", 2, {"--sample-states and --fresh-only do not go together"}},
      {{"--check-layouts", "--fresh-only", "--perks", "size"}, "", "", 2, {"--fresh-only checks the fresh state alone"}},
      {{"--fresh-only"}, "", "", 2, {"--fresh-only go with --check-layouts"}},
      {{"--script", "@dir"}, "", "", 2, {"cannot read script"}},
      {{"--script", "@missing"}, "", "", 2, {"cannot read script"}},
      // Scripts: file and line.
      {{"--script", "@s"}, "wait-frames 2\n# fine\nfly-away 3\n", "", 2, {"s.txt:3: unknown command 'fly-away'"}},
      {{"--script", "@s"}, "set-pref CurLevel int many\n", "", 2, {"s.txt:1: set-pref int needs a 32-bit integer"}},
      {{"--script", "@s"}, "set-pref CurLevel int 2147483648\n", "", 2, {"s.txt:1: set-pref int"}},
      {{"--script", "@s"}, "\nset-pref Speed float 1e39\n", "", 2, {"s.txt:2: set-pref float needs a finite"}},
      {{"--script", "@s"}, "set-pref Speed float nan\n", "", 2, {"s.txt:1: set-pref float"}},
      {{"--script", "@s"}, "tap 1e39 10\n", "", 2, {"s.txt:1: tap needs X Y"}},
      {{"--script", "@s"}, "tap 1e-40 10\n", "", 2, {"s.txt:1: tap needs X Y"}},
      {{"--script", "@s"}, "hold 1e39 10 1\n", "", 2, {"s.txt:1: hold needs X Y"}},
      {{"--script", "@s"}, "hold 10 10 1e39\n", "", 2, {"s.txt:1: hold needs seconds"}},
      {{"--script", "@s"}, "drag 10 10 nan 20 1\n", "", 2, {"s.txt:1: drag needs X1 Y1 X2 Y2"}},
      {{"--edit", "@missing"}, "", "", 1, {"nothing.txt"}},
      {{"--edit", "@s"}, "not a level", "", 1, {"s.txt"}},
      {{"--edit", "--level", "GF1.x"}, "", "", 2, {"--level: level code"}},
      {{"--edit", "--replay", "@s"}, "", "", 2, {"--edit opens the editor: not with --level or --replay"}},
      {{"--script", "@s"}, "drag 10 10 20 20 -1\n", "", 2, {"s.txt:1: drag needs seconds"}},
      {{"--script", "@s"}, "drag 10 10 20 20\n", "", 2, {"s.txt:1: wrong number of arguments for 'drag'"}},
      {{"--script", "@s"}, "wait-frames 9223372036854775807\n", "", 2, {"s.txt:1: wait-frames needs a whole number"}},
      {{"--script", "@s"}, "wait-frames 99999999999999999999\n", "", 2, {"s.txt:1: wait-frames"}},
      {{"--script", "@s"}, "wait-seconds 1e300\n", "", 2, {"s.txt:1: wait-seconds needs seconds"}},
      {{"--script", "@s"}, "load-scene 4294967296\n", "", 2, {"s.txt:1: load-scene needs a scene name or a build index"}},
      {{"--script", "@s"}, "load-scene -1\n", "", 2, {"s.txt:1: load-scene"}},
      {{"--script", "@s"}, "load-scene 77\n", "", 2, {"s.txt:1: load-scene: no scene with build index 77"}},
      {{"--script", "@s"}, "quit 256\n", "", 2, {"s.txt:1: quit takes an exit code from 0 to 255"}},
      {{"--script", "@s"}, "quit -1\n", "", 2, {"s.txt:1: quit"}},
      {{"--script", "@s"}, "wait-frames 1\ndump-state /dev/full\n", "", 1, {"s.txt:2: dump-state: cannot write /dev/full"}},
      {{"--script", "@s"}, "dump-prefs /nonexistent/dir/p.json\n", "", 1, {"s.txt:1: dump-prefs: cannot write"}},
      // Recordings.
      {{"--replay", "@s"}, "glassfall-record 1\nseed 5\n3 down 1e39 4\nend 9\n", "", 2, {"s.txt:3: expected X Y"}},
      {{"--replay", "@s"}, "glassfall-record 1\nseed -1\nend 9\n", "", 2, {"s.txt:2: seed needs a whole number"}},
      {{"--replay", "@s"}, "glassfall-record 1\nseed 5\n9 down 1 1\n4 up 1 1\nend 10\n", "", 2, {"s.txt:4: frames must increase"}},
      {{"--replay", "@s"}, "tap 1 2\n", "", 2, {"s.txt:1: not a recording"}},
      {{"--replay", "@s", "--autoplay"}, "", "", 2, {"--replay plays a recording alone"}},
      // Layouts: file, node, component and field.
      {{"@l"}, "", obstacle(R"("RotationSpeed":"fast")"), 1,
       {"Level_0.json: node 'Level_0/Spin': component 'Obstacle': field 'RotationSpeed'"}},
      {{"@l"}, "", obstacle(R"("RotationSpeed":1e308)"), 1,
       {"Level_0.json: node 'Level_0/Spin': component 'Obstacle': field 'RotationSpeed': expected a finite number"}},
      {{"@l"}, "", obstacle(R"("RotationSpeed":1e30)"), 1, {"field 'RotationSpeed': expected a number from -100000 to 100000"}},
      {{"@l"}, "", obstacle(R"("RotationSpeed":1e400)"), 1, {"Level_0.json:1: not valid JSON", "number overflow"}},
      {{"@l"}, "", R"([{"name":"C","tag":"Cylindr"}])", 1, {"Level_0.json: node 'Level_0/C': field 'tag': unknown tag \"Cylindr\""}},
      {{"@l"}, "", R"([{"name":"C","components":[{"type":"Cylinderr"}]}])", 1,
       {"node 'Level_0/C': component 'Cylinderr': unknown behaviour"}},
      {{"@l"}, "", R"([{"name":12}])", 1, {"Level_0.json: node 'Level_0': field 'name': expected a string, got 12"}},
      {{"@l"}, "", R"([{"name":"P","position":[0,-1e308,0]}])", 1, {"node 'Level_0/P': field 'position': expected a finite"}},
      {{"@l"}, "", R"([{"name":"P","rotation":[1e308,0,0]}])", 1, {"node 'Level_0/P': field 'rotation'"}},
      {{"@l"}, "", R"([{"name":"P","scale":[1,1e308,1]}])", 1, {"node 'Level_0/P': field 'scale'"}},
      {{"@l"}, "", R"([{"name":"B","components":[{"type":"SphereCollider","radius":0}]}])", 1,
       {"node 'Level_0/B': component 'SphereCollider': field 'radius': expected a number from 0.0001 to 10000, got 0"}},
      {{"@l"}, "", R"([{"name":"B","components":[{"type":"CylinderCollider","radius":-1}]}])", 1,
       {"component 'CylinderCollider': field 'radius'", "got -1"}},
      {{"@l"}, "", R"([{"name":"B","components":[{"type":"Rigidbody","mass":0}]}])", 1,
       {"node 'Level_0/B': component 'Rigidbody': field 'mass': expected a number from 1e-06"}},
      {{"@l"}, "", R"([{"name":"B","components":[{"type":"Rigidbody","mass":-5}]}])", 1, {"field 'mass'", "got -5"}},
      {{"@l"}, "", R"([{"name":"S","template":"Levels/Level_0"}])", 1, {"template 'Levels/Level_0' instantiates itself"}},
      // Found by the layout fuzzer: the physics world refused it only at the first step, nameless.
      {{"@l"}, "", R"([{"name":"B","components":[{"type":"Rigidbody","angularDrag":5.2}]}])", 1,
       {"node 'Level_0/B': component 'Rigidbody': field 'angularDrag': expected a number from 0 to 1"}},
      {{"@l"}, "", R"([{"name":"B","components":[{"type":"BoxCollider","size":[1,0,1]}]}])", 1,
       {"node 'Level_0/B': component 'BoxCollider': field 'size': expected sizes from 0.0001 to 10000"}},
      // A collider scaled to 0 has no shape until it grows (as an animation may scale it): it plays.
      {{"@l"}, "", R"([{"name":"B","scale":[1,0,1],"components":[{"type":"BoxCollider"}]}])", 0, {}},
  };
  for (const Case& c : cases) {
    // Saves left by one row must not change the next. The assets folder is kept, but the one file
    // a row puts there is overwritten by the next row that needs it.
    fs::remove_all(dir / "data");
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
      // A marker is replaced where it stands, so a row may put it behind --script, --state,
      // --replay or --edit. "@s" used twice writes the same text to the same file and yields the
      // same path, which the row about a repeated --script relies on.
      if (a == "@s") args.push_back(Write("s.txt", c.script));
      else if (a == "@dir") args.push_back(dir.string());
      else if (a == "@missing") args.push_back((dir / "nothing.txt").string());
      else if (a == "@l") {
        // The row supplies the children and the root is fixed here, which gives the expected paths
        // their Level_0/ start. --seconds 1 bounds a run whose layout loads, as the last row's
        // does; without it there would be nothing to end the game.
        Write("assets/Levels/Level_0.json", R"({"name":"Level_0","children":)" + c.layout + "}");
        for (const std::string& b : {std::string("--assets"), (dir / "assets").string(), std::string("--seconds"), std::string("1")})
          args.push_back(b);
      } else {
        args.push_back(a);
      }
    }
    std::string what = c.args[0] + " " + c.script + c.layout;
    Result r = Run(args);
    // EXPECT rather than ASSERT: a failing row is reported with its input and the rows after it
    // still run.
    EXPECT_EQ(r.code, c.code) << what << "\n" << r.output;
    for (const std::string& m : c.says) EXPECT_NE(r.output.find(m), std::string::npos) << what << "\n" << r.output;
  }
}

// What the game reads beside its options (saves, stores, remote configuration, assets, files in
// the data folder) and every output it writes: each row the exit code, what the output says,
// and what must hold afterwards. Nothing may hang, grow without bound, write outside the data
// folder or pass a lost output as success.
TEST_F(CliTest, HostileFilesBudgetsAndOutputs) {
  struct Case {
    std::vector<std::string> args;  // "@s" a script of `text`; "@l" `text` as Level_0's children; "@a" --assets
                                    // DIR/assets; "@d" the data folder; "@f:NAME" DIR/NAME
    std::string text;
    int code;
    std::vector<std::string> says;
    std::function<void()> setup = {};  // files, links and locks it needs, after the data folder is emptied
    std::function<std::string(const std::string& output)> after = {};  // empty when what is left is right
  };
  const fs::path data = dir / "data";
  // Returns a setup function that saves n coins, with positions taken from pos and rotations that
  // turn nothing (w is 1). The JSON is assembled now and copied into the returned function, but
  // written when the row runs: the loop empties the data folder before each row, so a file written
  // here would be gone by then.
  auto coins = [&](int n, auto pos) {
    nlohmann::json p = nlohmann::json::array(), q = nlohmann::json::array();
    for (int i = 0; i < n; ++i) {
      auto [x, y, z] = pos(i);
      p.push_back({{"x", x}, {"y", y}, {"z", z}});
      q.push_back({{"x", 0.0}, {"y", 0.0}, {"z", 0.0}, {"w", 1.0}});
    }
    return [=, this] {
      fs::create_directories(data);
      std::ofstream(data / "CoinsData.json") << nlohmann::json{{"Position", p}, {"Rotation", q}}.dump();
    };
  };
  // The flag is set before the scene loads, and the 30 frames that follow give the machine time to
  // take in the planted coins and report on them.
  const std::string pusher = "set-pref DataIsSaved int 1\nload-scene CoinPusher\nwait-frames 30\n";
  // A file outside the data folder with known text. Rows plant a link to it under a name the game
  // writes to, and victimKept reads it afterwards: had the game written through the link, the text
  // would have changed.
  auto victim = [&] {
    std::ofstream(dir / "victim.txt") << "keep me";
  };
  // Returns an empty string when all is well and the finding otherwise, as the other `after`
  // checks do. The loop compares the result with an empty string, so the finding itself becomes
  // the failure message.
  auto victimKept = [&](const std::string&) -> std::string {
    std::ifstream f(dir / "victim.txt");
    std::string t((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return t == "keep me" ? "" : "the file outside the data folder was written: \"" + t + "\"";
  };
  // The target need not be the victim. One row links remote-config.json to /dev/zero, which has no
  // end, so a game that read until the end of the file would not stop by itself.
  auto linkInData = [&](const std::string& name, const fs::path& to) {
    return [=, this] {
      fs::create_directories(data);
      victim();
      fs::create_symlink(to, data / name);
    };
  };
  // Counts how often the line occurs. It separates a fault reported once from one repeated at each
  // shot or save: a second occurrence makes the check return "said 2 times, not once".
  auto once = [](const std::string& line) {
    return [line](const std::string& out) -> std::string {
      size_t n = 0;
      for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++n;
      return n == 1 ? "" : "\"" + line + "\" said " + std::to_string(n) + " times, not once";
    };
  };
  // Returns a setup function that creates prefs.db from SQL and closes it before the game opens
  // it. An ASSERT inside a lambda leaves just that lambda, so a failed setup is reported while its
  // row still runs. The row that swaps two indexes uses 8 - rootpage, which works because their
  // root pages add up to 8: page 3 becomes 5 and page 5 becomes 3.
  auto store = [&](const std::string& sql) {
    return [=, this] {
      fs::create_directories(data);
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open((data / "prefs.db").c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
      sqlite3_close(db);
    };
  };
  // A lock taken with flock belongs to the opened file, not to the user or the program, so the
  // game, which opens the lock file anew, finds it taken. The row's setup fills this in, and the
  // descriptor has to stay open for the whole run; -1 means that no lock is held.
  int held = -1;  // a lock another game holds
  // Takes the source tree's canvas file and cuts each "_boosters" list in it, at whatever depth,
  // to the given number of entries. The row then differs from the real file in that count alone.
  // The walk calls itself, which is why it is a std::function captured by reference.
  auto boostersWith = [&](size_t presets) {
    return [=, this] {
      std::ifstream f(fs::path(GF_SOURCE_ASSETS) / "Tools/BoostersCanvas.json");
      nlohmann::json j = nlohmann::json::parse(f);
      std::function<void(nlohmann::json&)> cut = [&](nlohmann::json& n) {
        if (n.is_object()) {
          if (n.contains("_boosters")) n["_boosters"].get_ref<nlohmann::json::array_t&>().resize(presets);
          for (auto& [k, v] : n.items()) cut(v);
        } else if (n.is_array()) {
          for (auto& v : n) cut(v);
        }
      };
      cut(j);
      Write("assets/Tools/BoostersCanvas.json", j.dump());
    };
  };
  // Three taps, 30 frames apart, give a broken ball template three chances to be reported. One
  // report in the output then shows that the first one ended the run.
  const std::string shots = "wait-frames 30\ntap 270 600\nwait-frames 30\ntap 270 600\nwait-frames 30\ntap 270 600\nwait-frames 30\n";
  // In the first row 2000 coins share one point: one stays and 1999 are dropped. The second row
  // stacks 3000 coins in layers of six by six, 0.35 apart, so none overlap and just the count is
  // too high; coin 40, for example, is the fifth along x in the second layer, at (0.4, 1.35,
  // -1.4). The grid of 64 by 64 by 64 is refused at _z, because the product stays 0 until the
  // third size is read and then jumps to 262144.
  const std::vector<Case> cases = {
      // Budgets: coins in a save, cube grids, particles, templates naming templates.
      {{"--script", "@s"}, pusher, 0, {"dropped 1999 coins", "loaded 1"},
       coins(2000, [](int) { return std::tuple{0.0, 1.0, 0.0}; })},
      {{"--script", "@s"}, pusher, 0, {"dropped 1000 coins beyond the machine's 2000"},
       coins(3000, [](int i) { return std::tuple{-1.0 + 0.35 * (i % 6), 1.0 + 0.35 * (i / 36), -1.4 + 0.35 * (i / 6 % 6)}; })},
      {{"@l"}, R"([{"name":"G","components":[{"type":"CreativeGenerator","_x":64,"_y":64,"_z":64}]}])", 1,
       {"node 'Level_0/G': component 'CreativeGenerator': field '_z': more than the limit of 4096 generated objects"}},
      {{"@l"}, R"([{"name":"P","components":[{"type":"ParticleSystem","rateOverTime":1e9}]}])", 1,
       {"component 'ParticleSystem': field 'rateOverTime': expected at most 100000 particles a second"}},
      {{"@l"}, R"([{"name":"P","components":[{"type":"ParticleSystem","maxParticles":100000000}]}])", 1,
       {"field 'maxParticles': expected a count from 0 to 10000, got 100000000"}},
      {{"@l"}, R"([{"name":"P","components":[{"type":"ParticleSystem","looping":true,"duration":0.0001,"bursts":[{"time":0,"count":2147483647}]}]}])", 1,
       {"field 'bursts': a burst needs a time from 0 to 1000000 and a count from 0 to 10000"}},
      {{"@l"}, R"([{"name":"Gate","components":[{"type":"Multiply","Ball":"Levels/Level_0"}]}])", 1,
       {"component 'Multiply': field 'Ball': template 'Levels/Level_0' leads back to 'Levels/Level_0'"}},
      {{"@l"}, R"([{"name":"M","components":[{"type":"CoinPusher","Coin":"Levels/Level_0"}]}])", 1,
       {"component 'CoinPusher': field 'Coin': template 'Levels/Level_0' leads back"}},
      {{"@l"}, R"([{"name":"Gate","components":[{"type":"Multiply","Ball":"Prefabs/NoSuchBall"}]}])", 1,
       {"field 'Ball': no template 'Prefabs/NoSuchBall'"}},
      // Files read: regular ones only, each within its limit.
      {{"--seconds", "3"}, "", 0, {"remote config", "remote-config.json: cannot read the file (not a regular file)"},
       linkInData("remote-config.json", "/dev/zero")},
      {{"--seconds", "3"}, "", 0, {"remote-config.json: cannot read the file (not a regular file)"},
       [&] {
         // The folder has to be made first, since the game has not run yet. Opening a named pipe
         // for reading normally waits for a writer, and none comes here, so a game that simply
         // opened the file would hang this row.
         fs::create_directories(data);
         ASSERT_EQ(::mkfifo((data / "remote-config.json").c_str(), 0644), 0);
       }},
      {{"--seconds", "3"}, "", 0, {"remote-config.json: cannot read the file (the file is 300000000 bytes, larger than the limit"},
       [&] {
         fs::create_directories(data);
         std::ofstream(data / "remote-config.json") << "{}";
         // The size has to agree with the number of bytes in the expected message.
         fs::resize_file(data / "remote-config.json", 300000000);  // sparse: costs no disk
       }},
      {{"--settings", "@f:fifo.ini", "--seconds", "0.1"}, "", 1, {"fifo.ini: cannot read the settings file (not a regular file)"},
       [&] { ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0644), 0); }},
      {{"--replay", "@s"}, "glassfall-record 1\nseed 5\n9223372036854775000 down 1 1\nend 9223372036854775807\n", 2,
       {"s.txt:3: frame numbers go from 0 to 1000000000"}},
      {{"--replay", "@s"}, "glassfall-record 1\nseed 5\n3 down 1 1\nend 9000000000000\n", 2,
       {"s.txt:4: end needs a frame count from 0 to 1000000000"}},
      // Writes: inside the data folder, never through a link; one game per folder.
      {{"--script", "@s"}, pusher, 0, {}, linkInData("CoinsData.json.tmp", dir / "victim.txt"), victimKept},
      {{"--seconds", "1"}, "", 0, {"app-events.jsonl", "events are dropped"}, linkInData("app-events.jsonl", dir / "victim.txt"),
       victimKept},
      {{"--script", "@s"}, "set-pref Gems int 7\nwait-frames 1\n", 0, {"prefs.db is not a usable store (a link is in its place)"},
       linkInData("prefs.db", dir / "victim.txt"), victimKept},
      {{"--seconds", "0.1"}, "", 4, {"another game is running on the data folder"},
       [&] {
         fs::create_directories(data);
         held = ::open((data / "glassfall.lock").c_str(), O_RDWR | O_CREAT, 0644);
         // LOCK_NB makes the setup fail at once, rather than wait, if something else holds the
         // lock.
         ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
       }},
      // Stores: a broken one moved aside, one kept in memory said so at start and exit.
      {{"--seconds", "0.1"}, "", 0, {"is not a usable store (integrity check: row", "and started a fresh one"},
       store("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
             "INSERT INTO prefs VALUES ('Gems', 0, 5), ('CurLevel', 0, 3);"
             "CREATE TABLE other (key TEXT PRIMARY KEY NOT NULL); INSERT INTO other VALUES ('z'), ('y'), ('x');"
             "PRAGMA writable_schema = ON;"  // the two indexes swapped: quick_check still passes
             "UPDATE sqlite_master SET rootpage = 8 - rootpage WHERE name LIKE 'sqlite_autoindex_%';")},
      {{"--seconds", "0.1"}, "", 0, {"its store table has other columns than (id)", "and started a fresh one"},
       store("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value); CREATE TABLE store (a, b);")},
      {{"--data-dir", "@f:plain.txt", "--seconds", "0.1"}, "", 0,
       {"keeping preferences in memory only", "this run's preferences were kept in memory only and are lost"},
       [&] { Write("plain.txt", "not a folder"); }},
      // Outputs that cannot be written: exit 1, naming them.
      {{"--script", "@s"}, "wait-frames 3\nscreenshot /dev/full\n", 1, {"screenshot /dev/full: cannot write the PNG"}},
      {{"--seconds", "0.1", "--screenshot", "/dev/full"}, "", 1, {"screenshot /dev/full: cannot write the PNG"}},
      {{"--autoplay", "--levels", "1", "--report", "/dev/full"}, "", 1, {"--report: cannot write /dev/full"}},
      {{"--autoplay", "--levels", "1", "--report", "@f:no/such/r.json"}, "", 1, {"--report: cannot write"}},
      {{"--seconds", "0.1", "--record", "/dev/full"}, "", 1, {"cannot write the recording /dev/full"}},
      {{"--seconds", "0.1", "--log", "/dev/full"}, "", 1, {"cannot write the log file /dev/full"}},
      {{"--check-layouts", "@f:no-such-dir"}, "", 2, {"no-such-dir: no such folder"}},
      {{"--seconds", "0.1", "--assets", "@f:no-such-dir"}, "", 2, {"--assets", "no-such-dir: no such folder"}},
      {{"--seconds", "0.1", "--assets", "@f:plain.txt"}, "", 2, {"plain.txt: not a folder"}, [&] { Write("plain.txt", "x"); }},
      // A template that fails at every shot ends the run at its first report.
      {{"@a", "--script", "@s"}, shots, 1, {"Ball_Cannon0.json: node 'Ball': component 'Nope': unknown behaviour"},
       [&] { Write("assets/Prefabs/Projectiles/Ball_Cannon0.json", R"({"name":"Ball","components":[{"type":"Nope"}]})"); },
       once("routine of Cannon failed")},
      {{"@a", "--autoplay", "--levels", "1", "--report", "@f:r.json"}, "", 1, {"level 1 (layout 0): broken"},
       [&] { Write("assets/Prefabs/Projectiles/Ball_Cannon0.json", R"({"name":"Ball","components":[{"type":"Nope"}]})"); },
       [&](const std::string&) -> std::string {
         // The exit code is 1 here with or without a report, so the file itself is read to see
         // that the broken attempt was still written down.
         std::ifstream f(dir / "r.json");
         std::string t((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
         return t.find("\"broken\"") != std::string::npos ? "" : "the report does not call the layout broken: " + t;
       }},
      // Saves that cannot be written: said once, not at every save.
      {{"--script", "@s"}, pusher + "wait-frames 60\n", 0, {"the machine is not saved until it can be written again"},
       [&] { fs::create_directories(data / "CoinsData.json" / "in-the-way"); },
       once("the machine is not saved until it can be written again")},
      // Small gaps.
      {{"--script", "@s"}, "\xEF\xBB\xBFwait-frames 1\n", 0, {}},
      {{"--settings", "@f:bom.ini", "--seconds", "0.1"}, "", 0, {}, [&] { Write("bom.ini", "\xEF\xBB\xBF" "ads.fill = none\n"); },
       [](const std::string& out) { return out.find("unknown setting") == std::string::npos ? "" : "the mark read as a key"; }},
      {{"--replay", "@s"}, "glassfall-record 1\nseed 5\nseed 6\nend 9\n", 2, {"s.txt:3: seed is given twice"}},
      {{"@l"}, R"([{"name":"M","components":[{"type":"MeshRenderer","mesh":"cylindre"}]}])", 1,
       {"node 'Level_0/M': component 'MeshRenderer': field 'mesh': unknown mesh \"cylindre\""}},
      {{"@l"}, R"([{"name":"A","name":"B"}])", 1, {"Level_0.json:1: key \"name\" is given twice in one object"}},
      {{"@l"}, R"([{"name":"M","components":[{"type":"MeshRenderer","color":[2,0,0]}]}])", 1,
       {"component 'MeshRenderer': field 'color': expected colour channels from 0 to 1, got [2,0,0]"}},
      {{"--check-layouts", "@f:assets", "--only", "0"}, "", 1, {"field 'layout': expected a layout number from 0 to 100000, got 4294967296"},
       [&] {
         Write("assets/Levels/Level_0.json", R"({"name":"Level_0","children":[]})");
         // The layout beside it is fine; the fault is in the solution. 4294967296 cut to 32 bits
         // is 0, which would match this very layout, so a reader that narrowed the number before
         // checking its range would accept the file.
         Write("assets/Levels/Level_0.solution.json", R"({"layout": 4294967296, "seed": 1, "taps": []})");
       }},
      {{"--set", "analytics.remote_config=", "--seconds", "0.1"}, "", 2, {"analytics.remote_config needs a file name, or none"}},
      {{"@a", "--seconds", "0.1"}, "", 1, {"field '_boosters': expected 5 presets (four boosters, then the lives booster), got 4"},
       boostersWith(4)},
  };
  for (const Case& c : cases) {
    // Both folders are emptied before setup runs, because setup plants its files in them; the
    // other way round the planted files would be lost. Files that setup puts straight into the
    // test's folder, such as victim.txt, stay from row to row.
    fs::remove_all(data);
    fs::remove_all(dir / "assets");
    if (c.setup) c.setup();
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
      // Markers are expanded after setup has run. "@a" and "@l" become several arguments, while
      // "@f:NAME" loses its three leading characters and turns into one path: "@f:r.json" becomes
      // r.json in the test's folder, whether or not such a file exists yet.
      if (a == "@s") args.push_back(Write("s.txt", c.text));
      else if (a == "@a") args.insert(args.end(), {"--assets", (dir / "assets").string()});
      else if (a.rfind("@f:", 0) == 0) args.push_back((dir / a.substr(3)).string());
      else if (a == "@l") {
        Write("assets/Levels/Level_0.json", R"({"name":"Level_0","children":)" + c.text + "}");
        args.insert(args.end(), {"--assets", (dir / "assets").string(), "--seconds", "1"});
      } else {
        args.push_back(a);
      }
    }
    std::string what;
    for (const std::string& a : args) what += a + " ";
    // The input goes into the failure message cut to 300 characters.
    what += "\n" + c.text.substr(0, 300);
    Result r = Run(args);
    // Closing the descriptor gives the lock back. Setting held to -1 keeps later rows from closing
    // a number that may belong to another file by then.
    if (held >= 0) ::close(held), held = -1;
    EXPECT_EQ(r.code, c.code) << what << "\n" << r.output;
    for (const std::string& m : c.says) EXPECT_NE(r.output.find(m), std::string::npos) << what << "\n" << r.output;
    // This runs whatever the exit code was, so a row with a wrong code still shows what it left
    // behind.
    if (c.after) {
      std::string problem = c.after(r.output);
      EXPECT_EQ(problem, "") << what << "\n" << r.output;
    }
  }
}

TEST_F(CliTest, LevelNumberRestartAndAWinAtTheOneSecondMark) {
  // Level 296 plays layout 0 and keeps its number through a restart.
  std::string s = Write("a.txt",
                        "set-pref CurLevel int 296\n"
                        "load-scene 0\n"
                        "wait-frames 2\n"
                        "expect-text CurLevelText Level 296\n"
                        "dump-state " + (dir / "s1.json").string() + "\n"
                        "press InGameRestartButGO\n"
                        "wait-frames 2\n"
                        "expect-text CurLevelText Level 296\n"
                        "dump-prefs " + (dir / "p.json").string() + "\n");
  // Level 296 lies 295 past level 1, and layouts are numbered 0 to 294, so the count has come
  // round to layout 0 again. The state is dumped before the restart and the preferences after it:
  // a restart that advanced the level or replaced the number by its layout's would show in one of
  // the two.
  Result r = Run({"--script", s});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(Json("s1.json")["layoutIndex"], 0);
  EXPECT_EQ(Json("s1.json")["scene"], "Level");
  EXPECT_EQ(Json("p.json")["CurLevel"], 296);
  EXPECT_EQ(Json("p.json")["BoosterType"], "NoAds");

  // An empty layout (the test assets' layout 0) is won one second after it starts.
  fs::remove_all(dir / "data");
  // The two dumps lie on either side of the one-second mark: the first at 0.95 s, when the level
  // must still be running, the second at 0.95 + 0.1 = 1.05 s, when it must be won. The tolerance
  // of 0.02 further down allows for waits that end on a whole frame.
  s = Write("b.txt", "wait-seconds 0.95\ndump-state " + (dir / "s2.json").string() + "\nwait-seconds 0.1\ndump-state " +
                         (dir / "s3.json").string() + "\n");
  r = Run({"--assets", GF_TEST_ASSETS, "--script", s});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(Json("s2.json")["gameCondition"], "Started");
  EXPECT_EQ(Json("s3.json")["gameCondition"], "Finished");
  EXPECT_NEAR(Json("s3.json")["time"].get<double>(), 1.05, 0.02);
}

TEST_F(CliTest, TheLanguageIsTheSystemsUntilThePlayerPicksOneAndTheCommandLineOverridesBoth) {
  const std::string state = (dir / "s.json").string();
  // The empty LC_ALL and LC_MESSAGES hide the settings of the machine that runs the test. LANGUAGE
  // lists choices in order of preference, and ru is expected below: the first entry counts, its
  // region is dropped, and LANG=C does not switch the list off.
  const std::string system = "LC_ALL= LC_MESSAGES= LANG=C LANGUAGE=ru_RU:de";
  std::string look = Write("look.txt", "wait-frames 2\nexpect-text TapToStartText TAP TO START\ndump-state " + state + "\n");
  Result r = Run({"--script", look}, system);
  ASSERT_EQ(r.code, 0) << r.output;  // scripts read English in every language
  EXPECT_EQ(Json("s.json")["language"], "ru");
  // xx_YY names no language that the game has, so it falls back to English. s.json is written anew
  // by each run of this script, and the line below reads the latest one.
  ASSERT_EQ(Run({"--script", look}, "LC_ALL= LC_MESSAGES= LANGUAGE= LANG=xx_YY").code, 0);
  EXPECT_EQ(Json("s.json")["language"], "en");

  // Russian is followed by English in the cycle; the choice is stored and wins next time.
  std::string pick = Write("pick.txt", "wait-frames 2\npress SettingsButGO\nwait-frames 1\npress LanguageBut\nwait-frames 1\n");
  // Both runs use the data folder of the runs before them. The first stores the player's choice;
  // the second starts again with the system still asking for Russian and has to come up in
  // English, which it can know from the store alone.
  ASSERT_EQ(Run({"--script", pick}, system).code, 0);
  ASSERT_EQ(Run({"--script", look}, system).code, 0);
  EXPECT_EQ(Json("s.json")["language"], "en");

  // Now all three sources disagree: the system says Russian, the store English and the command
  // line Brazilian Portuguese. The region is kept here, because pt-BR is listed as a language in
  // its own right.
  ASSERT_EQ(Run({"--script", look, "--lang", "pt-BR"}, system).code, 0);
  EXPECT_EQ(Json("s.json")["language"], "pt-BR");
  r = Run({"--lang", "xx", "--seconds", "0"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.output.find("--lang needs one of en, de, es, fr, pt-BR, ru, got xx"), std::string::npos) << r.output;
}

// Exit code 3 is for a script that was accepted and whose expectation then failed in play, as
// against 2 for a script refused for what it says. Pressing a button that does not exist counts as
// a failed expectation too.
TEST_F(CliTest, AFailedExpectationExitsThree) {
  std::string s = Write("e.txt", "wait-frames 2\nexpect-text CurLevelText Level 7\n");
  Result r = Run({"--script", s});
  EXPECT_EQ(r.code, 3) << r.output;
  EXPECT_NE(r.output.find("'CurLevelText' reads \"Level 1\", expected \"Level 7\""), std::string::npos) << r.output;
  s = Write("p.txt", "wait-frames 2\npress NoSuchButton\n");
  EXPECT_EQ(Run({"--script", s}).code, 3);
}

// A bug report is a file: a recorded bot run played back in a fresh data folder ends in the
// same state, hash for hash.
TEST_F(CliTest, ARecordedBotRunReplaysToTheSameState) {
  std::string rec = (dir / "run.rec").string();
  Result a = Run({"--autoplay", "--levels", "2", "--record", rec});
  ASSERT_EQ(a.code, 0) << a.output;
  size_t at = a.output.find("state hash ");
  ASSERT_NE(at, std::string::npos) << a.output;
  // Takes the text from "state hash " to the end of that line, label included, so the searches
  // below match the whole phrase and not a stray run of digits.
  std::string hash = a.output.substr(at, a.output.find('\n', at) - at);
  std::ifstream f(rec);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(" down "), std::string::npos) << "the bot's taps are in the recording";
  // The recorded run left a store with its progress in it. The replay has to begin where the
  // recording began, on an empty folder, or it would start from other levels and end elsewhere.
  fs::remove_all(dir / "data");
  Result b = Run({"--replay", rec});
  ASSERT_EQ(b.code, 0) << b.output;
  EXPECT_NE(b.output.find(hash), std::string::npos) << hash << "\n" << b.output;
  // A run killed before its end left its input on disk: it still plays, to 600 frames past it.
  std::string cut = text.substr(0, text.rfind("end "));
  // The cut text holds what stood before the last "end ", as a run leaves it when it is killed
  // before it can write that line.
  std::ofstream(dir / "cut.rec") << cut;
  fs::remove_all(dir / "data");
  Result k = Run({"--replay", (dir / "cut.rec").string()});
  ASSERT_EQ(k.code, 0) << k.output;
  EXPECT_NE(k.output.find("the recording has no end (was the run killed?)"), std::string::npos) << k.output;
  // A run without the taps ends elsewhere: the hash tells runs apart.
  std::string noTaps = text.substr(0, text.find('\n', text.find("seed")) + 1) + text.substr(text.rfind("end "));
  // The header up to the seed's line is joined to the end line. This recording therefore plays the
  // same number of frames with the same seed, and differs from the first in its missing taps
  // alone.
  std::ofstream(dir / "quiet.rec") << noTaps;
  fs::remove_all(dir / "data");
  Result c = Run({"--replay", (dir / "quiet.rec").string()});
  ASSERT_EQ(c.code, 0) << c.output;
  // Without this the equal hashes above would prove little: a hash that did not depend on play
  // would pass them as well.
  EXPECT_EQ(c.output.find(hash), std::string::npos) << c.output;
}

TEST_F(CliTest, ScreenshotsAreWrittenHeadless) {
  std::string png = (dir / "shot.png").string();
  std::string s = Write("s.txt", "wait-frames 3\nscreenshot " + png + "\n");
  Result r = Run({"--script", s});
  // A build without the renderer says so in its output. That is looked for before the exit code is
  // asserted, because the screenshot command cannot succeed in such a build and the test would
  // fail instead of being skipped.
  if (r.output.find("no renderer") != std::string::npos) GTEST_SKIP() << "built without the renderer";
  ASSERT_EQ(r.code, 0) << r.output;
  std::ifstream f(png, std::ios::binary);
  char sig[8] = {};
  f.read(sig, 8);
  // A PNG file starts with a byte that is not a letter, followed by the letters PNG, so the
  // comparison leaves out the first of the eight bytes read.
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  // The renderer is made for the picture only: headless play without one never draws.
  EXPECT_NE(r.output.find("renderer: "), std::string::npos) << r.output;
  r = Run({"--seconds", "0.5"});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("renderer: "), std::string::npos) << r.output;
}

TEST_F(CliTest, TheBotPlaysAndReports) {
  std::string report = (dir / "r.json").string();
  Result r = Run({"--autoplay", "--levels", "3", "--report", report});
  ASSERT_EQ(r.code, 0) << r.output;
  // Three levels won, in as many attempts as they took.
  auto j = Json("r.json")["attempts"];
  // At least three entries, not exactly three: a lost attempt is listed too, and the level is then
  // tried again.
  ASSERT_GE(j.size(), 3u);
  // Collects the levels of the won attempts in the order played. Exactly 1, 2, 3 means that no
  // level was skipped and none was won twice; the last attempt being a win shows that the bot
  // stopped there and did not begin a further level.
  std::vector<int> won;
  for (auto& a : j)
    if (a["result"] == "won") won.push_back(a["level"].get<int>());
  EXPECT_EQ(won, (std::vector<int>{1, 2, 3})) << j.dump();
  EXPECT_EQ(j.back()["result"], "won") << j.dump();
  EXPECT_EQ(j[0]["layout"], 0);
  EXPECT_GT(j[0]["shots"].get<int>(), 0);
  EXPECT_NE(r.output.find("level 1 (layout 0): won"), std::string::npos) << r.output;
}

// A soak run counts attempts, whatever their results.
TEST_F(CliTest, TheBotStopsAfterItsAttempts) {
  // No level goal is given, so the run ends by its count of attempts, and the report has exactly
  // two whether they were won or lost.
  Result r = Run({"--autoplay", "--attempts", "2", "--report", (dir / "r.json").string()});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(Json("r.json")["attempts"].size(), 2u) << r.output;
}

// The coin-pusher bot pays for its coins and sees the 30th coin add a gift ball.
TEST_F(CliTest, ThePusherBotDropsThirtyCoinsAndSeesAGiftBall) {
  // The first run just puts gems in the store, and the bot's run finds them because the data
  // folder is kept between the two. A coin costs 40, so 30 coins take 1200 of the 1230 gems, and
  // the 30 left over cannot buy another.
  ASSERT_EQ(Run({"--script", Write("gems.txt", "set-pref Gems int 1230\nwait-frames 1\nquit\n")}).code, 0);
  std::string report = (dir / "p.json").string();
  Result r = Run({"--autoplay", "--bot-scene", "pusher", "--coins", "30", "--report", report});
  ASSERT_EQ(r.code, 0) << r.output;
  auto j = Json("p.json");
  EXPECT_EQ(j["coinsInserted"], 30) << j.dump();
  EXPECT_EQ(j["gemsPaid"], 1200);
  EXPECT_EQ(j["coinsDropped"], 30);
  EXPECT_GE(j["giftBalls"].get<int>(), 1) << j.dump();
  EXPECT_GT(j["gemsWon"].get<int>(), 0) << "coins over the edge pay";
  // --coins belongs to the pusher scene, so it is refused when the bot plays levels.
  EXPECT_EQ(Run({"--autoplay", "--coins", "3"}).code, 2);
}

// The level bot spending its gems in the coin pusher after each win: items come every few
// levels (the machine hands out something new about every four or five levels of play).
TEST_F(CliTest, TheBotsTurnsAtTheCoinPusherWinItemsEveryFewLevels) {
  std::string report = (dir / "c.json").string();
  // The seed is fixed so that the thirty levels and the machine's drops come out the same each
  // time. With a seed that changed from run to run, the bounds on the number of items below could
  // fail by chance.
  Result r = Run({"--autoplay", "--bot-pusher", "--levels", "30", "--seed", "1", "--report", report});
  ASSERT_EQ(r.code, 0) << r.output;
  auto p = Json("c.json")["pusher"];
  EXPECT_EQ(p["turns"].get<int>(), 30) << p.dump();
  // Each coin costs 40 gems, so the two counters have to agree however many coins the bot could
  // afford.
  EXPECT_EQ(p["gemsPaid"].get<int>(), 40 * p["coinsInserted"].get<int>());
  const auto& items = p["itemsByLevel"];
  // An item every four or five levels makes six or seven in thirty. The bounds of 3 and 14 leave
  // room for changes in play, yet catch a machine that gives next to nothing or something at
  // nearly every win.
  EXPECT_GE(items.size(), 3u) << p.dump();
  EXPECT_LE(items.size(), 14u) << p.dump();
  // ASSERT, because the next lines read the first item.
  ASSERT_FALSE(items.empty());
  EXPECT_LE(items[0]["level"].get<int>(), 20) << p.dump();
  EXPECT_NE(r.output.find("coin pusher gave " + items[0]["item"].get<std::string>()), std::string::npos) << r.output;
  EXPECT_EQ(Run({"--bot-pusher"}).code, 2) << "goes with --autoplay";
}

// With --bot-ads the bot watches the ads it is offered to the end and says which (the wheel spun
// and its prize collected, the upgrade offer taken); without, none. Either way it dismisses the
// rate-us prompt. A fresh data folder is a new day: the wheel is offered.
TEST_F(CliTest, TheBotWatchesRewardedAdsOnlyWhenAsked) {
  std::string report = (dir / "ads.json").string();
  // The prompt opens at the first level start and the upgrade offer comes two seconds in.
  const std::string prepare = Write("prepare.txt", "set-pref RateUsLastShowTime int 9\nset-pref CannonUpgDla int 2\nquit\n");
  // These preferences must be in the store before the bot's game starts, so a short run writes
  // them and quits. The bot's run then uses the same data folder.
  ASSERT_EQ(Run({"--script", prepare}).code, 0);
  Result r = Run({"--autoplay", "--bot-ads", "--ad-seconds", "1", "--levels", "1", "--report", report});
  ASSERT_EQ(r.code, 0) << r.output;
  nlohmann::json j = Json("ads.json");
  auto a = j["attempts"][0];
  ASSERT_EQ(a["result"], "won") << a.dump();
  std::vector<std::string> ads = a["ads"];
  // The four are the gem multiplier and the wheel before play, the cannon upgrade during it and
  // the tripled reward at the end. The first two and the last are checked by position. The upgrade
  // is searched for, since its place among the others is not fixed.
  ASSERT_GE(ads.size(), 4u) << a.dump();
  EXPECT_EQ(ads[0], "GemsMultiplier-5 mins");
  EXPECT_EQ(ads[1], "SpeenWheel") << "the wheel before the level starts";
  EXPECT_EQ(ads.back(), "3xReward");
  // Just the start of the name is compared, because the number after it says which perk was
  // offered and may vary.
  EXPECT_NE(std::find_if(ads.begin(), ads.end(), [](const std::string& p) { return p.rfind("CannonUpgrade-", 0) == 0; }),
            ads.end())
      << a.dump();
  EXPECT_NE(r.output.find("watched a rewarded ad: 3xReward"), std::string::npos) << r.output;
  ASSERT_EQ(j["wheelSpins"].size(), 1u) << j.dump();
  EXPECT_EQ(j["wheelSpins"][0]["level"], 1);
  EXPECT_NE(r.output.find("the wheel stopped at "), std::string::npos) << r.output;
  ASSERT_GE(j["upgradeOffersTaken"].size(), 1u) << j.dump();
  // The report keeps offers and ads in separate lists, and the two must tell the same story: an
  // offer with perk 2 has to go with an ad named CannonUpgrade-2.
  EXPECT_EQ("CannonUpgrade-" + std::to_string(j["upgradeOffersTaken"][0]["perk"].get<int>()),
            *std::find_if(ads.begin(), ads.end(), [](const std::string& p) { return p.rfind("CannonUpgrade-", 0) == 0; }));
  EXPECT_EQ(j["rateUsDeclined"], 1);
  // A further run on the same folder dumps the preferences, so what is checked is what reached the
  // store and not what the bot's game held in memory.
  ASSERT_EQ(Run({"--script", Write("dump.txt", "dump-prefs " + (dir / "p.json").string() + "\nquit\n")}).code, 0);
  EXPECT_TRUE(Json("p.json").contains("DateOfPrevSpin")) << "the prize was collected: today is spun";

  // The second half starts from the same state, an empty folder with the same two preferences, and
  // leaves out --bot-ads. Differences in the report can then be put down to that option.
  fs::remove_all(dir / "data");
  ASSERT_EQ(Run({"--script", prepare}).code, 0);
  r = Run({"--autoplay", "--ad-seconds", "1", "--levels", "1", "--report", report});
  ASSERT_EQ(r.code, 0) << r.output;
  j = Json("ads.json");
  // Comparing with an empty array also shows that the report has the key. A missing key would read
  // as null, which does not equal an empty list.
  EXPECT_EQ(j["attempts"][0]["ads"], nlohmann::json::array());
  EXPECT_EQ(j["wheelSpins"], nlohmann::json::array());
  EXPECT_EQ(j["upgradeOffersTaken"], nlohmann::json::array());
  EXPECT_EQ(j["rateUsDeclined"], 1);
  EXPECT_EQ(Run({"--bot-ads"}).code, 2);
}

// The triple reward as a script plays it: watched to the end, closed early, and with no ad.
TEST_F(CliTest, ScriptedTripleRewardPaysOnlyAWatchedAd) {
  struct Case {
    const char* ads;
    const char* during;  // what the script does while the ad would show
    // The gems expected in the end. The level pays 300, so an ad watched to its end makes 900,
    // while one closed early or not available leaves 300.
    const char* gems;
    // The number of analytics lines whose action is "Show". An ad that opens gives two, whether it
    // is watched to its end or closed, and no ad gives none.
    int showEvents;
  };
  for (const Case& c : {Case{"fill", "wait-seconds 6", "900", 2}, Case{"fill", "wait-seconds 1\npress AdCloseBut\nwait-seconds 1", "300", 2},
                        Case{"none", "wait-seconds 6", "300", 0}}) {
    fs::remove_all(dir / "data");
    // The test assets' empty layout wins itself after one second, so the six seconds cover the win
    // and the time the screen takes to show the full 300. The button is pressed after that, and
    // `during` decides what becomes of the ad.
    std::string s = Write("x3.txt", std::string("wait-seconds 6\nexpect-text GemsTotal 300\npress x3RewardButRT\n") + c.during +
                                        "\nwait-frames 30\nexpect-text GemsTotal " + c.gems + "\ndump-state " + (dir / "state.json").string() + "\n");
    Result r = Run({"--assets", GF_TEST_ASSETS, "--ads", c.ads, "--script", s});
    ASSERT_EQ(r.code, 0) << c.ads << " " << c.during << "\n" << r.output;
    // Whatever showing the ad did to the clock, game time has to run at its normal rate again
    // afterwards.
    EXPECT_EQ(Json("state.json")["timeScale"], 1.0) << c.during;
    std::ifstream f(dir / "data" / "analytics.jsonl");
    int shows = 0;
    // A line without an action counts as an empty one and adds 0. The comparison yields 0 or 1,
    // which is summed up.
    for (std::string line; std::getline(f, line);) shows += nlohmann::json::parse(line).value("action", "") == "Show";
    EXPECT_EQ(shows, c.showEvents) << c.ads << " " << c.during;
  }
}

// A run killed at any moment keeps every store write older than half a second.
TEST_F(CliTest, KillNineLosesNothingOlderThanHalfASecond) {
  std::string script;
  // Each step stores a number and then logs it, so a line that arrives here proves that the write
  // before it was made. Eighty steps of 0.05 s last at least 4 s, well past the later of the two
  // kills at 1.9 s, so the game is still writing when it dies.
  for (int i = 1; i <= 80; ++i) script += "set-pref Counter int " + std::to_string(i) + "\nlog wrote " + std::to_string(i) + "\nwait-seconds 0.05\n";
  std::string s = Write("k.txt", script);
  for (int round = 0; round < 2; ++round) {
    fs::remove_all(dir / "data");
    // --realtime ties the script's waits to the wall clock. That is needed because the half second
    // is measured in this process, while the game writes in another.
    auto [pid, err] = Spawn({"--headless", "--realtime", "--data-dir", (dir / "data").string(), "--script", s});
    ASSERT_GT(pid, 0);
    using Clock = std::chrono::steady_clock;
    // When each number was read here, and the number. The numbers rise, so the last entry old
    // enough is also the highest.
    std::vector<std::pair<Clock::time_point, int>> seen;
    std::string buf;
    // Timed from the first write, not from the launch: a loaded machine (or a sanitizer build)
    // can take a second or more just to start.
    auto killAt = Clock::now() + std::chrono::seconds(60);
    // Until the first line arrives killAt is just a limit of 60 seconds for a game that never gets
    // going. The first line moves it to 1.2 s later in round 0 and 1.9 s later in round 1.
    while (Clock::now() < killAt) {
      pollfd p{err, POLLIN, 0};
      // The wait is at most 10 ms, so the time of the kill is looked at again even when the game
      // says nothing.
      if (::poll(&p, 1, 10) > 0) {
        char c[512];
        ssize_t n = ::read(err, c, sizeof c);
        // The game has ended by itself or the read failed. The checks below then judge what has
        // been seen so far.
        if (n <= 0) break;
        buf.append(c, static_cast<size_t>(n));
        size_t nl;
        // A read may stop in the middle of a line. Whole lines are taken out, and the rest waits
        // in buf for the next read.
        while ((nl = buf.find('\n')) != std::string::npos) {
          std::string line = buf.substr(0, nl);
          buf.erase(0, nl + 1);
          // Other lines on the game's standard error are passed over. The text after the six
          // characters of "wrote " is the number: "wrote 17" gives 17.
          if (line.rfind("wrote ", 0) != 0) continue;
          if (seen.empty()) killAt = Clock::now() + std::chrono::milliseconds(1200 + 700 * round);
          seen.emplace_back(Clock::now(), std::stoi(line.substr(6)));
        }
      }
    }
    // Noted before the kill is sent, so the real death comes a little later and the ages computed
    // from this are, if anything, too small. A write is therefore not demanded too early.
    auto killed = Clock::now();
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(err);
    int mustHave = 0;
    // A line is read here some time after its write, so a number seen half a second before the
    // kill was written at least that long before it. With lines seen 700, 550 and 400 ms before
    // the kill, the second one's number is the least the store must hold.
    for (auto& [t, v] : seen)
      if (killed - t >= std::chrono::milliseconds(500)) mustHave = v;
    // Without this a run that was killed too soon would pass with nothing checked, because an
    // empty store answers 0 and 0 is not less than 0.
    ASSERT_GT(mustHave, 0) << "the run wrote too little before the kill";
    gf::log::SetQuiet(true);
    // The game has been waited for, so no other process has the store open. The test reads it
    // through the game's own store code, which also recovers whatever the kill left half done.
    gf::PrefsStore::Open(dir / "data" / "prefs.db");
    // At least, not equal: writes younger than half a second may have been kept as well.
    EXPECT_GE(gf::PrefsStore::Instance().GetInt("Counter", 0), mustHave) << "round " << round;
    // The store is reached through one shared instance, so it is closed before the next round
    // removes this folder and opens a new one.
    gf::PrefsStore::Close();
  }
}

// One game per data folder: a second start while the first plays exits 4 and touches nothing;
// the first keeps every write to its end.
TEST_F(CliTest, ASecondStartOnTheSameFolderExitsFourAndTheFirstKeepsEveryWrite) {
  std::string script;
  for (int i = 1; i <= 20; ++i) script += "set-pref Counter int " + std::to_string(i) + "\nlog wrote " + std::to_string(i) + "\nwait-seconds 0.05\n";
  std::string s = Write("first.txt", script);
  auto [pid, err] = Spawn({"--headless", "--realtime", "--data-dir", (dir / "data").string(), "--script", s});
  ASSERT_GT(pid, 0);
  // Reads until the first number has been logged. By then the first game is playing and holds the
  // folder, so the second start meets a game under way and not one that is still loading.
  std::string seen;
  char buf[512];
  ssize_t n;
  while (seen.find("wrote 1\n") == std::string::npos && (n = ::read(err, buf, sizeof buf)) > 0) seen.append(buf, size_t(n));
  // Run returns when the second game has ended, while the first plays on. The first script does
  // not write 999, so finding that value in the store would betray a write by the second game.
  Result second = Run({"--script", Write("second.txt", "set-pref Counter int 999\nset-pref Gems int 999\nwait-frames 1\n")});
  while ((n = ::read(err, buf, sizeof buf)) > 0) seen.append(buf, size_t(n));
  ::close(err);
  // The first game's output has been read to its end before this wait. Left unread it could fill
  // the pipe, and the game would block on a write while the test waited for it to exit.
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(second.code, 4) << second.output;
  EXPECT_NE(second.output.find("another game is running on the data folder"), std::string::npos) << second.output;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
  gf::log::SetQuiet(true);
  gf::PrefsStore::Open(dir / "data" / "prefs.db");
  // 20 is the last number of the first script, so the run was neither cut short nor overwritten.
  EXPECT_EQ(gf::PrefsStore::Instance().GetInt("Counter", 0), 20);
  EXPECT_FALSE(gf::PrefsStore::Instance().HasKey("Gems") && gf::PrefsStore::Instance().GetInt("Gems", 0) == 999);
  gf::PrefsStore::Close();
  // The lock goes with the process: a start after it plays.
  EXPECT_EQ(Run({"--seconds", "0.1"}).code, 0);
}

}  // namespace

TEST_F(CliTest, SettingsErrorsNameWhereAndNeverTheValue) {
  // The unknown key stands on the second line, below a comment, which is where the 2 in
  // "bad.ini:2" comes from.
  std::string bad = Write("bad.ini", "# mine\nads.colour = red\n");
  struct Case {
    std::vector<std::string> args;
    int code;
    // An empty fragment is found in any output, so the last row tests its exit code and that good
    // values are accepted.
    std::string fragment;
  };
  for (const Case& c : {Case{{"--ads", "sometimes"}, 2, "--ads: ads.fill needs fill, none, fail-show or slow"},
                        Case{{"--ad-seconds", "-3"}, 2, "--ad-seconds: ads.ad_seconds needs a number of seconds"},
                        Case{{"--set", "ads.sdk_key=Short_Secret"}, 2, "--set ads.sdk_key: ads.sdk_key must be 86"},
                        Case{{"--set", "novalue"}, 2, "--set needs KEY=VALUE"},
                        Case{{"--settings", bad}, 1, "bad.ini:2: unknown setting ads.colour"},
                        Case{{"--settings", (dir / "none.ini").string()}, 1, "none.ini: cannot read the settings file"},
                        Case{{"--ads", "none", "--ad-seconds", "0", "--seconds", "1"}, 0, ""}}) {
    Result r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args[0] << "\n" << r.output;
    EXPECT_NE(r.output.find(c.fragment), std::string::npos) << r.output;
    // Checked in every row, though one alone passes this text. The refusal names the key and what
    // is wrong with the value, but must not repeat the value, which would end up in terminals and
    // logs.
    EXPECT_EQ(r.output.find("Short_Secret"), std::string::npos) << r.output;
  }
}

// A maker's folder of layouts: one line each and a summary; a near-copy fails the check.
TEST_F(CliTest, CheckLayoutsOfAFolder) {
  // One cylinder on a platform, above a trigger floor that catches it. The platform is 0.4 high
  // around its origin, so its top is at 0.2; the cylinder is 1 high and centred at 0.7, so its
  // foot is at 0.7 - 0.5 = 0.2 too. It stands exactly on the platform and does not drop at the
  // start, which the "stable" verdict depends on.
  std::string level = R"({"name": "L", "children": [{"name": "G", "position": [0, 0, 8], "children": [
      {"name": "Platform", "tag": "Platform", "components": [{"type": "Platform"}, {"type": "CylinderCollider", "radius": 2, "height": 0.4}]},
      {"name": "C", "tag": "Cylinder", "position": [1.5, 0.7, 0], "components": [{"type": "Rigidbody", "mass": 20},
        {"type": "CylinderCollider", "radius": 0.25, "height": 1}, {"type": "Cylinder"}]}]},
    {"name": "Floor", "tag": "UnparentTrigger", "layer": 12, "position": [0, -3.5, 8],
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [90, 5, 90]}]}]})";
  Write("maker/Levels/Level_0.json", level);
  // The folder is given as the checker's own argument here, and by way of --assets further down;
  // both forms have to work.
  Result one = Run({"--check-layouts", (dir / "maker").string(), "--report", (dir / "r.json").string()});
  EXPECT_EQ(one.code, 0) << one.output;
  EXPECT_NE(one.output.find("layout   0  stable  won in 1/5"), std::string::npos) << one.output;
  EXPECT_NE(one.output.find("summary: 1 layouts, 1 stable, 1 won within 5 attempts"), std::string::npos) << one.output;
  EXPECT_EQ(Json("r.json")["layouts"][0]["wonIn"], 1);
  // By default each layout is also played in two sampled states; --fresh-only leaves them out.
  EXPECT_EQ(Json("r.json")["layouts"][0]["otherStates"].size(), 2u) << one.output;
  Result fresh = Run({"--check-layouts", (dir / "maker").string(), "--fresh-only", "--report", (dir / "f.json").string()});
  EXPECT_EQ(fresh.code, 0) << fresh.output;
  EXPECT_TRUE(Json("f.json")["layouts"][0]["otherStates"].empty()) << fresh.output;

  // The same text under the next number makes a pair of layouts that differ in nothing but their
  // file names.
  Write("maker/Levels/Level_1.json", level);
  // The numbers are asked for in falling order, yet it is still layout 1 that has to be called a
  // copy of layout 0, so the verdict must not follow the order of the request.
  Result two = Run({"--check-layouts", "--assets", (dir / "maker").string(), "--only", "1,0"});
  EXPECT_EQ(two.code, 1) << two.output;
  EXPECT_NE(two.output.find("NEAR-COPY of layout 0"), std::string::npos) << two.output;
  EXPECT_NE(two.output.find("FAILED: 1\n"), std::string::npos) << two.output;

  // A range that runs backwards is refused rather than taken as empty, for a check of no layouts
  // would pass. The line after it shows that --only needs --check-layouts.
  EXPECT_EQ(Run({"--check-layouts", "--only", "7-3"}).code, 2);
  EXPECT_EQ(Run({"--only", "3"}).code, 2);
}

TEST_F(CliTest, AScriptedRunWorksEveryControlOfTheLevelFlow) {
  // Put in place before the game first starts. Its values are strings, while the store is expected
  // to hold numbers at the end, and CoinPusherPr arrives there under the name CoinPusherPrice.
  Write("data/remote-config.json", R"({"LvlIncome": "250", "CoinPusherPr": "55"})");
  // The order matters. The sound and vibration buttons are pressed between two presses of the
  // settings button. Five presses on the level's text come before OpenAll, ClearGemsBut and
  // Levels1, whose effects are checked below. The rate-us preference is set before the restart, so
  // that the prompt is there to be answered when the level starts again.
  std::string s = Write("flow.txt",
                        "wait-frames 3\n"
                        "press TapToStart\n"
                        "press SettingsButGO\n"
                        "press SoundsBut\n"
                        "press VibrationsBut\n"
                        "press SettingsButGO\n"
                        "press ShowSpinWheelButGO\n"
                        "wait-seconds 2\n"
                        "press NoThanksButGO\n"
                        "wait-seconds 1\n"
                        "press CurLevelText\npress CurLevelText\npress CurLevelText\npress CurLevelText\npress CurLevelText\n"
                        "press OpenAll\n"
                        "press ClearGemsBut\n"
                        "press Levels1\n"
                        "wait-frames 3\n"
                        "set-pref RateUsLastShowTime int 9\n"
                        "press InGameRestartButGO\n"
                        "wait-seconds 1\n"
                        "press RateBut\n"
                        "wait-frames 2\n"
                        "dump-prefs " + (dir / "p.json").string() + "\n");
  Result r = Run({"--set", "url_opener=record", "--script", s});
  ASSERT_EQ(r.code, 0) << r.output;
  nlohmann::json p = Json("p.json");
  EXPECT_EQ(p["Sounds"], 0);
  EXPECT_EQ(p["Vibrations"], 0);
  // Reading a key that is not there gives null, so this says that no spin date was stored.
  EXPECT_EQ(p["DateOfPrevSpin"], nullptr) << "the wheel was declined: the day stays open";
  EXPECT_EQ(p["OpenedCannons"], 12);
  EXPECT_EQ(p["Gems"], 0);
  EXPECT_EQ(p["CurLevel"], 1);
  EXPECT_EQ(p["RateUsNeedShow"], 0);
  EXPECT_EQ(p["LvlIncome"], 250);
  EXPECT_EQ(p["CoinPusherPrice"], 55);
  // The key's ending after "LevelsType_" is not fixed in this test, so the entry is looked up by
  // its beginning. If none is found, the 0 fails the comparison.
  int levelsType = 0;
  for (auto& [k, v] : p.items())
    if (k.rfind("LevelsType_", 0) == 0) levelsType = v.get<int>();
  EXPECT_EQ(levelsType, 1);
}

// The game's own diagnostic lines go to the log file; the terminal keeps the documented lines,
// warnings and errors, unless asked for more.
TEST_F(CliTest, DiagnosticLinesGoToTheLogNotTheTerminal) {
  std::string s = Write("d.txt",
                        "set-pref Gems int 400\n"
                        "load-scene CoinPusher\n"
                        "wait-frames 3\n"
                        "press InsertCoinBut\n"
                        "wait-seconds 2\n"
                        "load-scene CannonShop\n"
                        "wait-frames 3\n"
                        "press RightBut\n"
                        "wait-seconds 1\n");
  std::string logFile = (dir / "run.log").string();
  Result r = Run({"--script", s, "--log", logFile});
  ASSERT_EQ(r.code, 0) << r.output;
  std::ifstream f(logFile);
  std::string logged((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Each line must be missing from the terminal and present in the log. The first check alone
  // would also pass if the line were no longer written at all.
  for (const char* line : {"Coroutine_Logic Start", "BoosterStart", "0 -540"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(r.output.find(line), std::string::npos) << r.output;
    EXPECT_NE(logged.find(line), std::string::npos) << logged;
  }
  // The same script without a log file: --verbose has to bring the line to the terminal.
  Result v = Run({"--script", s, "--verbose"});
  EXPECT_NE(v.output.find("0 -540"), std::string::npos) << "shown when asked for";
}

// A kill at any moment of a win, from its very frame on, finds the win whole in the store: the
// next level and its reward together, or neither; and once the win screen counts its reward up
// (a second and more after the win), always both. Six games at once, each killed at its own
// moment after its win (seen as the success vibration's first pulse).
TEST_F(CliTest, AKillAtAnyMomentOfAWinKeepsTheWinWhole) {
  fs::create_directories(dir / "assets" / "Levels");
  // Level 5 plays layout 4. An empty layout wins itself a second after its start, so the win comes
  // without a shot and at much the same moment in each of the six games.
  Write("assets/Levels/Level_4.json", R"({"name": "Level_4", "children": []})");
  // The long wait keeps the game alive after its win, well beyond the latest kill at two seconds.
  std::string s = Write("win.txt", "set-pref CurLevel int 5\nload-scene 0\nwait-frames 3\npress TapToStart\nwait-seconds 30\n");
  const int afterMs[] = {0, 30, 150, 600, 1200, 2000};
  using Clock = std::chrono::steady_clock;
  // One of the games running side by side, with the output read from it so far.
  struct Run1 {
    pid_t pid;
    int out;
    std::string buf;
    // Empty until the win has been seen in the output.
    std::optional<Clock::time_point> killAt;
    // Set once the game has been killed and waited for and its pipe closed; the loops below then
    // leave it alone.
    bool done = false;
  };
  std::vector<Run1> runs;
  for (size_t k = 0; k < std::size(afterMs); ++k) {
    // Each game gets its own data folder, since a second game on the same one would be turned
    // away. --verbose is needed for the line that gives away the win.
    Child c = Spawn({"--headless", "--realtime", "--verbose", "--assets", (dir / "assets").string(), "--data-dir",
                     (dir / ("data" + std::to_string(k))).string(), "--script", s});
    ASSERT_GT(c.pid, 0);
    runs.push_back({c.pid, c.err, "", std::nullopt});
  }
  const auto giveUp = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < giveUp && std::any_of(runs.begin(), runs.end(), [](const Run1& r) { return !r.done; })) {
    for (size_t k = 0; k < runs.size(); ++k) {
      Run1& r = runs[k];
      if (r.done) continue;
      // Looked at before reading, so a game whose time has come is killed even if it still has
      // output waiting.
      if (r.killAt && Clock::now() >= *r.killAt) {
        ::kill(r.pid, SIGKILL);
        ::waitpid(r.pid, nullptr, 0);
        ::close(r.out);
        r.done = true;
        continue;
      }
      pollfd p{r.out, POLLIN, 0};
      // One millisecond at most per game, so a silent one cannot hold up the others: a round over
      // six games waits about 6 ms, which is the precision of the kill times.
      if (::poll(&p, 1, 1) <= 0) continue;
      char c[512];
      ssize_t n = ::read(r.out, c, sizeof c);
      // A game that has ended by itself lands here in each round, is not marked as done, and is
      // reported after the loop as one that never won.
      if (n <= 0) continue;
      r.buf.append(c, static_cast<size_t>(n));
      // The search covers the whole of buf, so a marker split between two reads is still found.
      // The first match fixes the time of the kill; later pulses do not move it.
      if (!r.killAt && r.buf.find("haptic:") != std::string::npos)
        r.killAt = Clock::now() + std::chrono::milliseconds(afterMs[k]);
    }
  }
  gf::log::SetQuiet(true);
  for (size_t k = 0; k < runs.size(); ++k) {
    // Games still running when the 60 seconds are over are killed and waited for as well, so that
    // none outlives the test.
    if (!runs[k].done) {
      ::kill(runs[k].pid, SIGKILL);
      ::waitpid(runs[k].pid, nullptr, 0);
      ADD_FAILURE() << "run " << k << " never won:\n" << runs[k].buf;
      continue;
    }
    gf::PrefsStore::Open(dir / ("data" + std::to_string(k)) / "prefs.db");
    // The defaults are what a store without these keys answers: level 1 and no gems. That fits
    // neither of the pairs allowed below, so a lost store cannot pass.
    int level = gf::PrefsStore::Instance().GetInt("CurLevel", 1), gems = gf::PrefsStore::Instance().GetInt("Gems", 0);
    gf::PrefsStore::Close();
    // Before the win the store says level 5 and 0 gems, after it level 6 and 300. Level 6 with 0
    // gems or level 5 with 300 would be half a win.
    EXPECT_TRUE((level == 5 && gems == 0) || (level == 6 && gems == 300))
        << "killed " << afterMs[k] << " ms after the win: level " << level << ", gems " << gems;
    // At 600 ms the win is older than the half second within which a kill may still cost a write,
    // so the state from before the win is no longer accepted.
    if (afterMs[k] >= 600) {
      EXPECT_EQ(level, 6) << "killed " << afterMs[k] << " ms after the win";
    }
  }
}

// A level from a share code, and a folder of player levels for the checker.
TEST_F(CliTest, PlayerLevelsFromACodeAndFromAFolder) {
  // A TNT block and no glass: won at the one-second mark, and the campaign stays at level 1.
  const std::string code = "GF1.ePnHi4LhQyuXcedf0CiIjgnhrIsoSHyUagGrrh49";
  // Both rounds use one data folder. Had the first win moved the campaign on, the second round
  // would report level 2.
  for (int round = 0; round < 2; ++round) {
    Result r = Run({"--level", code, "--autoplay", "--levels", "1"});
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("level 1 (layout 0): won after 0 shots"), std::string::npos) << r.output;
  }
  // The first twenty characters keep the code's opening, so it is recognised as a level code and
  // refused for being cut short.
  Result bad = Run({"--level", code.substr(0, 20)});
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.output.find("--level: level code: truncated"), std::string::npos) << bad.output;

  std::string text;
  {
    std::ifstream in(fs::path(GF_SOURCE_ASSETS) / "Levels/Level_3.json");
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  // A level of the player's own passes; a built-in one saved as theirs is a near-copy of it.
  fs::create_directories(dir / "MyLevels");
  fs::copy_file(fs::path(GF_TEST_ASSETS) / "PlayerLevels/Pair.json", dir / "MyLevels/Pair.json");
  // The player's level passes by itself first, so the failure further down can be laid to the file
  // that is added.
  Result r = Run({"--check-layouts", (dir / "MyLevels").string(), "--fresh-only", "-j", "1"});
  EXPECT_EQ(r.code, 0) << r.output;
  for (const char* says : {"layout 0 Pair", "summary: 1 layouts, 1 stable, 1 won", "all layouts pass"})
    EXPECT_NE(r.output.find(says), std::string::npos) << says << "\n" << r.output;
  // The text is that of built-in layout 3, which the checker has to name. Tower comes after Pair
  // in the alphabet and is listed as layout 1.
  Write("MyLevels/Tower.json", text);
  // The verdict has to be the same with one job and with the work divided between two.
  for (const char* jobs : {"1", "2"}) {
    r = Run({"--check-layouts", (dir / "MyLevels").string(), "--fresh-only", "-j", jobs});
    EXPECT_EQ(r.code, 1) << r.output;
    for (const char* says : {"layout 0 Pair, layout 1 Tower", "NEAR-COPY of built-in layout 3", "FAILED: 1\n"})
      EXPECT_NE(r.output.find(says), std::string::npos) << says << "\n" << r.output;
  }
  fs::remove(dir / "MyLevels/Tower.json");
  // One level that names what a level may not hold fails the check, naming the file.
  Write("MyLevels/Sneaky.json", R"({"template": "Scenes/Level"})");
  // Tower.json has been removed, so the failure is due to the new file alone.
  r = Run({"--check-layouts", (dir / "MyLevels").string(), "--fresh-only", "-j", "1"});
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("Sneaky.json: node 'Node': template \"Scenes/Level\""), std::string::npos) << r.output;
}

// A level built in the editor by presses and drags only (points at 540x960): two platforms, a
// ring of glass, an obstacle, a TNT block; played to a win by the bot, saved and shared. The
// code opened in a fresh data folder ("Edit a copy", saved there) gives the same file byte for
// byte and the same checker report.
TEST_F(CliTest, ALevelBuiltInTheEditorPlaysSharesAndComesBackTheSame) {
  std::string script = R"(load-scene Editor
wait-frames 3
press EmptyBut
# two platforms (the palette's first entry)
press PaletteBut0
tap 270 599
tap 270 341
# a ring of glass on the first, two cylinders on the second
press PaletteBut3
tap 270 599
press PaletteBut1
tap 308 341
tap 232 341
# a spinner beside the line of fire, a TNT block on the other side
press PaletteBut7
tap 472 405
press PaletteBut12
tap 68 405
press PaletteBut12
# the second platform dragged nearer (its glass comes along), the TNT moved in a little
drag 270 307 270 341 0.3
drag 68 405 108 405 0.3
wait-frames 2
dump-texts @/built.json
press PlayBut
wait-frames 5
dump-state @/playing.json
wait-seconds 40
dump-state @/back.json
press SaveBut
press ShareBut
wait-frames 2
dump-texts @/shared.json
)";
  // Each "@/" in the script becomes the path of the test's folder, which is not known when the
  // text is written. The search starts from the beginning after each replacement, so the loop ends
  // when no "@/" is left.
  for (size_t at; (at = script.find("@/")) != std::string::npos;) script.replace(at, 2, dir.string() + "/");
  const std::string build = Write("build.txt", script);
  // Script and bot share this run: the script builds the level and presses Play, and the bot then
  // shoots during the 40 seconds in which the script waits. That wait has to be long enough for
  // the win and the return to the editor, or the Save that follows would find another scene.
  Result r = Run({"--autoplay", "--script", build});
  ASSERT_EQ(r.code, 0) << r.output;
  // The bot won it in the level scene, and going on came back to the editor.
  EXPECT_NE(r.output.find("level 1 (layout 0): won after"), std::string::npos) << r.output;
  EXPECT_EQ(Json("playing.json")["scene"], "Level");
  // Two cylinders were set on the second platform one by one, so the ring accounts for the other
  // six.
  EXPECT_EQ(Json("playing.json")["cylindersCount"], 8);
  EXPECT_EQ(Json("back.json")["scene"], "Editor");
  EXPECT_EQ(Json("built.json")["StatusText"], "");  // nothing was refused
  const fs::path saved = dir / "data/MyLevels/My level 1.json";
  ASSERT_TRUE(fs::exists(saved));
  nlohmann::json layout;
  {
    std::ifstream in(saved);
    layout = nlohmann::json::parse(in);
  }
  std::vector<std::string> names;
  for (const auto& c : layout["children"]) names.push_back(c["name"]);
  // The order counts as well: platforms with their glass, then the spinner and the block, then the
  // floor and walls that catch what falls, for which the script placed nothing.
  EXPECT_EQ(names, (std::vector<std::string>{"Group0", "Group1", "Spinner0", "Tnt0", "CatchFloor", "CatchWall0",
                                              "CatchWall1", "CatchWall2", "CatchWall3"}));
  EXPECT_EQ(layout["children"][1]["position"], (nlohmann::json{0, 0, 13}));  // dragged from 14.5
  std::string code = Json("shared.json")["ShareCodeText"];
  // The label shows the code with spaces in it. They are taken out before the code is handed to
  // --level.
  code.erase(std::remove(code.begin(), code.end(), ' '), code.end());
  ASSERT_EQ(code.rfind("GF1.", 0), 0u) << code;

  const std::string open = Write("open.txt", "wait-frames 3\npress EditCopyBut\nwait-frames 3\npress SaveBut\n");
  const fs::path fresh = dir / "fresh";
  // Naming a data folder keeps Run from adding the usual one, so the level can come from the code
  // alone and not from the first run's saved file.
  r = Run({"--data-dir", fresh.string(), "--level", code, "--script", open});
  ASSERT_EQ(r.code, 0) << r.output;
  auto bytes = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Equal bytes say more than equal JSON: the order of the keys and the way numbers are written
  // survive the trip through the code too.
  EXPECT_EQ(bytes(fresh / "MyLevels/My level 1.json"), bytes(saved));

  auto report = [&](const fs::path& folder) {
    Result c = Run({"--check-layouts", folder.string(), "-j", "2"});
    EXPECT_EQ(c.code, 0) << c.output;
    // The first line names the folder, which differs between the two calls, so the comparison
    // starts at the first line break.
    return c.output.substr(c.output.find('\n'));  // past the line naming the folder
  };
  std::string first = report(dir / "data/MyLevels");
  EXPECT_NE(first.find("won in 1/5"), std::string::npos) << first;
  EXPECT_EQ(report(fresh / "MyLevels"), first);
}

// --export-level: a saved level written for an --assets folder plays from it, and the checker
// reports on it as on the saved level. The level is outside input, and nothing is written
// outside the folder given.
TEST_F(CliTest, AnExportedLevelPlaysFromItsAssetsFolderAndChecksTheSame) {
  fs::create_directories(dir / "data/MyLevels");
  fs::copy_file(fs::path(GF_TEST_ASSETS) / "PlayerLevels/Pair.json", dir / "data/MyLevels/Pair.json");
  const fs::path out = dir / "out";
  Result r = Run({"--export-level", "Pair", out.string()});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("exported Pair as " + (out / "Levels/Level_0.json").string()), std::string::npos) << r.output;
  // Exporting the same level again has to find the file it made before. A fresh number each time
  // would leave a Level_1.json, which the next check rules out.
  r = Run({"--export-level", "Pair", out.string()});  // the same level: the same file
  EXPECT_NE(r.output.find("Level_0.json"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(out / "Levels/Level_1.json"));

  r = Run({"--assets", out.string(), "--autoplay", "--levels", "1"});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("level 1 (layout 0): won after"), std::string::npos) << r.output;
  auto report = [&](const fs::path& folder) {
    Result c = Run({"--check-layouts", folder.string(), "-j", "2"});
    EXPECT_EQ(c.code, 0) << c.output;
    // The min covers an output without "states:": find then returns its largest value, and substr
    // would throw, whereas starting at the text's end gives an empty string that the checks below
    // report.
    return c.output.substr(std::min(c.output.size(), c.output.find("states:")));  // past the folder's line
  };
  const std::string saved = report(dir / "data/MyLevels");
  EXPECT_NE(saved.find("won in 1/5"), std::string::npos) << saved;
  EXPECT_EQ(report(out), saved);

  // Given a number, that file; the folders it refuses, each before writing anything.
  EXPECT_EQ(Run({"--export-level", "Pair", out.string(), "12"}).code, 0);
  EXPECT_TRUE(fs::exists(out / "Levels/Level_12.json"));
  // The folder to which the planted links lead. A link is tried at each depth of the path:
  // "linked" is the output folder itself, "sneaky" has one in place of Levels, and "planted" has
  // one where the level file goes.
  const fs::path elsewhere = dir / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, dir / "linked");
  Write("afile", "x");
  fs::create_directories(dir / "sneaky");
  fs::create_directory_symlink(elsewhere, dir / "sneaky/Levels");
  fs::create_directories(dir / "planted/Levels");
  Write("elsewhere/target.json", "kept");
  fs::create_symlink(elsewhere / "target.json", dir / "planted/Levels/Level_0.json");
  struct Case {
    std::vector<std::string> args;
    // 2 when the command line or the folder it names is refused, 1 when the level cannot be read
    // or its file cannot be written.
    int code;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"--export-level", "Pair", (dir / "linked").string()}, 2, "linked is a link"},
      {{"--export-level", "Pair", (dir / "afile").string()}, 2, "afile is not a folder"},
      {{"--export-level", "Pair", (dir / "sneaky").string()}, 1, "Levels: is a link"},
      {{"--export-level", "Nope", out.string()}, 1, "Nope.json: cannot read file"},
      {{"--export-level", "../Pair", out.string()}, 1, "level name '../Pair'"},
      {{"--export-level", "Pair", out.string(), "295"}, 2, "--export-level needs a whole number from 0 to 294"},
      {{"--export-level", "Pair"}, 2, "--export-level needs a saved level's name and a folder"},
      {{"--export-level", "Pair", out.string(), "--autoplay"}, 2, "only with --data-dir, not with --autoplay"},
  };
  for (const Case& c : cases) {
    r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.back() << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.says << "\n" << r.output;
  }
  // The listing must be exactly the one file put there beforehand, so none of the refused exports
  // left anything behind the links.
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(elsewhere), {}), std::vector<fs::path>{elsewhere / "target.json"});
  // A planted link where the file goes is replaced, never written through.
  r = Run({"--export-level", "Pair", (dir / "planted").string(), "0"});
  EXPECT_EQ(r.code, 0) << r.output;
  // The two halves belong together: the path now holds a file of its own, and the link's former
  // target still has its old text.
  EXPECT_FALSE(fs::is_symlink(dir / "planted/Levels/Level_0.json"));
  std::ifstream kept(elsewhere / "target.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
}

// --edit FILE: a saved level is saved back under its name; any other layout as a new level.
TEST_F(CliTest, EditOpensASavedLevelOrALayoutFile) {
  std::string text;
  {
    std::ifstream in(fs::path(GF_SOURCE_ASSETS) / "Levels/Level_3.json");
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Two files with the same text, one in the folder of saved levels and one outside it. How each
  // is saved can then depend on nothing but where it lies.
  const std::string saved = Write("data/MyLevels/Tower.json", text);
  const std::string loose = Write("elsewhere/Level_3.json", text);
  const std::string save = Write("save.txt", "wait-frames 3\npress SaveBut\nwait-frames 1\n");
  Result r = Run({"--edit", saved, "--script", save});
  ASSERT_EQ(r.code, 0) << r.output;
  // No new level has appeared, so the save went back to the file that was opened, which is read
  // next.
  EXPECT_FALSE(fs::exists(dir / "data/MyLevels/My level 1.json"));
  nlohmann::json back;
  {
    std::ifstream in(saved);
    back = nlohmann::json::parse(in);
  }
  // The text came from a layout file called Level_3, and the saved level carries the name of the
  // file it is kept in.
  EXPECT_EQ(back["name"], "Tower");
  r = Run({"--edit", loose, "--script", save});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(fs::exists(dir / "data/MyLevels/My level 1.json"));
}
