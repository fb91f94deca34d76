// The game as a player or a maker starts it: the command line, scripts, exit codes, a kill.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/store/PrefsStore.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  int code = -1;
  std::string output;  // stdout and stderr
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("gf-cli-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Write(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    return p.string();
  }

  Result Run(std::vector<std::string> args) {
    std::string cmd = std::string(GF_GLASSFALL_BIN) + " --headless --data-dir " + (dir / "data").string();
    for (auto& a : args) cmd += " '" + a + "'";
    cmd += " 2>&1";
    Result r;
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

  nlohmann::json Json(const std::string& name) {
    std::ifstream f(dir / name);
    return nlohmann::json::parse(f);
  }

  fs::path dir;
};

TEST_F(CliTest, BadOptionsPrintUsageAndExitTwo) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--bogus"}, {"--seconds", "soon"}, {"--seed"},
                                        {"--levels", "3"}}) {
    Result r = Run(args);
    EXPECT_EQ(r.code, 2) << args[0] << "\n" << r.output;
    EXPECT_NE(r.output.find("usage: glassfall"), std::string::npos) << r.output;
  }
}

TEST_F(CliTest, ScriptErrorsNameTheirLineAndExitTwo) {
  std::string s = Write("bad.txt", "wait-frames 2\n# fine\nfly-away 3\n");
  Result r = Run({"--script", s});
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("bad.txt:3: unknown command 'fly-away'"), std::string::npos) << r.output;
  s = Write("bad2.txt", "set-pref CurLevel int many\n");
  r = Run({"--script", s});
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("bad2.txt:1:"), std::string::npos) << r.output;
}

TEST_F(CliTest, ABrokenLayoutIsARunTimeErrorNamingFileNodeAndField) {
  Write("assets/Levels/Level_0.json",
        R"({"name":"Level_0","children":[{"name":"Spin","components":[{"type":"Obstacle","RotationSpeed":"fast"}]}]})");
  Result r = Run({"--assets", (dir / "assets").string(), "--seconds", "1"});
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("Level_0.json: node 'Level_0/Spin': component 'Obstacle': field 'RotationSpeed'"),
            std::string::npos)
      << r.output;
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
  Result r = Run({"--script", s});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(Json("s1.json")["layoutIndex"], 0);
  EXPECT_EQ(Json("s1.json")["scene"], "Level");
  EXPECT_EQ(Json("p.json")["CurLevel"], 296);
  EXPECT_EQ(Json("p.json")["BoosterType"], "NoAds");

  // An empty layout (the test assets' layout 0) is won one second after it starts.
  fs::remove_all(dir / "data");
  s = Write("b.txt", "wait-seconds 0.95\ndump-state " + (dir / "s2.json").string() + "\nwait-seconds 0.1\ndump-state " +
                         (dir / "s3.json").string() + "\n");
  r = Run({"--assets", GF_TEST_ASSETS, "--script", s});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(Json("s2.json")["gameCondition"], "Started");
  EXPECT_EQ(Json("s3.json")["gameCondition"], "Finished");
  EXPECT_NEAR(Json("s3.json")["time"].get<double>(), 1.05, 0.02);
}

TEST_F(CliTest, AnUnknownTagOrBehaviourIsRefused) {
  Write("assets/Levels/Level_0.json", R"({"name":"Level_0","children":[{"name":"C","tag":"Cylindr"}]})");
  Result r = Run({"--assets", (dir / "assets").string(), "--seconds", "1"});
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("Level_0.json: node 'Level_0/C': field 'tag': unknown tag \"Cylindr\""), std::string::npos)
      << r.output;
  Write("assets/Levels/Level_0.json", R"({"name":"Level_0","children":[{"name":"C","components":[{"type":"Cylinderr"}]}]})");
  r = Run({"--assets", (dir / "assets").string(), "--seconds", "1"});
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("node 'Level_0/C': component 'Cylinderr': unknown behaviour"), std::string::npos) << r.output;
}

TEST_F(CliTest, AFailedExpectationExitsThree) {
  std::string s = Write("e.txt", "wait-frames 2\nexpect-text CurLevelText Level 7\n");
  Result r = Run({"--script", s});
  EXPECT_EQ(r.code, 3) << r.output;
  EXPECT_NE(r.output.find("'CurLevelText' reads \"Level 1\", expected \"Level 7\""), std::string::npos) << r.output;
  s = Write("p.txt", "wait-frames 2\npress NoSuchButton\n");
  EXPECT_EQ(Run({"--script", s}).code, 3);
}

TEST_F(CliTest, ScreenshotsAreWrittenHeadless) {
  std::string png = (dir / "shot.png").string();
  std::string s = Write("s.txt", "wait-frames 3\nscreenshot " + png + "\n");
  Result r = Run({"--script", s});
  if (r.output.find("no renderer") != std::string::npos) GTEST_SKIP() << "built without the renderer";
  ASSERT_EQ(r.code, 0) << r.output;
  std::ifstream f(png, std::ios::binary);
  char sig[8] = {};
  f.read(sig, 8);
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
  ASSERT_GE(j.size(), 3u);
  std::vector<int> won;
  for (auto& a : j)
    if (a["result"] == "won") won.push_back(a["level"].get<int>());
  EXPECT_EQ(won, (std::vector<int>{1, 2, 3})) << j.dump();
  EXPECT_EQ(j.back()["result"], "won") << j.dump();
  EXPECT_EQ(j[0]["layout"], 0);
  EXPECT_GT(j[0]["shots"].get<int>(), 0);
  EXPECT_NE(r.output.find("level 1 (layout 0): won"), std::string::npos) << r.output;
}

// With --bot-ads the bot watches the ads it is offered to the end and says which; without, none.
TEST_F(CliTest, TheBotWatchesRewardedAdsOnlyWhenAsked) {
  std::string report = (dir / "ads.json").string();
  Result r = Run({"--autoplay", "--bot-ads", "--ad-seconds", "1", "--levels", "1", "--report", report});
  ASSERT_EQ(r.code, 0) << r.output;
  auto a = Json("ads.json")["attempts"][0];
  ASSERT_EQ(a["result"], "won") << a.dump();
  EXPECT_EQ(a["ads"], (nlohmann::json{"GemsMultiplier-5 mins", "3xReward"})) << a.dump();
  EXPECT_NE(r.output.find("watched a rewarded ad: 3xReward"), std::string::npos) << r.output;

  fs::remove_all(dir / "data");
  r = Run({"--autoplay", "--ad-seconds", "1", "--levels", "1", "--report", report});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(Json("ads.json")["attempts"][0]["ads"], nlohmann::json::array());
  EXPECT_EQ(Run({"--bot-ads"}).code, 2);
}

// The triple reward as a script plays it: watched to the end, closed early, and with no ad.
TEST_F(CliTest, ScriptedTripleRewardPaysOnlyAWatchedAd) {
  struct Case {
    const char* ads;
    const char* during;  // what the script does while the ad would show
    const char* gems;
    int showEvents;
  };
  for (const Case& c : {Case{"fill", "wait-seconds 6", "900", 2}, Case{"fill", "wait-seconds 1\npress AdCloseBut\nwait-seconds 1", "300", 2},
                        Case{"none", "wait-seconds 6", "300", 0}}) {
    fs::remove_all(dir / "data");
    std::string s = Write("x3.txt", std::string("wait-seconds 6\nexpect-text GemsTotal 300\npress x3RewardButRT\n") + c.during +
                                        "\nwait-frames 30\nexpect-text GemsTotal " + c.gems + "\ndump-state " + (dir / "state.json").string() + "\n");
    Result r = Run({"--assets", GF_TEST_ASSETS, "--ads", c.ads, "--script", s});
    ASSERT_EQ(r.code, 0) << c.ads << " " << c.during << "\n" << r.output;
    EXPECT_EQ(Json("state.json")["timeScale"], 1.0) << c.during;
    std::ifstream f(dir / "data" / "analytics.jsonl");
    int shows = 0;
    for (std::string line; std::getline(f, line);) shows += nlohmann::json::parse(line).value("action", "") == "Show";
    EXPECT_EQ(shows, c.showEvents) << c.ads << " " << c.during;
  }
}

// A run killed at any moment keeps every store write older than half a second.
TEST_F(CliTest, KillNineLosesNothingOlderThanHalfASecond) {
  std::string script;
  for (int i = 1; i <= 80; ++i) script += "set-pref Counter int " + std::to_string(i) + "\nlog wrote " + std::to_string(i) + "\nwait-seconds 0.05\n";
  std::string s = Write("k.txt", script);
  for (int round = 0; round < 2; ++round) {
    fs::remove_all(dir / "data");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 2);
      ::close(out[0]);
      std::string data = (dir / "data").string();
      ::execl(GF_GLASSFALL_BIN, GF_GLASSFALL_BIN, "--headless", "--realtime", "--data-dir", data.c_str(), "--script",
              s.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    using Clock = std::chrono::steady_clock;
    std::vector<std::pair<Clock::time_point, int>> seen;
    std::string buf;
    // Timed from the first write, not from the launch: a loaded machine (or a sanitizer build)
    // can take a second or more just to start.
    auto killAt = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < killAt) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 10) > 0) {
        char c[512];
        ssize_t n = ::read(out[0], c, sizeof c);
        if (n <= 0) break;
        buf.append(c, static_cast<size_t>(n));
        size_t nl;
        while ((nl = buf.find('\n')) != std::string::npos) {
          std::string line = buf.substr(0, nl);
          buf.erase(0, nl + 1);
          if (line.rfind("wrote ", 0) != 0) continue;
          if (seen.empty()) killAt = Clock::now() + std::chrono::milliseconds(1200 + 700 * round);
          seen.emplace_back(Clock::now(), std::stoi(line.substr(6)));
        }
      }
    }
    auto killed = Clock::now();
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(out[0]);
    int mustHave = 0;
    for (auto& [t, v] : seen)
      if (killed - t >= std::chrono::milliseconds(500)) mustHave = v;
    ASSERT_GT(mustHave, 0) << "the run wrote too little before the kill";
    gf::log::SetQuiet(true);
    gf::PrefsStore::Open(dir / "data" / "prefs.db");
    EXPECT_GE(gf::PrefsStore::Instance().GetInt("Counter", 0), mustHave) << "round " << round;
    gf::PrefsStore::Close();
  }
}

}  // namespace

TEST_F(CliTest, SettingsErrorsNameWhereAndNeverTheValue) {
  std::string bad = Write("bad.ini", "# mine\nads.colour = red\n");
  struct Case {
    std::vector<std::string> args;
    int code;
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
    EXPECT_EQ(r.output.find("Short_Secret"), std::string::npos) << r.output;
  }
}

// A maker's folder of layouts: one line each and a summary; a near-copy fails the check.
TEST_F(CliTest, CheckLayoutsOfAFolder) {
  std::string level = R"({"name": "L", "children": [{"name": "G", "position": [0, 0, 8], "children": [
      {"name": "Platform", "tag": "Platform", "components": [{"type": "Platform"}, {"type": "CylinderCollider", "radius": 2, "height": 0.4}]},
      {"name": "C", "tag": "Cylinder", "position": [1.5, 0.7, 0], "components": [{"type": "Rigidbody", "mass": 20},
        {"type": "CylinderCollider", "radius": 0.25, "height": 1}, {"type": "Cylinder"}]}]},
    {"name": "Floor", "tag": "UnparentTrigger", "layer": 12, "position": [0, -3.5, 8],
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [90, 5, 90]}]}]})";
  Write("maker/Levels/Level_0.json", level);
  Result one = Run({"--check-layouts", (dir / "maker").string(), "--report", (dir / "r.json").string()});
  EXPECT_EQ(one.code, 0) << one.output;
  EXPECT_NE(one.output.find("layout   0  stable  won in 1/5"), std::string::npos) << one.output;
  EXPECT_NE(one.output.find("summary: 1 layouts, 1 stable, 1 won within 5 attempts"), std::string::npos) << one.output;
  EXPECT_EQ(Json("r.json")["layouts"][0]["wonIn"], 1);

  Write("maker/Levels/Level_1.json", level);
  Result two = Run({"--check-layouts", "--assets", (dir / "maker").string(), "--only", "1,0"});
  EXPECT_EQ(two.code, 1) << two.output;
  EXPECT_NE(two.output.find("NEAR-COPY of layout 0"), std::string::npos) << two.output;
  EXPECT_NE(two.output.find("FAILED: 1\n"), std::string::npos) << two.output;

  EXPECT_EQ(Run({"--check-layouts", "--only", "7-3"}).code, 2);
  EXPECT_EQ(Run({"--only", "3"}).code, 2);
}

TEST_F(CliTest, AScriptedRunWorksEveryControlOfTheLevelFlow) {
  Write("data/remote-config.json", R"({"LvlIncome": "250", "CoinPusherPr": "55"})");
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
                        "wait-frames 3\n"
                        "press RateBut\n"
                        "wait-frames 2\n"
                        "dump-prefs " + (dir / "p.json").string() + "\n");
  Result r = Run({"--set", "url_opener=record", "--script", s});
  ASSERT_EQ(r.code, 0) << r.output;
  nlohmann::json p = Json("p.json");
  EXPECT_EQ(p["Sounds"], 0);
  EXPECT_EQ(p["Vibrations"], 0);
  EXPECT_EQ(p["DateOfPrevSpin"], nullptr) << "the wheel was declined: the day stays open";
  EXPECT_EQ(p["OpenedCannons"], 12);
  EXPECT_EQ(p["Gems"], 0);
  EXPECT_EQ(p["CurLevel"], 1);
  EXPECT_EQ(p["RateUsNeedShow"], 0);
  EXPECT_EQ(p["LvlIncome"], 250);
  EXPECT_EQ(p["CoinPusherPrice"], 55);
  int levelsType = 0;
  for (auto& [k, v] : p.items())
    if (k.rfind("LevelsType_", 0) == 0) levelsType = v.get<int>();
  EXPECT_EQ(levelsType, 1);
}
