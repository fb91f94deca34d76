/*
 * Turns the command line into options and then does one of two jobs: check layouts, or play the
 * game. For play it builds the app, sets up language, pictures and sound, adds the drivers that
 * supply input, loads the first scene and runs it. Options are only collected in the loop, and
 * their combinations are judged afterwards, so their order does not matter. Exit code 2 stands for
 * a bad command line or script, 1 for other failures caught here.
 */
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/Language.h"
#include "game/Bot.h"
#include "game/PusherBot.h"
#include "game/Game.h"
#include "game/LayoutCheck.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Log.h"
#include "platform/core/NumberText.h"
#include "platform/core/SettingsFile.h"
#ifdef GF_HAVE_PRESENT
#include "platform/present/ScenePresenter.h"
#endif
#include "platform/scene/StateHash.h"
#include "platform/scene/Types.h"
#include "platform/ui/Lang.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {

// The caller picks the stream: asked-for help goes to standard output, help after an error to
// standard error.
void Usage(std::ostream& out) {
  out << "usage: glassfall [--headless] [--realtime] [--data-dir DIR] [--assets DIR] [--script FILE]\n"
         "                 [--seconds S] [--seed N] [--log FILE] [--verbose] [--screenshot FILE]\n"
         "                 [--autoplay] [--bot-ads] [--levels N] [--attempts N] [--bot-scene pusher --coins N] [--report FILE]\n"
         "                 [--record FILE] [--replay FILE]\n"
         "                 [--settings FILE] [--set KEY=VALUE] [--ads fill|none|fail-show|slow] [--ad-seconds S]\n"
         "                 [--lang CODE]\n"
         "       glassfall --check-layouts [DIR] [--assets DIR] [--only LIST] [--save-solutions] [--report FILE]\n";
}

// The page shows a run's end and its code (the browser has no exit status).
void ReportExit([[maybe_unused]] int code) {
#ifdef __EMSCRIPTEN__
  // A page that defines no gfExited is left alone. Outside the browser the function is empty,
  // hence the maybe_unused parameter.
  EM_ASM({ Module.gfExited && Module.gfExited($0); }, code);
#endif
}

// Ends the process from any depth, so no catch block in Main sees it and the destructors of Main's
// locals do not run. It calls ReportExit itself because main() is never returned to.
[[noreturn]] void Bad(const std::string& msg) {
  std::cerr << "glassfall: " << msg << "\n";
  Usage(std::cerr);
  ReportExit(2);
  std::exit(2);
}

bool ToDouble(const std::string& s, double& out) { return gf::ReadDouble(s, out); }

// "3,7,10-20": the layouts to check.
std::vector<int> ParseList(const std::string& s) {
  // Numbers stay in the order given and duplicates are kept: "3,7,10-12" gives 3, 7, 10, 11, 12.
  std::vector<int> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ',')) {
    double a = 0, b = 0;
    // Searching from index 1 leaves a leading minus with its number: "-5" is read as one value and
    // refused below as negative, while "10-20" splits into 10 and 20. A single number becomes a
    // range with equal ends.
    size_t dash = item.find('-', 1);
    bool ok = dash == std::string::npos ? ToDouble(item, a) && (b = a, true)
                                        : ToDouble(item.substr(0, dash), a) && ToDouble(item.substr(dash + 1), b);
    if (!ok || a < 0 || b < a || b > 100000 || a != static_cast<int>(a) || b != static_cast<int>(b))
      Bad("--only needs layout numbers like 3,7,10-20, got " + s);
    for (int i = static_cast<int>(a); i <= static_cast<int>(b); ++i) out.push_back(i);
  }
  // Reached with an empty list when the text has no items at all. An empty list must not be
  // returned, since Main reads an empty checkOpts.only as the option not being given.
  if (out.empty()) Bad("--only needs layout numbers like 3,7,10-20, got " + s);
  return out;
}

}  // namespace

static int Main(int argc, char** argv) {
  gf::AppOptions opts;
  bool autoplay = false, botAds = false;
  int levels = 0;
  int attempts = 0;
  int coins = 0;
  std::string botScene = "level";
  std::string report;
  bool check = false;
  layoutcheck::Options checkOpts;
  std::string replay;
  std::string langCode;  // this run only: the stored choice stays
  std::set<std::string> given;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Every option but --assets and --set is given once: a second one would silently win.
    if (a != "--assets" && a != "--set" && !given.insert(a).second) Bad("option " + a + " given twice");
    // Takes the next argument whatever it looks like and moves i past it, so "--report --verbose"
    // makes "--verbose" the report name. Call it once per option, as each call consumes an
    // argument.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Bad("option " + a + " needs a value");
      std::string v = argv[++i];
      if (v.empty()) Bad("option " + a + " needs a value, got an empty one");
      return v;
    };
    if (a == "--headless") opts.headless = true;
    else if (a == "--realtime") opts.realtime = true;
    else if (a == "--verbose") opts.verbose = true;
    else if (a == "--autoplay") autoplay = true;
    else if (a == "--bot-ads") botAds = true;
    else if (a == "--report") report = value();
    else if (a == "--check-layouts") {
      check = true;
      // An optional folder of layouts, searched like one given with --assets.
      if (i + 1 < argc && argv[i + 1][0] != '-') opts.assetDirs.push_back(argv[++i]);
    } else if (a == "--only") checkOpts.only = ParseList(value());
    else if (a == "--save-solutions") checkOpts.saveSolutions = true;
    else if (a == "--record") opts.record = value();
    else if (a == "--replay") replay = value();
    else if (a == "--bot-scene") {
      botScene = value();
      if (botScene != "pusher" && botScene != "level") Bad("--bot-scene is level or pusher, got " + botScene);
    } else if (a == "--coins") {
      std::string v = value();
      double d = 0;
      if (!ToDouble(v, d) || d < 1 || d > 1e6 || d != std::floor(d)) Bad("--coins needs a whole number from 1 to 1000000, got " + v);
      // The cast comes after the range and whole-number checks. Since 0 is refused, coins == 0
      // further down means the option was not given; levels and attempts work the same way.
      coins = static_cast<int>(d);
    }
    else if (a == "--levels") {
      std::string v = value();
      double d = 0;
      if (!ToDouble(v, d) || d < 1 || d > 1e6 || d != std::floor(d)) Bad("--levels needs a whole number from 1 to 1000000, got " + v);
      levels = static_cast<int>(d);
    }
    else if (a == "--attempts") {
      std::string v = value();
      double d = 0;
      if (!ToDouble(v, d) || d < 1 || d > 1e6 || d != std::floor(d)) Bad("--attempts needs a whole number from 1 to 1000000, got " + v);
      attempts = static_cast<int>(d);
    }
    else if (a == "--data-dir") opts.dataDir = value();
    else if (a == "--assets") opts.assetDirs.push_back(value());
    else if (a == "--script") opts.script = value();
    else if (a == "--log") opts.logFile = value();
    else if (a == "--screenshot") opts.screenshot = value();
    else if (a == "--lang") langCode = value();
    else if (a == "--settings") opts.settingsFile = value();
    else if (a == "--ads") opts.settings.push_back({"ads.fill", value(), a});
    else if (a == "--ad-seconds") opts.settings.push_back({"ads.ad_seconds", value(), a});
    else if (a == "--set") {
      std::string v = value();
      // The first '=' splits, so a value may hold more of them: "a=b=c" sets a to "b=c". "a="
      // passes with an empty value, "=b" is refused.
      size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0) Bad("--set needs KEY=VALUE");
      opts.settings.push_back({v.substr(0, eq), v.substr(eq + 1), "--set " + v.substr(0, eq)});
    }
    else if (a == "--seconds") {
      std::string v = value();
      if (!ToDouble(v, opts.seconds) || opts.seconds < 0) Bad("--seconds needs a finite number of seconds >= 0, got " + v);
    } else if (a == "--seed") {
      std::string v = value();
      unsigned long long seed = 0;
      if (!gf::ReadUnsigned(v, seed)) Bad("--seed needs a whole number from 0 to 18446744073709551615, got " + v);
      opts.seed = seed;
    } else if (a == "--help" || a == "-h") {
      // Returns on the spot: options before this one have been checked, later ones are not looked
      // at.
      Usage(std::cout);
      return 0;
    } else {
      Bad("unknown option " + a);
    }
  }

  if (check) {
    if (autoplay || levels > 0 || attempts > 0 || !opts.script.empty()) Bad("--check-layouts plays the layouts itself: no --autoplay, --levels, --attempts or --script");
    // Copied after the loop, so the folder given to --check-layouts and every --assets folder
    // arrive in command-line order.
    checkOpts.assetDirs = opts.assetDirs;
    checkOpts.report = report;
    checkOpts.verbose = opts.verbose;
    gf::log::SetQuiet(true);
    try {
      return layoutcheck::Run(checkOpts, std::cout);
    } catch (const std::exception& e) {
      std::cerr << "glassfall: " << e.what() << "\n";
      return 1;
    }
  }
  // Only play gets this far, so these two options would otherwise be ignored without a word.
  if (!checkOpts.only.empty() || checkOpts.saveSolutions) Bad("--only and --save-solutions go with --check-layouts");

  if (!replay.empty() && (autoplay || !opts.script.empty() || opts.seed || !opts.record.empty()))
    Bad("--replay plays a recording alone: not with --autoplay, --script, --seed or --record");
  try {
    std::optional<gf::Recording> recording;
    if (!replay.empty()) {
      recording = gf::Recording::Load(replay);
      // The seed must be in the options before MakeGame receives them, as the recorded input
      // belongs to a run with that seed.
      opts.seed = recording->seed;
    }
    auto app = MakeGame(opts);
    app->Init();
    language::Start();
    // Comes after language::Start(), so the command line has the last word. An unknown code ends
    // the run with a list of the known ones.
    if (!langCode.empty() && !gf::lang::SetActive(langCode)) {
      std::string all;
      for (const std::string& c : gf::lang::Codes()) all += (all.empty() ? "" : ", ") + c;
      Bad("--lang needs one of " + all + ", got " + langCode);
    }
    // Declared after app, so it is destroyed before it, also when an exception skips the Close()
    // below.
    std::unique_ptr<gf::AudioDevice> audio;
#ifdef GF_HAVE_PRESENT
    try {
      app->SetPresenter(std::make_unique<gf::ScenePresenter>(!opts.headless));
    } catch (const std::exception& e) {
      // Play goes on without pictures; screenshots will say so.
      gf::log::Error("no renderer: ", e.what());
    }
#endif
    // The presenter can be null here, in a build without one or after the failure logged above.
    // Sound is opened only along with a window, so headless runs leave the audio device alone.
    if (app->presenter() && app->presenter()->HasWindow()) {
      audio = std::make_unique<gf::AudioDevice>();
      audio->Open();
    }
    if (!opts.script.empty()) app->AddDriver(gf::ScriptDriver::FromFile(opts.script));
    if (recording) app->AddDriver(std::make_unique<gf::ReplayDriver>(std::move(*recording)));
    // Both or neither: pusher without coins is refused, and so is coins with the level scene. Past
    // this line coins > 0 implies the pusher scene.
    if ((botScene == "pusher") != (coins > 0)) Bad("--bot-scene pusher and --coins N go together");
    if (autoplay && botScene == "pusher") app->AddDriver(std::make_unique<PusherBot>(coins, report));
    else if (!autoplay && coins > 0) Bad("--bot-scene and --coins go with --autoplay");
    else if (autoplay) {
      // Levels and attempts are passed on as 0 when their options were not given.
      auto bot = std::make_unique<Bot>(levels, report, true, botAds);
      bot->StopAfterAttempts(attempts);
      app->AddDriver(std::move(bot));
    } else if (levels > 0 || attempts > 0 || !report.empty() || botAds) Bad("--levels, --attempts, --report and --bot-ads go with --autoplay");
    // All drivers are added by now, so they are in place before the first scene loads.
    app->LoadFirstScene();
    int code = app->Run();
    // Recording and replaying print the same line, so the two can be compared: a replay that
    // followed its recording shows the same hash and frame count. The hash needs the scene, so it
    // is taken while app is still alive.
    if (!opts.record.empty() || !replay.empty()) {
      char hash[32];
      std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(gf::StateHash(app->scene())));
      std::cout << "state hash " << hash << " after " << app->inputFrames() << " frames\n";
    }
    if (audio) audio->Close();
    return code;
  } catch (const gf::SettingsError& e) {
    // Handlers are tried from the top, so the specific types stand before std::exception. A bad
    // setting typed on the command line gives 2, one from elsewhere gives 1.
    std::cerr << "glassfall: " << e.what() << "\n";
    return e.fromCommandLine ? 2 : 1;
  } catch (const gf::LoadError& e) {
    std::cerr << "glassfall: " << e.what() << "\n";
    return 1;
  } catch (const gf::ScriptError& e) {
    std::cerr << "glassfall: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "glassfall: " << e.what() << "\n";
    return 1;
  }
}

// In the browser Run() never comes back: a return here is a run that ended before its loop.
int main(int argc, char** argv) {
  // Every return from Main is reported here once, including --help and layout checks.
  int code = Main(argc, argv);
  ReportExit(code);
  return code;
}
