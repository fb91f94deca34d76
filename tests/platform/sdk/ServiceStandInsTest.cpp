// The local analytics client with its remote configuration, the app-events stand-in, the
// address openers and the settings that choose them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/sdk/LocalAnalytics.h"
#include "platform/sdk/LocalAppEvents.h"
#include "platform/core/MainThread.h"
#include "platform/sdk/ServiceSettings.h"
#include "platform/sdk/UrlOpener.h"
#include "platform/time/Time.h"

namespace fs = std::filesystem;

namespace gf {
namespace {

// Runs the local services against real files in a temporary folder of the test's own and reads
// back the JSON lines, log lines and results they leave. Frame moves the clock a sixtieth of a
// second and then pumps the queue, so delayed work happens only when a test asks for it. The
// settings tests need neither folder nor clock: they layer texts and command-line values in one
// SettingsFile, which ServiceSettings::From checks and converts. A bad setting surfaces as a
// SettingsError whose wording is part of what is tested.
void Frame() {
  ++Time::frameCount;
  Time::unscaledTime += 1.0 / 60;
  MainThread::Pump();
}

class StandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetQuiet(true);
    Time::Reset();
    MainThread::Clear();
    // The process id and test name keep test processes running side by side out of each other's
    // folders.
    dir = fs::temp_directory_path() / ("gf-sdk-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    Paths::SetDataDir(dir);
  }
  void TearDown() override {
    MainThread::Clear();
    fs::remove_all(dir);
  }
  // The temporary stream closes at the end of the statement, so the text is in the file before a
  // client opens it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  // A line that is not JSON makes parse throw, so a half-written record fails the test. A missing
  // file gives an empty list.
  std::vector<nlohmann::json> Lines(const std::string& name) {
    std::vector<nlohmann::json> out;
    std::ifstream f(dir / name);
    for (std::string l; std::getline(f, l);) out.push_back(nlohmann::json::parse(l));
    return out;
  }
  fs::path dir;
};

struct RemoteCase {
  const char* name;
  const char* file;  // nullptr: no file
  bool ready;
  std::string expectLvlIncome;
  const char* logFragment;  // nullptr: no error line
};

class RemoteConfigTest : public StandInTest, public ::testing::WithParamInterface<RemoteCase> {};

TEST_P(RemoteConfigTest, IsReadyTheFrameAfterInitialiseAndABrokenFileNever) {
  const RemoteCase& c = GetParam();
  if (c.file) Write("remote.json", c.file);
  LocalAnalytics a("remote.json");
  log::Capture cap;
  a.Initialize();
  // Nothing may be ready in the frame of the call itself, so a caller asking right after
  // Initialize gets its own default back.
  EXPECT_FALSE(a.IsRemoteConfigsReady());
  EXPECT_EQ(a.GetRemoteConfigsValueAsString("LvlIncome", "100"), "100");
  Frame();
  EXPECT_EQ(a.IsRemoteConfigsReady(), c.ready);
  EXPECT_EQ(a.GetRemoteConfigsValueAsString("LvlIncome", "100"), c.expectLvlIncome);
  EXPECT_EQ(a.GetRemoteConfigsValueAsString("Absent", "x"), "x");
  if (c.logFragment) {
    ASSERT_EQ(cap.Lines().size(), 1u);
    EXPECT_NE(cap.Lines()[0].find((dir / "remote.json").string()), std::string::npos) << cap.Lines()[0];
    EXPECT_NE(cap.Lines()[0].find(c.logFragment), std::string::npos) << cap.Lines()[0];
  }
}

// An array 100000 levels deep, to show that nested input neither exhausts the stack nor spoils the
// other key. The case keeps just the c_str() pointer, so the string must live through the whole
// run.
const std::string kDeepRemote =
    R"({"LvlIncome": "250", "x": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
// A fault in the file as a whole leaves it never ready, while a bad value costs just its own key
// and LvlIncome still reads 250. The number 1e400 is of the first kind: it is beyond the range of
// a double, so parsing itself fails. A plain number comes back as text.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteConfigTest,
    ::testing::Values(RemoteCase{"Text", R"({"LvlIncome": "250", "Magnets": "20"})", true, "250", nullptr},
                      RemoteCase{"Number", R"({"LvlIncome": 250})", true, "250", nullptr},
                      RemoteCase{"Missing", nullptr, false, "100", "no such file; it never becomes ready"},
                      RemoteCase{"NotJson", "{\n  \"LvlIncome\": 250,,\n}", false, "100", "not JSON (" },
                      RemoteCase{"NotAnObject", "[1, 2]", false, "100", "expected an object of keys, got array"},
                      RemoteCase{"NumberOverflow", R"({"LvlIncome": 1e400})", false, "100", "number overflow"},
                      RemoteCase{"Deep", kDeepRemote.c_str(), true, "250", "key \"x\" must be text or a number, got array"},
                      RemoteCase{"OneBadKey", R"({"LvlIncome": "250", "Magnets": {"a": 1}})", true, "250",
                                 "key \"Magnets\" must be text or a number, got object"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StandInTest, RemoteConfigArrivesAfterItsDelay) {
  Write("remote.json", R"({"LvlIncome": "250"})");
  LocalAnalytics a("remote.json", 0.5);
  a.Initialize();
  // At 60 frames a second the delay of 0.5 is 30 frames: 29 reach about 0.483 and the next one
  // makes it due.
  for (int i = 0; i < 29; ++i) Frame();
  EXPECT_FALSE(a.IsRemoteConfigsReady()) << "29 frames are less than half a second";
  EXPECT_EQ(a.GetRemoteConfigsValueAsString("LvlIncome", "100"), "100");
  Frame();
  EXPECT_TRUE(a.IsRemoteConfigsReady());
  EXPECT_EQ(a.GetRemoteConfigsValueAsString("LvlIncome", "100"), "250");
}

TEST_F(StandInTest, RemoteConfigSetToNoneNeverBecomesReady) {
  LocalAnalytics a("");
  a.Initialize();
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_FALSE(a.IsRemoteConfigsReady());
}

TEST_F(StandInTest, EventsAreJsonLinesWithTimeAndFrameAndAnUnwritableFileLogsOnce) {
  LocalAnalytics a("");
  // Clock and frame are set by hand so that the expected record is known in full. The stamp
  // follows Time::time, which Frame leaves alone.
  Time::time = 2.5;
  Time::frameCount = 150;
  a.ProgressionEvent(AnalyticsClient::Progression::Start, "Level_7");
  a.AdEvent(AnalyticsClient::AdAction::FailedShow, AnalyticsClient::AdType::RewardedVideo, "local", "null", -23);
  auto lines = Lines("analytics.jsonl");
  ASSERT_EQ(lines.size(), 2u);
  // Compares the whole object, so an extra or missing field fails as well as a wrong one; the
  // order of keys does not matter.
  EXPECT_EQ(lines[0], (nlohmann::json{{"kind", "progression"}, {"status", "start"}, {"name", "Level_7"},
                                      {"time", 2.5}, {"frame", 150}}));
  EXPECT_EQ(lines[1]["action"], "FailedShow");
  EXPECT_EQ(lines[1]["adType"], "RewardedVideo");
  EXPECT_EQ(lines[1]["placement"], "null");
  EXPECT_EQ(lines[1]["duration"], -23);

  fs::remove(dir / "analytics.jsonl");
  fs::create_directory(dir / "analytics.jsonl");  // cannot be appended to
  log::Capture cap;
  for (int i = 0; i < 3; ++i) a.ProgressionEvent(AnalyticsClient::Progression::Complete, "Level_7");
  EXPECT_EQ(cap.Lines().size(), 1u);
  fs::remove(dir / "analytics.jsonl");
  a.ProgressionEvent(AnalyticsClient::Progression::Complete, "Level_7");
  EXPECT_EQ(Lines("analytics.jsonl").size(), 1u);
  // Two events before the failure and one after it; the three that could not be written are not
  // counted.
  EXPECT_EQ(a.log().count(), 3);
}

TEST_F(StandInTest, AppEventsStartInALaterFrameAndDropWhatComesBefore) {
  LocalAppEvents e;
  // Dropped, not kept for later: the file read below starts with init and holds four lines, none
  // of them this one.
  e.LogAppEvent("Early", std::nullopt, nlohmann::json::object());
  bool done = false;
  e.Init([&] {
    done = true;
    // The activate line has to land right after init, so the client must accept calls from within
    // its own callback.
    e.ActivateApp();
  });
  EXPECT_FALSE(done);
  EXPECT_FALSE(e.IsInitialized());
  Frame();
  ASSERT_TRUE(done);
  e.LogAppEvent("AdWatched", 1.0, {{"placement", "3xReward"}});
  e.SetDataProcessingOptions({"LDU"}, 1, 1000);
  auto lines = Lines("app-events.jsonl");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["kind"], "init");
  EXPECT_EQ(lines[1]["kind"], "activate");
  EXPECT_EQ(lines[2]["name"], "AdWatched");
  EXPECT_EQ(lines[2]["valueToSum"], 1.0);
  EXPECT_EQ(lines[2]["params"], (nlohmann::json{{"placement", "3xReward"}}));
  EXPECT_EQ(lines[3]["options"], nlohmann::json::array({"LDU"}));
  EXPECT_EQ(lines[3]["state"], 1000);
}

struct AddressCase {
  const char* url;
  bool accepted;
};

class AddressTest : public StandInTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(AddressTest, OnlyHttpAndHttpsAddressesAreOpened) {
  RecordingUrlOpener r;
  log::Capture cap;
  EXPECT_EQ(r.Open(GetParam().url), GetParam().accepted);
  EXPECT_EQ(r.opened.size(), GetParam().accepted ? 1u : 0u);
  if (!GetParam().accepted) {
    ASSERT_EQ(cap.Lines().size(), 1u);
    EXPECT_NE(cap.Lines()[0].find("open address: refused"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AddressTest,
                         ::testing::Values(AddressCase{"https://example.com/app?id=1", true},
                                           AddressCase{"HTTP://Example.com", true},
                                           AddressCase{"https://a.b/c;d$(touch${IFS}x)`e`|f&g", true},
                                           AddressCase{"file:///etc/passwd", false},
                                           AddressCase{"javascript:alert(1)", false},
                                           AddressCase{"--help", false}, AddressCase{"ftp://host/x", false},
                                           AddressCase{"https://", false}, AddressCase{"https:///path", false},
                                           AddressCase{"https://host/a b", false},
                                           AddressCase{"https://host/\n--x", false}, AddressCase{"", false}));

TEST_F(StandInTest, TheDesktopOpenerRunsTheProgramWithTheAddressAsItsOneArgumentAndNoShell) {
  fs::path out = dir / "args.txt";
  fs::path script = dir / "opener.sh";
  // The script notes its argument count and first argument. The stream closes at the end of the
  // statement; a script still open for writing could fail to start.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out.string() << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  DesktopUrlOpener opener(script.string());
  // A shell would expand this and create the file pwned. ${IFS} stands where a space would be,
  // since an address with a space is refused before the program runs.
  const std::string url = "https://a.b/c;touch%20x$(touch${IFS}" + (dir / "pwned").string() + ")";
  ASSERT_TRUE(opener.Open(url));
  // Open returns without waiting for the program, so this polls up to 200 times for 10 ms, about
  // two seconds. The file exists as soon as the script's redirection opens it, before printf has
  // written, hence the short sleep after the loop.
  for (int i = 0; i < 200 && !fs::exists(out); ++i) ::usleep(10000);  // the opener runs on its own
  ::usleep(20000);
  std::ifstream f(out);
  std::string count, arg;
  std::getline(f, count);
  std::getline(f, arg);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(arg, url);
  EXPECT_FALSE(fs::exists(dir / "pwned"));

  // Removed first, so that the file could come back only if the refused address had started the
  // program.
  fs::remove(out);
  EXPECT_FALSE(opener.Open("file:///etc/passwd"));
  ::usleep(50000);
  EXPECT_FALSE(fs::exists(out)) << "a refused address never reaches the program";

  log::Capture cap;
  DesktopUrlOpener missing((dir / "no-such-opener").string());
  EXPECT_FALSE(missing.Open("https://example.com"));
  EXPECT_TRUE(cap.Contains("open address: cannot run"));
}

// --- settings ---

const std::string kKey(86, 'k');
const std::string kUnit = "0123456789abcdef";

// The first layer, over which a test puts a second source. It has to set the key, without which
// From throws; the name given to ReadText is what error messages begin with.
SettingsFile Base() {
  SettingsFile f;
  f.ReadText("ads.sdk_key = " + kKey + "\nads.rewarded_ad_unit = " + kUnit + "\n", "build.ini");
  return f;
}

TEST(Settings, FileThenCommandLineKeyByKey) {
  SettingsFile f = Base();
  f.ReadText("# a comment\n\nads.fill = none\nads.ad_seconds = 2\nurl_opener = record\n"
             "store_url = https://example.com/store#top\nanalytics.remote_seconds = 0.5\n",
             "mine.ini");
  // The last source wins for its own key alone: the fill goes from none to fail-show, while the 2
  // seconds from mine.ini stay.
  f.Set("ads.fill", "fail-show", "--ads");
  ServiceSettings s = ServiceSettings::From(f);
  EXPECT_EQ(s.ads.fill, AdFill::FailShow);
  EXPECT_EQ(s.ads.adSeconds, 2);
  EXPECT_EQ(s.ads.loadSeconds, 0.5);
  EXPECT_EQ(s.opener, ServiceSettings::Opener::Record);
  // A # at the head of a line starts a comment, but inside a value it is kept.
  EXPECT_EQ(s.storeUrl, "https://example.com/store#top");
  EXPECT_EQ(s.sdkKey, kKey);
  EXPECT_EQ(s.rewardedAdUnit, kUnit);
  EXPECT_EQ(s.remoteConfig, "remote-config.json");
  EXPECT_EQ(s.remoteDelaySeconds, 0.5);
}

TEST(Settings, TheKeyFromTheEnvironmentWinsOverTheFile) {
  const std::string env(86, 'E');
  ::setenv(ServiceSettings::kSdkKeyEnv, env.c_str(), 1);
  ServiceSettings s = ServiceSettings::From(Base());
  EXPECT_EQ(s.sdkKey, env);
  ::setenv(ServiceSettings::kSdkKeyEnv, "short", 1);
  try {
    // A malformed key in the environment is an error even though the file has a good one; there is
    // no falling back. The variable is removed at the end because it would override the file in
    // later tests of this process.
    ServiceSettings::From(Base());
    ADD_FAILURE() << "a malformed key from the environment passed";
  } catch (const SettingsError& e) {
    EXPECT_NE(std::string(e.what()).find("environment variable GLASSFALL_ADS_SDK_KEY: ads.sdk_key must be 86"),
              std::string::npos)
        << e.what();
  }
  ::unsetenv(ServiceSettings::kSdkKeyEnv);
}

struct BadSetting {
  const char* name;
  std::string text;  // a second file, "mine.ini", read over the build's
  std::string message;
  std::string secret;  // must not appear in the message
};

class BadSettingTest : public ::testing::TestWithParam<BadSetting> {};

TEST_P(BadSettingTest, IsAnErrorNamingFileLineAndKeyButNotTheValue) {
  const BadSetting& c = GetParam();
  try {
    SettingsFile f;
    // This case starts empty, because Base would supply the very key it expects to be absent.
    if (c.name != std::string("MissingKey")) f = Base();
    f.ReadText(c.text, "mine.ini");
    ServiceSettings::From(f);
    ADD_FAILURE() << "accepted";
  } catch (const SettingsError& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
    EXPECT_FALSE(e.fromCommandLine);
    // Searching for an empty string finds a match at position 0, so cases with nothing to hide
    // must skip the check.
    if (!c.secret.empty()) {
      EXPECT_EQ(std::string(e.what()).find(c.secret), std::string::npos);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadSettingTest,
    ::testing::Values(
        BadSetting{"NoEquals", "\nads.fill fill\n", "mine.ini:2: expected key = value", ""},
        BadSetting{"NoKey", "= 3\n", "mine.ini:1: a setting without a key", ""},
        BadSetting{"Twice", "ads.fill = fill\nads.fill = none\n", "mine.ini:2: ads.fill is set twice in this file", ""},
        BadSetting{"Unknown", "ads.fil = fill\n", "mine.ini:1: unknown setting ads.fil", ""},
        BadSetting{"Fill", "ads.fill = sometimes\n", "mine.ini:1: ads.fill needs fill, none, fail-show or slow", ""},
        BadSetting{"Seconds", "ads.ad_seconds = -1\n",
                   "mine.ini:1: ads.ad_seconds needs a number of seconds from 0 to 3600", ""},
        BadSetting{"SecondsText", "ads.load_seconds = 1s\n",
                   "mine.ini:1: ads.load_seconds needs a number of seconds from 0 to 3600", ""},
        BadSetting{"ShortKey", "ads.sdk_key = TopSecret_123\n",
                   "mine.ini:1: ads.sdk_key must be 86 letters, digits or underscores (it has 13 characters)",
                   "TopSecret"},
        BadSetting{"KeyWithADash", "ads.sdk_key = " + std::string(85, 'a') + "-\n",
                   "mine.ini:1: ads.sdk_key must be 86 letters, digits or underscores (it has 86 characters)",
                   "aaaa"},
        BadSetting{"UpperHexUnit", "ads.rewarded_ad_unit = 0123456789ABCDEF\n",
                   "mine.ini:1: ads.rewarded_ad_unit must be 16 lowercase hexadecimal digits (it has 16 characters)",
                   "ABCDEF"},
        BadSetting{"MissingKey", "ads.rewarded_ad_unit = " + kUnit + "\n", "settings: ads.sdk_key is not set", ""},
        BadSetting{"Opener", "url_opener = shell\n", "mine.ini:1: url_opener needs desktop, record or off", ""},
        BadSetting{"StoreUrl", "store_url = file:///x\n",
                   "mine.ini:1: store_url must be an http or https address: not an http or https address", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Settings, ACommandLineValueNamesItsOption) {
  SettingsFile f = Base();
  // A value set this way has no file or line, so the option name takes their place in the message.
  f.Set("ads.ad_seconds", "five", "--ad-seconds");
  try {
    ServiceSettings::From(f);
    ADD_FAILURE() << "accepted";
  } catch (const SettingsError& e) {
    EXPECT_EQ(std::string(e.what()), "--ad-seconds: ads.ad_seconds needs a number of seconds from 0 to 3600");
    EXPECT_TRUE(e.fromCommandLine);
  }
}

TEST(Settings, AMissingFileIsNamed) {
  SettingsFile f;
  EXPECT_THROW(
      {
        try {
          // The text is checked in the inner handler and the error rethrown, so that EXPECT_THROW
          // sees its type too.
          f.Read("/nonexistent/settings.ini");
        } catch (const SettingsError& e) {
          EXPECT_STREQ(e.what(), "/nonexistent/settings.ini: cannot read the settings file (No such file or directory)");
          throw;
        }
      },
      SettingsError);
}

}  // namespace
}  // namespace gf
