#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "base/BoosterType.h"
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
  // The cylinder the problem is about ("slid", "fell off", "leans", "lost its platform",
  // "cuts into") as a path under the layout root, and the one it cuts into; empty for others.
  std::string piece, other;
  bool slidOff = false;  // the cylinder moved from its place once woken
};
// A path under the layout root: "Group1/C1_0".
std::string PathInLayout(gf::GameObject* g);
// The cylinders of the scene's layout that no shot can meet, however their platform turns.
std::vector<gf::GameObject*> CylindersOutOfReach();

// What a player may carry into a level: the cannon, temporary perks running (each with its full
// time left), a booster running from the level start, and lives.
struct State {
  int cannon = 0;                      // 0 to 16
  std::vector<int> perks;              // temporary perk kinds 0-5, ascending, each once
  std::optional<BoosterType> booster;  // none: nothing running
  int lives = 0;                       // 1 to 3; 0: as the level starts them
  // A fresh install: the first cannon and nothing carried (the stored solutions' state).
  bool fresh() const { return cannon == 0 && perks.empty() && !booster && lives == 0; }
  // "cannon 4, perks size+ballSpeed, booster Bomb, 3 lives"; "cannon 0" when fresh.
  std::string Name() const;
  nlohmann::json ToJson() const;
  // {"cannon": 4, "perks": ["size"], "booster": "Bomb", "lives": 3}, every field optional.
  // Throws std::runtime_error naming `where` and the bad field.
  static State FromJson(const nlohmann::json& j, const std::string& where);
  bool operator==(const State&) const = default;
};
// The temporary perk kinds by name ("size,ballSpeed", or "all"); throws std::runtime_error
// naming the bad name.
std::vector<int> ParsePerks(const std::string& list);
// A running booster by name ("Magnet", "Bomb", "MachineGun", "BallSize", "Lives").
std::optional<BoosterType> ParseBooster(const std::string& name);
// The states of a state file: one object, or a list of them.
std::vector<State> LoadStates(const std::filesystem::path& file);

struct Attempt {
  std::string result;  // "won", "hit" (a ball met an obstacle), "unfinished"
  int shots = 0;
  double time = 0;  // game seconds from the level start to the end of the attempt
  Solution taps;
  std::string note;  // where the ball met an obstacle, or where the cylinders were left
};

// The bot's attempts in one state.
struct StateResult {
  State state;
  std::vector<Attempt> attempts;
  int wonIn = 0;  // attempts up to the first win; 0: never won
};

struct LayoutResult {
  int layout = -1;
  std::string loadError;
  Stillness still;
  Signature signature;
  std::vector<Attempt> attempts;
  int wonIn = 0;  // attempts up to the first win; 0: never won
  int copyOf = -1;  // an earlier layout with the same signature
  int copyOfOther = -1;  // one of Options::others (a built-in layout) with the same signature
  std::string stored;  // the stored solution: "ok", "stale", "none"
  State state;         // of `attempts` and `wonIn`: the first state checked
  std::vector<StateResult> others;  // every further state checked
  bool ok() const;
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
  // The states each layout is played in: the first also gives the line's figures and the
  // curve; a layout passes only when it is won in every one.
  std::vector<State> states{State{}};
  // Each layout also in two states of a rotation of the later cannons, perk sets and boosters.
  bool sampleStates = false;
  int jobs = 1;  // worker processes; 1 plays every layout in this process
  // Plays this layout (a player's) in place of the numbered one in every game it starts.
  std::shared_ptr<const nlohmann::json> player;
  // Called between frames of every game; throws to abandon the check (a newer change came).
  std::function<void()> stop;
  // Signatures of layouts of another set (the built-in ones, for a folder of player levels),
  // asked for once the first layout is checked (never before the worker processes fork): a
  // layout with one of their descriptions is a near-copy of that one.
  std::function<std::vector<Signature>()> others;
  // Called in the stillness game after its first two frames, with its scene current: the
  // verdicts that need no play are had there first.
  std::function<void()> onStart;
};

// The states `layout` is checked in.
std::vector<State> StatesFor(int layout, const Options& o);

// The layouts the options name: those of the first asset folder that has a Levels folder,
// or all built-in ones.
std::vector<int> LayoutsToCheck(const Options& o);

// A fresh game on `layout` (data folder `dataDir`), loaded and ready for its first frame.
// With `player`, that layout plays in place of the numbered one.
std::unique_ptr<gf::Application> StartLayout(int layout, uint64_t seed, const std::vector<std::filesystem::path>& assetDirs,
                                             const std::filesystem::path& dataDir, const State& state = {},
                                             const nlohmann::json* player = nullptr);

Stillness CheckStill(int layout, const Options& o, Signature* signature = nullptr);
// The bot's attempt `index` (0: the first), played as a retry after `index` lost attempts.
Attempt PlayAttempt(int layout, int index, bool afterHit, const Options& o, const State& state = {});
// Plays the taps in a fresh game; true when the level is won. `why` says what happened instead.
bool Replay(const Solution& s, const std::vector<std::filesystem::path>& assetDirs, std::string* why = nullptr,
            const nlohmann::json* player = nullptr);

using ::LoadSolution;
using ::SolutionPath;

LayoutResult CheckLayout(int layout, const Options& o);
// A result as a worker process hands it over, and back.
nlohmann::json ResultToJson(const LayoutResult& r);
LayoutResult ResultFromJson(const nlohmann::json& j);
// Checks every layout (on `o.jobs` worker processes), prints a line for each in layout order,
// the curve and a summary to `out`, the same whatever the number of workers; the exit code is
// 0 when every layout passed.
int Run(const Options& o, std::ostream& out);

}  // namespace layoutcheck
