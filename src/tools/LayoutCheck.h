#pragma once
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "game/Solution.h"
#include "platform/app/Application.h"

// The layout checker: every layout stands still on its own, the bot wins it within a few
// attempts, and no two layouts are near-copies. It also keeps each layout's winning taps
// beside the layout and replays them.
namespace layoutcheck {

using Tap = ::SolutionTap;
using ::Solution;

// What a layout looks like, with starting angles and colours left out: two layouts with the
// same description are near-copies.
struct Signature {
  std::string description;  // one item per platform and obstacle, sorted
  std::string hash;         // 12 hex digits of the description
  int platforms = 0, cylinders = 0, obstacles = 0;
};
Signature MakeSignature(const std::string& description, int platforms, int cylinders, int obstacles);
// The signature of a layout's node tree, instantiated or playing.
Signature SignatureOf(gf::GameObject* layout);
// The signature of the layout in the current scene.
Signature SignatureOfScene();

struct Stillness {
  bool stable = false;
  std::string problem;  // why not
  std::string reach;    // a place on a platform that no shot reaches and nothing covers
};

struct Attempt {
  std::string result;  // "won", "hit" (a ball met an obstacle), "unfinished"
  int shots = 0;
  double time = 0;  // game seconds from the level start to the end of the attempt
  Solution taps;
  std::string note;  // where the ball met an obstacle, or where the cylinders were left
};

struct LayoutResult {
  int layout = -1;
  std::string loadError;
  Stillness still;
  Signature signature;
  std::vector<Attempt> attempts;
  int wonIn = 0;  // attempts up to the first win; 0: never won
  int copyOf = -1;  // an earlier layout with the same signature
  std::string stored;  // the stored solution: "ok", "stale", "none"
  bool ok() const { return loadError.empty() && still.stable && still.reach.empty() && wonIn > 0 && copyOf < 0; }
  int shots() const;         // every shot until the win (or of all attempts)
  int obstacleHits() const;  // attempts that ended on an obstacle
  double time() const;       // game seconds over every attempt
  // The bot's effort for the layout: its shots, 4 for each 10 s of play and 10 per lost attempt.
  double Difficulty() const;
};

struct Options {
  std::vector<std::filesystem::path> assetDirs;  // searched before the built-in assets
  std::vector<int> only;                         // layouts to check; empty: all there are
  int attempts = 5;                              // budget of the bot per layout
  double stillSeconds = 10;
  double attemptSeconds = 120;  // game time before an attempt counts as unfinished
  bool saveSolutions = false;   // write Level_<n>.solution.json beside each won layout
  std::string report;           // a JSON file with every result
  bool curve = true;            // print the difficulty curve
  bool verbose = false;         // a line for each attempt
};

// The layouts the options name: those of the first asset folder that has a Levels folder,
// or all built-in ones.
std::vector<int> LayoutsToCheck(const Options& o);

// A fresh game on `layout` (data folder `dataDir`), loaded and ready for its first frame.
std::unique_ptr<gf::Application> StartLayout(int layout, uint64_t seed, const std::vector<std::filesystem::path>& assetDirs,
                                             const std::filesystem::path& dataDir);

Stillness CheckStill(int layout, const Options& o, Signature* signature = nullptr);
// The bot's attempt `index` (0: the first), played as a retry after `index` lost attempts.
Attempt PlayAttempt(int layout, int index, bool afterHit, const Options& o);
// Plays the taps in a fresh game; true when the level is won. `why` says what happened instead.
bool Replay(const Solution& s, const std::vector<std::filesystem::path>& assetDirs, std::string* why = nullptr);

using ::LoadSolution;
using ::SolutionPath;

LayoutResult CheckLayout(int layout, const Options& o);
// Checks every layout, prints a line for each, the curve and a summary to `out`; the exit code
// is 0 when every layout passed.
int Run(const Options& o, std::ostream& out);

}  // namespace layoutcheck
