#pragma once
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/app/Application.h"
#include "platform/scene/Types.h"
#include "tools/LayoutCheck.h"

// What `glassfall` was asked to do, read from its command line through one table of options.
struct CommandLine {
  gf::AppOptions app;
  bool help = false;
  // The bot.
  bool autoplay = false, botAds = false, botPusher = false;
  int levels = 0, attempts = 0, coins = 0;
  std::string botScene = "level";
  std::string report;
  std::string replay;
  // --level CODE: the layout of a share code, decoded (and refused) while the options are read.
  std::optional<gf::Json> level;
  // --edit [FILE]: start in the editor, with a saved level or layout file open when given.
  bool edit = false;
  std::string editFile;
  // --export-level NAME DIR [N]: a saved level written as DIR/Levels/Level_N.json, then the end.
  struct ExportLevel {
    std::string name;
    std::string dir;
    std::optional<int> n;  // none: the first free number
  };
  std::optional<ExportLevel> exportLevel;
  std::string lang;  // this run's language; the stored choice stays
  std::string captureAudio;  // the sound of a headless run, mixed in step with its frames
  // The layout checker.
  bool check = false;
  layoutcheck::Options checkOpts;
  // The screen checker.
  bool checkScreens = false;
  std::string screensDir;
  std::vector<std::string> screenLanguages, screenNames;
};

// A command line that cannot be followed: one message naming the option (exit code 2).
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the options and checks that they go together; throws UsageError. A state file given
// with --state is read here too (its errors are UsageErrors naming the file and field).
CommandLine ParseCommandLine(int argc, char** argv);
// The usage text, made from the same table.
void PrintUsage(std::ostream& out);
