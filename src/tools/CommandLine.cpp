/*
 * Turns argv into a CommandLine by looking up each argument in one option table and running that
 * entry's setter, which writes into a scratch Parse. Options with optional or several arguments
 * are read by hand in the loop, and their setters get an empty string. Once the loop ends, the
 * combination rules run first; then, for a layout check, the loose state pieces are folded into
 * the checker's options, which relies on those rules having passed. Errors found here leave as
 * UsageError. The usage text walks the same table, so a new entry appears there without further
 * work.
 */
#include "tools/CommandLine.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "base/Perks.h"
#include "editor/ShareCode.h"
#include "level/UiManager.h"
#include "platform/core/NumberText.h"

namespace {

// Being noreturn, it ends the caller's path: code after a failed test can rely on the value having
// passed.
[[noreturn]] void Bad(const std::string& msg) { throw UsageError(msg); }

// A whole number from lo to hi, or the error naming the option.
int Whole(const std::string& option, const std::string& v, int lo, int hi) {
  double d = 0;
  // The range test comes before the cast in the return, so the double is known to fit an int by
  // then. The floor test refuses fractions: 2.5 differs from its floor 2.
  if (!gf::ReadDouble(v, d) || d < lo || d > hi || d != std::floor(d))
    Bad(option + " needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " + v);
  return static_cast<int>(d);
}

// "3,7,10-20": the layouts to check.
std::vector<int> LayoutList(const std::string& s) {
  // Numbers keep the order given and repeats stay: "3,3" yields 3 twice. "3,10-12" yields 3, 10,
  // 11, 12, as both ends of a range are included.
  std::vector<int> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ',')) {
    double a = 0, b = 0;
    // The search starts at the second character, so a leading minus is not taken for a range dash:
    // "-5" is read as the number -5 and then refused by the a < 0 test.
    size_t dash = item.find('-', 1);
    // A single number becomes a range of one by copying a into b, so the checks and the loop below
    // serve both forms.
    bool ok = dash == std::string::npos ? gf::ReadDouble(item, a) && (b = a, true)
                                        : gf::ReadDouble(item.substr(0, dash), a) && gf::ReadDouble(item.substr(dash + 1), b);
    // The order matters: a is at least 0 and at most b, and b at most 100000, before either is
    // cast to int. That also bounds how many numbers one range can add. A backward range such as
    // 20-10 is refused by b < a.
    if (!ok || a < 0 || b < a || b > 100000 || a != static_cast<int>(a) || b != static_cast<int>(b))
      Bad("--only needs layout numbers like 3,7,10-20, got " + s);
    for (int i = static_cast<int>(a); i <= static_cast<int>(b); ++i) out.push_back(i);
  }
  if (out.empty()) Bad("--only needs layout numbers like 3,7,10-20, got " + s);
  return out;
}

// The carried state given piece by piece; folded into the checker's states at the end.
struct StateParts {
  // The pieces are optionals because a plain value could not tell "not given" from a real choice:
  // cannon 0 is a valid argument.
  bool allCannons = false;
  std::optional<int> cannon;
  std::optional<std::vector<int>> perks;
  // The outer optional says whether --booster was given; the inner one is the value passed on to
  // the state, which may itself be empty.
  std::optional<std::optional<BoosterType>> booster;
  std::optional<int> lives;
  std::string file;
  bool sample = false, freshOnly = false;  // --sample-states, --fresh-only
  // True when at least one piece of a state was given by hand. The file and the two switches are
  // left out, since FoldStates tests them separately. A --booster whose inner value is empty still
  // counts.
  bool any() const { return allCannons || cannon || perks || booster || lives; }
};

// Setters write here rather than straight into a CommandLine, because the state pieces can only be
// combined once the last option has been read.
struct Parse {
  CommandLine cl;
  StateParts state;
};

// "en,de": the items of a list, none empty.
std::vector<std::string> NameList(const std::string& option, const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item.empty()) Bad(option + " needs names separated by commas, got " + s);
    out.push_back(item);
  }
  // getline returns no empty item after a final comma, so "en," would pass the loop; the last
  // character is tested for that. out.empty() must come first, as back() may not be called on an
  // empty string.
  if (out.empty() || s.back() == ',') Bad(option + " needs names separated by commas, got " + s);
  return out;
}

// The values index the heads array in PrintUsage, so the order here and there must match.
enum Group { kPlay, kBot, kCheck, kScreens, kExport };

// A null value makes the parse loop leave the next argument alone. A new option that takes an
// optional or a second argument needs its own branch in that loop, because a non-null value means
// exactly one required argument.
struct Option {
  const char* name;
  const char* value;  // what follows it in the usage; null for a switch
  Group group;
  std::function<void(Parse&, const std::string&)> set;
  bool repeatable = false;
};

// Every option, once. Each sets what it names; whether options go together is decided after.
const std::vector<Option>& Table() {
  // Built on the first call and unchanged after, so the pointers Find returns stay valid. The
  // order of entries within a group is their order in the usage text.
  static const std::vector<Option> table = {  // not run state: the constant option table
      {"--headless", nullptr, kPlay, [](Parse& p, const std::string&) { p.cl.app.headless = true; }},
      {"--realtime", nullptr, kPlay, [](Parse& p, const std::string&) { p.cl.app.realtime = true; }},
      {"--data-dir", "DIR", kPlay, [](Parse& p, const std::string& v) { p.cl.app.dataDir = v; }},
      {"--assets", "DIR", kPlay, [](Parse& p, const std::string& v) { p.cl.app.assetDirs.push_back(v); }, true},
      {"--script", "FILE", kPlay, [](Parse& p, const std::string& v) { p.cl.app.script = v; }},
      {"--seconds", "S", kPlay,
       [](Parse& p, const std::string& v) {
         if (!gf::ReadDouble(v, p.cl.app.seconds) || p.cl.app.seconds < 0)
           Bad("--seconds needs a finite number of seconds >= 0, got " + v);
       }},
      {"--seed", "N", kPlay,
       [](Parse& p, const std::string& v) {
         unsigned long long seed = 0;
         if (!gf::ReadUnsigned(v, seed)) Bad("--seed needs a whole number from 0 to 18446744073709551615, got " + v);
         p.cl.app.seed = seed;
       }},
      {"--log", "FILE", kPlay, [](Parse& p, const std::string& v) { p.cl.app.logFile = v; }},
      {"--verbose", nullptr, kPlay, [](Parse& p, const std::string&) { p.cl.app.verbose = true; }},
      {"--screenshot", "FILE", kPlay, [](Parse& p, const std::string& v) { p.cl.app.screenshot = v; }},
      {"--record", "FILE", kPlay, [](Parse& p, const std::string& v) { p.cl.app.record = v; }},
      {"--level", "CODE", kPlay,
       [](Parse& p, const std::string& v) {
         // Decoding here makes a bad code a usage error before anything starts; the catch turns
         // the decoder's exception into the one type callers expect.
         try {
           p.cl.level = sharecode::Decode(v);
         } catch (const std::exception& e) {
           Bad(std::string("--level: ") + e.what());
         }
       }},
      {"--edit", "[FILE]", kPlay, [](Parse& p, const std::string&) { p.cl.edit = true; }},
      {"--export-level", "NAME DIR [N]", kExport, [](Parse&, const std::string&) {}},  // read in the loop
      {"--replay", "FILE", kPlay, [](Parse& p, const std::string& v) { p.cl.replay = v; }},
      {"--capture-audio", "FILE.wav", kPlay, [](Parse& p, const std::string& v) { p.cl.captureAudio = v; }},
      {"--settings", "FILE", kPlay, [](Parse& p, const std::string& v) { p.cl.app.settingsFile = v; }},
      {"--set", "KEY=VALUE", kPlay,
       [](Parse& p, const std::string& v) {
         // Splits at the first '=', so "a=b=c" sets key "a" to "b=c", and "a=" gives an empty
         // value. An empty key is refused. The third field names the option the setting came from.
         size_t eq = v.find('=');
         if (eq == std::string::npos || eq == 0) Bad("--set needs KEY=VALUE");
         p.cl.app.settings.push_back({v.substr(0, eq), v.substr(eq + 1), "--set " + v.substr(0, eq)});
       },
       true},
      {"--ads", "fill|none|fail-show|slow", kPlay,
       [](Parse& p, const std::string& v) { p.cl.app.settings.push_back({"ads.fill", v, "--ads"}); }},
      {"--ad-seconds", "S", kPlay,
       [](Parse& p, const std::string& v) { p.cl.app.settings.push_back({"ads.ad_seconds", v, "--ad-seconds"}); }},
      {"--lang", "CODE", kPlay, [](Parse& p, const std::string& v) { p.cl.lang = v; }},
      {"--autoplay", nullptr, kBot, [](Parse& p, const std::string&) { p.cl.autoplay = true; }},
      {"--bot-ads", nullptr, kBot, [](Parse& p, const std::string&) { p.cl.botAds = true; }},
      {"--bot-pusher", nullptr, kBot, [](Parse& p, const std::string&) { p.cl.botPusher = true; }},
      {"--levels", "N", kBot, [](Parse& p, const std::string& v) { p.cl.levels = Whole("--levels", v, 1, 1000000); }},
      {"--attempts", "N", kBot, [](Parse& p, const std::string& v) { p.cl.attempts = Whole("--attempts", v, 1, 1000000); }},
      {"--bot-scene", "level|pusher", kBot,
       [](Parse& p, const std::string& v) {
         if (v != "pusher" && v != "level") Bad("--bot-scene is level or pusher, got " + v);
         p.cl.botScene = v;
       }},
      {"--coins", "N", kBot, [](Parse& p, const std::string& v) { p.cl.coins = Whole("--coins", v, 1, 1000000); }},
      {"--report", "FILE", kBot, [](Parse& p, const std::string& v) { p.cl.report = v; }},
      {"--check-layouts", "[DIR]", kCheck, [](Parse& p, const std::string&) { p.cl.check = true; }},
      {"--only", "LIST", kCheck, [](Parse& p, const std::string& v) { p.cl.checkOpts.only = LayoutList(v); }},
      {"--save-solutions", nullptr, kCheck, [](Parse& p, const std::string&) { p.cl.checkOpts.saveSolutions = true; }},
      {"-j", "N", kCheck, [](Parse& p, const std::string& v) { p.cl.checkOpts.jobs = Whole("-j", v, 1, 1024); }},
      {"--cannon", "N|all", kCheck,
       [](Parse& p, const std::string& v) {
         // The flag and the number cannot both be set, since the option may be given only once.
         if (v == "all") p.state.allCannons = true;
         else p.state.cannon = Whole("--cannon", v, 0, kCannonCount - 1);
       }},
      {"--perks", "LIST|all", kCheck,
       [](Parse& p, const std::string& v) {
         try {
           p.state.perks = layoutcheck::ParsePerks(v);
         } catch (const std::exception& e) {
           Bad(std::string("--perks: ") + e.what());
         }
       }},
      {"--booster", "KIND", kCheck,
       [](Parse& p, const std::string& v) {
         try {
           p.state.booster = layoutcheck::ParseBooster(v);
         } catch (const std::exception& e) {
           Bad(std::string("--booster: ") + e.what());
         }
       }},
      {"--lives", "N", kCheck, [](Parse& p, const std::string& v) { p.state.lives = Whole("--lives", v, 1, 3); }},
      {"--state", "FILE", kCheck, [](Parse& p, const std::string& v) { p.state.file = v; }},
      {"--sample-states", nullptr, kCheck, [](Parse& p, const std::string&) { p.state.sample = true; }},
      {"--fresh-only", nullptr, kCheck, [](Parse& p, const std::string&) { p.state.freshOnly = true; }},
      {"--check-screens", "[DIR]", kScreens, [](Parse& p, const std::string&) { p.cl.checkScreens = true; }},
      {"--languages", "LIST", kScreens,
       [](Parse& p, const std::string& v) { p.cl.screenLanguages = NameList("--languages", v); }},
      {"--screens", "LIST", kScreens, [](Parse& p, const std::string& v) { p.cl.screenNames = NameList("--screens", v); }},
      {"--help", nullptr, kPlay, [](Parse& p, const std::string&) { p.cl.help = true; }},
      {"-h", nullptr, kPlay, [](Parse& p, const std::string&) { p.cl.help = true; }},
  };
  return table;
}

const Option* Find(const std::string& name) {
  for (const Option& o : Table())
    if (name == o.name) return &o;
  return nullptr;
}

// Runs after CheckCombinations, and only for a layout check. It either loads the states from a
// file, builds them from the pieces, or leaves the options' initial states in place.
void FoldStates(Parse& p) {
  StateParts& s = p.state;
  layoutcheck::Options& o = p.cl.checkOpts;
  if (!s.file.empty()) {
    if (s.any()) Bad("--state gives the whole state: not with --cannon, --perks, --booster or --lives");
    try {
      o.states = layoutcheck::LoadStates(s.file);
    } catch (const std::exception& e) {
      Bad(std::string("--state: ") + e.what());
    }
  } else if (s.any()) {
    // Pieces that were not given keep the defaults of State. The clear below makes the built
    // states replace the initial ones instead of joining them.
    layoutcheck::State base;
    if (s.perks) base.perks = *s.perks;
    if (s.booster) base.booster = *s.booster;
    if (s.lives) base.lives = *s.lives;
    o.states.clear();
    if (s.allCannons) {
      // One state per cannon, each carrying the same perks, booster and lives.
      for (int c = 0; c < kCannonCount; ++c) {
        base.cannon = c;
        o.states.push_back(base);
      }
    } else {
      // Without --cannon the state uses cannon 0: --lives 2 alone gives one state, cannon 0 with
      // two lives.
      base.cannon = s.cannon.value_or(0);
      o.states.push_back(base);
    }
  }
  // By default each layout meets the sampled states besides the fresh one; states given by
  // hand are checked alone unless the sample is asked for too.
  if (s.sample && s.freshOnly) Bad("--sample-states and --fresh-only do not go together");
  if (s.freshOnly && (s.any() || !s.file.empty())) Bad("--fresh-only checks the fresh state alone: not with --cannon, --perks, --booster, --lives or --state");
  // With no state option this is true; --cannon 3 makes it false; --cannon 3 --sample-states makes
  // it true again; --fresh-only makes it false.
  o.sampleStates = s.sample || (!s.freshOnly && !s.any() && s.file.empty());
  // Looks at the first state only, so it must come after the folding. With --cannon all the first
  // state is cannon 0.
  if (o.saveSolutions && !o.states.front().fresh())
    Bad("--save-solutions keeps taps won from a fresh install: the first state must be cannon 0 with nothing carried");
}

// Which options go together.
void CheckCombinations(const CommandLine& c, const std::set<std::string>& given) {
  // Asks whether an option was typed, not what it holds. This is needed for -j, whose value is
  // filled with a default before parsing and so cannot show it.
  auto any = [&](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (given.count(n)) return true;
    return false;
  };
  // The modes are tested in turn and each returns, so the rules further down apply only when no
  // earlier mode was chosen.
  if (c.exportLevel) {
    for (const std::string& o : given)
      if (o != "--export-level" && o != "--data-dir" && o != "--headless")
        Bad("--export-level writes one file and ends: only with --data-dir, not with " + o);
    return;
  }
  if (c.checkScreens) {
    if (c.check || c.autoplay || !c.app.script.empty() || !c.replay.empty() || c.edit)
      Bad("--check-screens drives the game itself: no --check-layouts, --autoplay, --script, --replay or --edit");
    return;
  }
  if (any({"--languages", "--screens"})) Bad("--languages and --screens go with --check-screens");
  if (c.check) {
    // Zero means "not given" for levels, attempts and coins, because their setters accept nothing
    // below 1.
    if (c.autoplay || c.levels > 0 || c.attempts > 0 || !c.app.script.empty())
      Bad("--check-layouts plays the layouts itself: no --autoplay, --levels, --attempts or --script");
    if (c.level) Bad("--check-layouts checks a folder of levels: put the level in one instead of --level");
    if (c.edit) Bad("--check-layouts checks a folder of levels: not with --edit");
    return;
  }
  if (any({"--only", "--save-solutions"})) Bad("--only and --save-solutions go with --check-layouts");
  if (any({"-j", "--cannon", "--perks", "--booster", "--lives", "--state", "--sample-states", "--fresh-only"}))
    Bad("-j, --cannon, --perks, --booster, --lives, --state, --sample-states and --fresh-only go with --check-layouts");
  if (c.level && !c.replay.empty()) Bad("--level plays a level of its own: not with --replay");
  if (c.edit && (c.level || !c.replay.empty())) Bad("--edit opens the editor: not with --level or --replay");
  if (!c.replay.empty() && (c.autoplay || !c.app.script.empty() || c.app.seed || !c.app.record.empty()))
    Bad("--replay plays a recording alone: not with --autoplay, --script, --seed or --record");
  if (!c.captureAudio.empty() && !c.app.headless) Bad("--capture-audio records a headless run: add --headless");
  // Compares two booleans: the pusher scene without coins fails, and so does coins without the
  // pusher scene. The next test can therefore look at coins alone.
  if ((c.botScene == "pusher") != (c.coins > 0)) Bad("--bot-scene pusher and --coins N go together");
  if (!c.autoplay && c.coins > 0) Bad("--bot-scene and --coins go with --autoplay");
  if (!c.autoplay && (c.levels > 0 || c.attempts > 0 || !c.report.empty() || c.botAds))
    Bad("--levels, --attempts, --report and --bot-ads go with --autoplay");
  if (c.botPusher && (!c.autoplay || c.botScene == "pusher")) Bad("--bot-pusher goes with --autoplay and the level bot");
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
  Parse p;
  // hardware_concurrency may return 0 when the count is unknown, hence the fallback to one job. It
  // is set before the loop so that -j overrides it.
  unsigned cores = std::thread::hardware_concurrency();
  p.cl.checkOpts.jobs = cores > 0 ? static_cast<int>(cores) : 1;
  std::set<std::string> given;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::optional<std::string> attached;  // "-j8", as make takes it
    // "-j8" is split into "-j" and "8" before the lookup, so it shares the table entry, and "-j 4
    // -j8" is caught as given twice. A bare "-j" fails the size test and takes the next argument.
    // "-jx" reaches Whole as "x".
    if (a.size() > 2 && a.compare(0, 2, "-j") == 0) attached = a.substr(2), a = "-j";
    const Option* opt = Find(a);
    if (!opt) Bad("unknown option " + a);
    // A second one would silently win.
    if (!opt->repeatable && !given.insert(a).second) Bad("option " + a + " given twice");
    std::string v;
    // An optional argument is taken only if it does not start with a dash: in "--check-layouts -j
    // 4" the -j stays for the next turn. A folder whose name starts with a dash has to be written
    // as ./-name.
    if (a == "--check-layouts") {
      // An optional folder of layouts, searched like one given with --assets.
      if (i + 1 < argc && argv[i + 1][0] != '-') p.cl.app.assetDirs.push_back(argv[++i]);
    } else if (a == "--edit") {
      // An optional file: a saved level or a layout.
      if (i + 1 < argc && argv[i + 1][0] != '-') p.cl.editFile = argv[++i];
    } else if (a == "--export-level") {
      // A saved level's name, the folder to write into, and optionally the file's number.
      if (i + 2 >= argc) Bad("--export-level needs a saved level's name and a folder: --export-level NAME DIR [N]");
      CommandLine::ExportLevel e{argv[i + 1], argv[i + 2], std::nullopt};
      // Steps over the name and folder first, so that the test for the optional number looks at
      // the argument after them.
      i += 2;
      if (e.name.empty() || e.dir.empty()) Bad("--export-level needs a saved level's name and a folder, got an empty one");
      if (i + 1 < argc && argv[i + 1][0] != '-') e.n = Whole("--export-level", argv[++i], 0, UiManager::LEVELS_COUNT - 1);
      std::error_code ec;
      // symlink_status does not follow a link, which is what lets the next test see one; status
      // would describe the target. A folder that does not exist yet passes both tests.
      auto st = std::filesystem::symlink_status(e.dir, ec);
      if (std::filesystem::is_symlink(st)) Bad("--export-level: " + e.dir + " is a link; give the folder itself");
      if (std::filesystem::exists(st) && !std::filesystem::is_directory(st)) Bad("--export-level: " + e.dir + " is not a folder");
      p.cl.exportLevel = std::move(e);
    } else if (a == "--check-screens") {
      // An optional folder for the screenshots.
      if (i + 1 < argc && argv[i + 1][0] != '-') p.cl.screensDir = argv[++i];
    } else if (attached) {
      v = *attached;
    } else if (opt->value) {
      // Unlike the optional arguments above, a required value is taken even when it starts with a
      // dash, so "--lives -1" gets the range error from Whole.
      if (i + 1 >= argc) Bad("option " + a + " needs a value");
      v = argv[++i];
      if (v.empty()) Bad("option " + a + " needs a value, got an empty one");
    }
    opt->set(p, v);
  }
  // Help skips the combination rules, but the loop has already finished, so an unknown option or a
  // bad value is still reported first.
  if (p.cl.help) return p.cl;
  CheckCombinations(p.cl, given);
  if (p.cl.check) {
    FoldStates(p);
    // An empty string from the check means the folders passed; otherwise it is the message to
    // show.
    if (std::string bad = gf::CheckAssetDirs(p.cl.app.assetDirs, "--check-layouts or --assets folder"); !bad.empty()) Bad(bad);
    // The checker gets its own copies of these, so they are filled in after the loop, when
    // --assets, --report and --verbose can no longer change. --report thus serves the checker as
    // well as the bot.
    p.cl.checkOpts.assetDirs = p.cl.app.assetDirs;
    p.cl.checkOpts.report = p.cl.report;
    p.cl.checkOpts.verbose = p.cl.app.verbose;
  }
  return p.cl;
}

// Prints one block per group. The bot group's head is blank, so its options read as a continuation
// of the play options.
void PrintUsage(std::ostream& out) {
  // One line of options per group, wrapped under the program name.
  const char* heads[] = {"usage: glassfall", "                ", "       glassfall --check-layouts [DIR]",
                         "       glassfall --check-screens [DIR]", "       glassfall --export-level NAME DIR [N]"};
  for (Group g : {kPlay, kBot, kCheck, kScreens, kExport}) {
    std::string line = heads[g];
    // The width of "usage: glassfall", so wrapped lines align under the first one.
    const size_t indent = 16;
    bool first = true;
    for (const Option& o : Table()) {
      // -h only repeats --help, and the three mode options already stand in the heads.
      if (o.group != g || std::string(o.name) == "-h" || std::string(o.name) == "--check-layouts" ||
          std::string(o.name) == "--check-screens" || std::string(o.name) == "--export-level")
        continue;
      std::string item = std::string(" [") + o.name + (o.value ? std::string(" ") + o.value : "") + "]";
      // Wraps before an item that would pass 100 columns: a line of 95 plus the 11 characters of "
      // [--seed N]" breaks. The first item stays beside its head whatever its length.
      if (!first && line.size() + item.size() > 100) {
        out << line << "\n";
        line = std::string(indent, ' ');
      }
      line += item;
      first = false;
    }
    // Added by hand because --data-dir is listed in the play group, though an export accepts it
    // too.
    if (g == kExport) line += " [--data-dir DIR]";
    out << line << "\n";
  }
}
