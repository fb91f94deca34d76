/*
 * Plays game levels without a window and judges each layout: nothing may move untouched, the bot
 * must win within its attempts, no spot may lie beyond the cannon's fire, and no two layouts may
 * share a description. For one layout, a stillness run comes first and also yields the signature;
 * then the bot plays it in each requested state, and a stored solution is replayed and sometimes
 * rewritten. Scene, clock, lives and game condition are global to the process, so runs follow one
 * another, each in a new application, and parallel work is done by forked processes that return
 * results as lines of JSON. Results are then handled in layout order, because a near-copy is
 * charged to the later of two equal layouts.
 */
#include "tools/LayoutCheck.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "boosters/Boosters.h"
#include "editor/MyLevels.h"
#include "tools/Bot.h"
#include "game/Game.h"
#include "level/Health.h"
#include "base/Perks.h"
#include "base/PrefsKeys.h"
#include "level/UiManager.h"
#include "level/UpgradeOffer.h"
#include "platform/anim/AnimatorComponent.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/physics/Components.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Time.h"
#include "platform/ui/Ui.h"
#include "shooting/Ball.h"
#include "shooting/Cannon.h"
#include "shooting/Multiply.h"
#include "shooting/Shard.h"
#include "shooting/TntBlock.h"
#include "world/Mover.h"
#include "world/Cylinder.h"
#include "world/Platform.h"

namespace fs = std::filesystem;
using namespace gf;

namespace layoutcheck {
namespace {

// Length of a simulated frame in seconds; Replay uses it to turn the frame number of the last
// press into a time.
constexpr double kFrame = Application::kFixedFrame;

// Seeds of a layout's runs: the stillness run and one per attempt.
uint64_t SeedOf(int layout, int attempt) { return 1 + static_cast<uint64_t>(layout) * 16 + static_cast<uint64_t>(attempt); }


// The process id keeps forked workers apart and the counter keeps the runs of one process apart. A
// leftover folder of the same name is deleted first, so a run can't inherit saved progress.
fs::path FreshDataDir() {
  static std::atomic<int> counter{0};  // not run state: numbers the checker's data folders, any thread
  fs::path d = fs::temp_directory_path() / ("gf-check-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(d);
  return d;
}

// A game on one layout in its own data folder, removed with it.
struct Game {
  fs::path dir;
  std::unique_ptr<Application> app;
  Game(int layout, uint64_t seed, const std::vector<fs::path>& assetDirs, const State& state = {},
       const nlohmann::json* player = nullptr)
      : dir(FreshDataDir()) {
    // By now `dir` holds a fresh path from the initialiser list, and the application is started on
    // it.
    app = StartLayout(layout, seed, assetDirs, dir, state, player);
  }
  ~Game() {
    // The application goes before its folder, so nothing it writes while closing can land in a
    // folder already removed.
    app.reset();
    // With an error code the removal doesn't throw, which matters in a destructor that may run
    // while another exception unwinds.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Every cylinder in play.
std::vector<CylinderBase*> Cylinders() {
  // The two lists hold different types, so they are joined as pointers to the common base. The
  // pointers are a snapshot: after running frames, call this again instead of keeping an old list,
  // since cylinders can be gone by then.
  std::vector<CylinderBase*> out;
  for (Cylinder* c : UiManager::AllCylinders) out.push_back(c);
  for (CylinderWatching* c : UiManager::AllCylindersWatching) out.push_back(c);
  return out;
}

// --- Signature ---

std::string Num(double v, double step) {
  // Rounds to the nearest multiple of `step`: 1.26 with step 0.5 gives round(2.52) = 3, so 1.5.
  // Adding 0.0 turns a negative zero into a plain one, otherwise equal places could print as "-0"
  // and "0" and give different signatures.
  double r = std::round(v / step) * step + 0.0;
  if (std::abs(r) < 1e-9) r = 0;
  char buf[32];
  // %g keeps six significant digits, which hides binary noise such as 0.30000000000000004 and
  // drops trailing zeros.
  std::snprintf(buf, sizeof buf, "%g", r);
  return buf;
}

// The largest size of the solid colliders at and below `g`, and how many there are.
float Extent(GameObject* g, int* count = nullptr) {
  // Stays 0 when there is no solid collider, and the count is then 0 as well.
  float e = 0;
  int n = 0;
  for (Collider* c : g->GetComponentsInChildren<Collider>(true)) {
    if (c->isTrigger) continue;
    glm::vec3 s = c->transform().lossyScale();
    float m = 0;
    // A box counts by its longest side, round shapes by the larger of diameter and height. A
    // radius is scaled by x alone. A cylinder of radius 0.5 and height 2 at scale 1 gives max(1,
    // 2) = 2. A collider of some other kind counts as 1.
    if (auto* b = dynamic_cast<BoxCollider*>(c)) m = std::max({b->size.x * s.x, b->size.y * s.y, b->size.z * s.z});
    else if (auto* cy = dynamic_cast<CylinderCollider*>(c)) m = std::max(2 * cy->radius * s.x, cy->height * s.y);
    else if (auto* ca = dynamic_cast<CapsuleCollider*>(c)) m = std::max(2 * ca->radius * s.x, ca->height * s.y);
    else if (auto* sp = dynamic_cast<SphereCollider*>(c)) m = 2 * sp->radius * s.x;
    else m = 1;
    e = std::max(e, m);
    ++n;
  }
  if (count) *count = n;
  return e;
}

// The dash for no flags keeps the field present, so the words of an obstacle's description stay in
// the same places.
std::string Flags(const Obstacle* o) {
  std::string f;
  if (o->DisableColliderByAngle) f += "A";
  if (o->DisableColliderByZ) f += "Z";
  return f.empty() ? "-" : f;
}

// Xors in one byte at a time and multiplies, letting the unsigned product wrap, so the same text
// gives the same hash in every run and process. The result is the first 12 of 16 hex digits. It is
// for display and reports; near-copies are found by comparing the full descriptions.
std::string Hash12(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  // Read as unsigned, so a byte above 127 isn't sign-extended into the upper bits of `h`.
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return std::string(buf).substr(0, 12);
}

// --- Drivers ---

// Lets the bot play and notes every press it makes.
class Recorder : public FrameDriver {
 public:
  // `failed` is the number of attempts lost before this one and `hitObstacle` tells whether the
  // last of them ended on an obstacle; the bot is told both so that it can play as on a retry.
  Recorder(int failed, bool hitObstacle) : bot_(0, "", false) { bot_.ActAsRetry(failed, hitObstacle); }
  bool BeforeFrame(Application& app) override {
    // Must come before the bot acts and before the counter moves: the pointer still shows the
    // frame that has just run, and that frame's index is the present value of `frame_` less one.
    Note();
    ++frame_;
    return bot_.BeforeFrame(app);
  }
  // The press of the frame that has just run, if any.
  void Note() {
    // Before the first frame there is nothing to note. `noted_` keeps one press from being stored
    // twice, since PlayAttempt calls Note once more after its loop to catch a press in the very
    // last frame.
    if (frame_ > 0 && Pointer::Down() && noted_ != frame_ - 1) {
      taps.push_back({frame_ - 1, Pointer::Position()});
      noted_ = frame_ - 1;
    }
  }
  std::vector<Tap> taps;

 private:
  Bot bot_;
  // Frames begun so far, so while a frame runs its own index is `frame_ - 1`.
  int frame_ = 0;
  // Index of the last frame whose press was stored, -1 before the first.
  int noted_ = -1;
};

// Presses the pointer at the stored frames, each for one frame, as the bot does.
class Player : public FrameDriver {
 public:
  explicit Player(std::vector<Tap> taps) : taps_(std::move(taps)) {}
  bool BeforeFrame(Application& app) override {
    // The release comes before any new press: a tap stored for frame 10 goes down in the call
    // before frame 10 and up, at the same position, in the call before frame 11.
    if (released_ >= 0) {
      app.SetScriptedPointer(false, taps_[static_cast<size_t>(released_)].pos);
      released_ = -1;
    }
    // Frames are matched by equality, so the taps must be in rising order with no frame twice. A
    // tap whose frame had already passed would never match and would hold back all later ones.
    if (next_ < taps_.size() && taps_[next_].frame == frame_) {
      app.SetScriptedPointer(true, taps_[next_].pos);
      // Remembers the index of the held tap, so that the release can use its position after
      // `next_` has moved on.
      released_ = static_cast<int>(next_++);
    }
    ++frame_;
    return true;
  }
  bool done() const { return next_ >= taps_.size() && released_ < 0; }
  // Gives 0 for an empty list; Replay builds its time limit on it.
  int lastFrame() const { return taps_.empty() ? 0 : taps_.back().frame; }

 private:
  std::vector<Tap> taps_;
  size_t next_ = 0;
  // Index in `taps_` of the press that is still down, -1 when the pointer is up.
  int released_ = -1;
  int frame_ = 0;
};

// A place where a cylinder could come to rest on a platform that no ball of the cannon passes
// near, turn as the platform may, and that no solid (a hub) or catch volume covers.
// The cannon's lines of fire (x of each barrel) and how near a shot on one passes: a ball's
// radius (the cannon's own, from its template) and a cylinder's.
struct FireLines {
  // Compared with the world x of platform centres as they stand. CannonFireLines leaves at least
  // one entry here.
  std::vector<float> lines;
  // The default is a ball radius of 0.2 plus the cylinder radius of 0.25.
  float reach = 0.45f;
};
FireLines CannonFireLines() {
  FireLines f;
  Cannon* cannon = Cannon::instance.Get();
  if (cannon)
    for (const glm::vec3& s : cannon->shootPositions) f.lines.push_back(s.x);
  // With no cannon, or one with no shoot positions, a single line through x = 0 is assumed, so
  // callers have a line to measure from.
  if (f.lines.empty()) f.lines.push_back(0.f);
  float ball = 0.2f;
  // The stored cannon number is clamped to the array before it is used as an index.
  if (cannon) ball = Bot::Projectile(cannon->CannonBalls[static_cast<size_t>(std::clamp(cannon->CurCannon, 0, kCannonCount - 1))]).ball;
  // Distance between centres at which ball and cylinder just touch: a ball of radius 0.3 gives
  // 0.55.
  f.reach = ball + 0.25f;
  return f;
}

// For each platform, finds how far from its centre a cylinder could sit without ever turning into
// a line of fire, then probes that disc for cover. Returns a description of the first open spot
// found, or an empty string when there is none, which callers test for.
std::string OutOfReach() {
  const auto [lines, reach] = CannonFireLines();
  for (Platform* p : Scene::Current()->FindComponents<Platform>()) {
    auto* shape = p->gameObject()->GetComponent<CylinderCollider>();
    // Without a cylinder collider there is no radius to work with, so such a platform is passed
    // over.
    if (!shape) continue;
    glm::vec3 c = p->transform().position();
    glm::vec3 scale = p->transform().lossyScale();
    float radius = shape->radius * scale.x;
    // A point d from the centre sweeps a circle of radius d: out of reach while d stays short
    // of every line of fire.
    float dead = 1e9f;
    // A platform centred at x = 1 with one line at x = 0 and a reach of 0.45 leaves 0.55. The
    // nearest line decides, hence the minimum over all of them.
    for (float x : lines) dead = std::min(dead, std::abs(c.x - x) - reach);
    // Keeps the whole cylinder, 0.25 in radius, on the platform: a platform of radius 2 allows its
    // centre out to 1.75 at most.
    dead = std::min(dead, radius - 0.25f);
    // Zero or less means that a shot passes close enough to the centre itself, so no spot stays
    // out of reach.
    if (dead <= 0) continue;
    // Half the platform's scaled height leads to its top, and 0.5 more to the middle of a cylinder
    // standing on it.
    float y = c.y + shape->height * 0.5f * scale.y + 0.5f;
    // Probes the centre once, then eight points at half and eight at 95 percent of the radius, 17
    // in all. At the centre the eight directions would be the same point.
    for (float f : {0.f, 0.5f, 0.95f})
      for (int k = 0; k < (f > 0 ? 8 : 1); ++k) {
        // Steps of 45 degrees; k = 2 gives a sine of 1, the point straight along x.
        float a = 6.2831853f * static_cast<float>(k) / 8.f;
        glm::vec3 at(c.x + f * dead * std::sin(a), y, c.z + f * dead * std::cos(a));
        bool covered = false;
        // The probe is slightly thinner than a cylinder, so a hub that a cylinder would merely
        // touch doesn't count as covering the spot.
        for (Collider* other : Physics::OverlapSphere(at, 0.24f)) {
          GameObject* g = other->gameObject();
          // The platform itself and any cylinder standing there are no cover: such a cylinder is
          // the very thing that could be left out of reach.
          if (g == p->gameObject() || g->GetComponentInParent<CylinderBase>()) continue;
          // Solids block the spot. Among triggers just those tagged as catch volumes do, since
          // other triggers don't keep a cylinder from resting there.
          if (!other->isTrigger || g->CompareTag("UnparentTrigger")) covered = true;
        }
        // One open probe is enough to report the platform.
        if (!covered)
          return "the middle of " + p->gameObject()->Path() + " (radius " + Num(dead, 0.01) +
                 ") is out of reach of every shot and nothing covers it";
      }
  }
  return "";
}

// Builds by field order: stable, problem, reach, piece, other, slidOff. CheckStill's final return
// relies on the same order. The reach text is left empty, so an unstable layout reports its
// problem alone.
Stillness Unstable(std::string why) { return {false, std::move(why), "", "", "", false}; }

// A hit that leaves lives above zero isn't a loss unless the game has already set Failed, so a
// state with three lives can play on after a hit.
bool LostALife() { return UiManager::gameCondition == GameCondition::Failed || Health::Value <= 0; }

}  // namespace

// --- States ---

namespace {
// The temporary perk kinds, 0-5, by their names.
const char* const kPerkNames[] = {"gems", "fireRate", "size", "extraAmmo", "bonusesFrequent", "ballSpeed"};
// Must equal the number of names in kPerkNames, because ParsePerks indexes that array up to this
// value.
constexpr int kTempPerkKinds = 6;
}  // namespace

// Text for output, for example "cannon 3, perks size+extraAmmo, booster Bomb, 2 lives". Perk
// numbers index kPerkNames directly and must be 0 to 5; zero lives means that none were asked for
// and is left out.
std::string State::Name() const {
  std::string s = "cannon " + std::to_string(cannon);
  if (!perks.empty()) {
    s += ", perks ";
    for (size_t i = 0; i < perks.size(); ++i) s += (i ? "+" : "") + std::string(kPerkNames[perks[i]]);
  }
  if (booster) s += std::string(", booster ") + TypeName(*booster);
  if (lives > 0) s += ", " + std::to_string(lives) + (lives == 1 ? " life" : " lives");
  return s;
}

// Writes what FromJson accepts. Booster and lives are written just when set, since FromJson would
// reject a life count of 0.
nlohmann::json State::ToJson() const {
  nlohmann::json j = {{"cannon", cannon}};
  nlohmann::json names = nlohmann::json::array();
  for (int p : perks) names.push_back(kPerkNames[p]);
  j["perks"] = names;
  if (booster) j["booster"] = TypeName(*booster);
  if (lives > 0) j["lives"] = lives;
  return j;
}

// Returns kinds in rising order, so "size,gems" and "gems,size" both give {0, 2} and describe the
// same state. "all" and "none" are accepted just as the entire list.
std::vector<int> ParsePerks(const std::string& list) {
  std::vector<int> out;
  if (list == "all") {
    for (int k = 0; k < kTempPerkKinds; ++k) out.push_back(k);
    return out;
  }
  if (list == "none") return out;
  std::stringstream in(list);
  std::string name;
  // An empty name between commas fails as an unknown perk, while a single trailing comma yields no
  // further name and passes.
  while (std::getline(in, name, ',')) {
    int kind = -1;
    for (int k = 0; k < kTempPerkKinds; ++k)
      if (name == kPerkNames[k]) kind = k;
    if (kind < 0)
      throw std::runtime_error("'" + name + "' is not a temporary perk (gems, fireRate, size, extraAmmo, bonusesFrequent, ballSpeed)");
    if (std::find(out.begin(), out.end(), kind) != out.end()) throw std::runtime_error("perk " + name + " given twice");
    out.push_back(kind);
  }
  // Reached with an empty string; asking for no perks has to be written as "none".
  if (out.empty()) throw std::runtime_error("no perk named");
  std::sort(out.begin(), out.end());
  return out;
}

// The loop starts at 1, so enum value 0 can't be chosen through its name. "none" is accepted as no
// booster.
std::optional<BoosterType> ParseBooster(const std::string& name) {
  for (int k = 1; k < kBoosterTypeCount; ++k)
    if (name == TypeName(static_cast<BoosterType>(k))) return static_cast<BoosterType>(k);
  if (name == "none") return std::nullopt;
  throw std::runtime_error("'" + name + "' is not a booster (Magnet, Bomb, MachineGun, BallSize, Lives)");
}

State State::FromJson(const nlohmann::json& j, const std::string& where) {
  // Throws every time, so the code after a failed test can rely on the value being valid. `where`
  // leads the message and tells the user which file or list item is meant.
  auto bad = [&](const std::string& what) { throw std::runtime_error(where + ": " + what); };
  if (!j.is_object()) bad("expected an object {\"cannon\", \"perks\", \"booster\", \"lives\"}");
  State s;
  for (auto& [key, v] : j.items()) {
    if (key == "cannon") {
      // The range is tested on the wide value before narrowing: 4294967296 cast to int first could
      // turn into 0 and pass as a cannon.
      if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() >= kCannonCount)
        bad("field 'cannon': expected a cannon from 0 to 16");
      s.cannon = v.get<int>();
    } else if (key == "perks") {
      if (!v.is_array()) bad("field 'perks': expected a list of perk names");
      // The names are joined with commas and given to ParsePerks, so spelling, duplicates and
      // sorting follow the same rules as a typed list.
      std::string list;
      for (auto& e : v) {
        if (!e.is_string()) bad("field 'perks': expected a list of perk names");
        list += (list.empty() ? "" : ",") + e.get<std::string>();
      }
      try {
        // An empty array is a valid way to ask for no perks, whereas ParsePerks would reject an
        // empty string.
        if (!list.empty()) s.perks = ParsePerks(list);
      } catch (const std::exception& e) {
        bad(std::string("field 'perks': ") + e.what());
      }
    } else if (key == "booster") {
      if (!v.is_string()) bad("field 'booster': expected a booster name");
      try {
        s.booster = ParseBooster(v.get<std::string>());
      } catch (const std::exception& e) {
        bad(std::string("field 'booster': ") + e.what());
      }
    } else if (key == "lives") {
      if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > 3) bad("field 'lives': expected 1, 2 or 3");
      s.lives = v.get<int>();
    } else {
      // Unknown fields are refused, so a misspelt key can't silently leave a default in force.
      // Fields that are absent do keep their defaults.
      bad("unknown field '" + key + "'");
    }
  }
  return s;
}

// Accepts one state object or a list of them, and returns at least one state or throws.
std::vector<State> LoadStates(const fs::path& file) {
  std::ifstream f(file);
  if (!f) throw std::runtime_error(file.string() + ": cannot read the state file");
  nlohmann::json j;
  try {
    f >> j;
  } catch (const std::exception& e) {
    throw std::runtime_error(file.string() + ": not JSON: " + e.what());
  }
  std::vector<State> out;
  if (!j.is_array()) return {State::FromJson(j, file.string())};
  if (j.empty()) throw std::runtime_error(file.string() + ": expected a state or a non-empty list of them");
  // Items are numbered from 0 in the error text.
  for (size_t i = 0; i < j.size(); ++i) out.push_back(State::FromJson(j[i], file.string() + ": item " + std::to_string(i)));
  return out;
}

std::vector<State> StatesFor(int layout, const Options& o) {
  std::vector<State> out = o.states;
  if (!o.sampleStates) return out;
  // Two entries of a cycle of 80: the later cannons (16) against five perk sets, a booster
  // every third entry, so that neighbouring layouts meet different states and every layout
  // meets several across the set.
  static const std::vector<std::vector<int>> kSets = {{}, {2}, {1, 5}, {1, 2, 5}, {0, 1, 2, 3, 4, 5}};  // not run state: a constant table
  static const BoosterType kBoosters[] = {BoosterType::Magnet, BoosterType::Bomb, BoosterType::MachineGun,
                                          BoosterType::BallSize, BoosterType::Lives};  // not run state: a constant table
  for (int i = 0; i < 2; ++i) {
    // Layout 4 gives k = 8 and 9. For 8: cannon 9, perk set 3 ({1, 2, 5}) and no booster. For 9:
    // cannon 10, perk set 4 (all six) and, as 9 divides by 3, booster entry 3, BallSize.
    const int k = 2 * layout + i;
    State s;
    // Cannon 0 is skipped: the remainder runs over the other cannons and 1 is added.
    s.cannon = 1 + k % (kCannonCount - 1);
    s.perks = kSets[static_cast<size_t>(k % 5)];
    if (k % 3 == 0) s.booster = kBoosters[(k / 3) % 5];
    // A sampled state that the caller also asked for isn't played twice.
    if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
  }
  return out;
}

// --- Signature ---

Signature MakeSignature(const std::string& description, int platforms, int cylinders, int obstacles) {
  // Derives the hash from the description here, so the two can't disagree.
  return {description, Hash12(description), platforms, cylinders, obstacles};
}

// Takes the first platform found, climbs to its topmost parent and describes all below it; objects
// under other roots are left out. A scene with no platform gives an empty description and zero
// counts.
Signature SignatureOfScene() {
  // The layout is the root above the platforms.
  std::vector<Platform*> platforms = Scene::Current()->FindComponents<Platform>();
  if (platforms.empty()) return MakeSignature("", 0, 0, 0);
  GameObject* root = platforms[0]->gameObject();
  while (root->parent()) root = root->parent();
  return SignatureOf(root);
}

// Turns each object into a short text with coarsely rounded numbers, then sorts and joins the
// texts. Layouts that differ by less than the rounding steps usually come out equal, which is what
// Run treats as a near-copy. Changing a step, a letter or the order of fields changes the
// signatures.
Signature SignatureOf(GameObject* layout) {
  std::vector<std::string> items;
  std::vector<Platform*> platforms = layout->GetComponentsInChildren<Platform>(true);
  // Cylinders grouped by platform; the null key collects those for which no platform was found.
  std::map<const GameObject*, std::vector<CylinderBase*>> riders;
  int cylinders = 0;
  for (CylinderBase* c : layout->GetComponentsInChildren<CylinderBase>(true)) {
    // Its platform: as set, as it rides it, or the one beside it that it will ride.
    GameObject* p = c->PlatformTr.Get();
    GameObject* parent = c->gameObject()->parent();
    if (!p && parent && parent->GetComponent<Platform>()) p = parent;
    if (!p && parent)
      if (Transform* t = parent->transform().Find("Platform")) p = t->gameObject();
    // Each fallback above is tried just while `p` is null. What is still null here ends up in the
    // "C loose" item.
    riders[p].push_back(c);
    ++cylinders;
  }
  for (Platform* p : platforms) {
    GameObject* g = p->gameObject();
    glm::vec3 at = g->transform().position();
    float radius = 0;
    if (auto* cc = g->GetComponent<CylinderCollider>()) radius = cc->radius * g->transform().lossyScale().x;
    // Watching or plain, colours and starting angles do not make a layout another one.
    int stacked = 0;
    std::set<std::string> rings;
    // Creates an empty group for a platform that carries nothing, which then prints as c0.
    auto& list = riders[g];
    for (CylinderBase* c : list) {
      glm::vec3 local = g->transform().InverseTransformPoint(c->transform().position());
      // In platform coordinates a cylinder on the first layer has its middle near 0.5 and each
      // further layer adds 1.02. A height of 1.52 gives 1 and counts as stacked, 0.5 gives 0 and
      // doesn't.
      if (std::lround((local.y - 0.5f) / 1.02f) > 0) ++stacked;
      // The distance from the platform's axis rounded to 0.5; the angle drops out. The set keeps
      // each ring once, however many cylinders stand on it.
      rings.insert(Num(glm::length(glm::vec2(local.x, local.z)), 0.5));
    }
    std::string ringList;
    for (auto& r : rings) ringList += (ringList.empty() ? "" : ",") + r;
    // A platform at x 1.2, y 0, z 3 with radius 2 and six cylinders, two of them stacked, on rings
    // 0.5 and 1.5 reads "P 1 0 3 r2 c6 s2 d0.5,1.5".
    items.push_back("P " + Num(at.x, 0.5) + " " + Num(at.y, 0.5) + " " + Num(at.z, 0.5) + " r" + Num(radius, 0.5) + " c" +
                    std::to_string(list.size()) + " s" + std::to_string(stacked) + " d" + ringList);
  }
  // Tested with count first, because indexing would create the null entry and report zero loose
  // cylinders.
  if (riders.count(nullptr)) items.push_back("C loose " + std::to_string(riders[nullptr].size()));
  int obstacles = 0;
  for (Obstacle* o : layout->GetComponentsInChildren<Obstacle>(true)) {
    GameObject* g = o->gameObject();
    int n = 0;
    float e = Extent(g, &n);
    glm::vec3 at = g->transform().position();
    std::string where = Num(at.x, 0.5) + " " + Num(at.y, 0.5) + " " + Num(at.z, 0.5);
    if (GameObject* parent = g->parent())
      if (Platform* rides = parent->GetComponentInParent<Platform>()) {
        // An obstacle carried by a platform is placed by the platform's centre and its distance
        // from it, since its world position depends on how far the platform has turned.
        glm::vec3 local = rides->transform().InverseTransformPoint(at);
        glm::vec3 c = rides->transform().position();
        where = "on " + Num(c.x, 0.5) + " " + Num(c.z, 0.5) + " d" + Num(glm::length(glm::vec2(local.x, local.z)), 0.25);
      }
    // S stands for an obstacle that turns and T for one that doesn't. The speed is rounded to 30:
    // 100 becomes 90 and 110 becomes 120.
    std::string kind = o->RotationSpeed != 0 ? "S" : "T";
    items.push_back(kind + " " + where + " n" + std::to_string(n) + " e" + Num(e, 0.5) + " v" + Num(o->RotationSpeed, 30) +
                    " " + Flags(o));
    ++obstacles;
  }
  for (Obstacle_Mover* m : layout->GetComponentsInChildren<Obstacle_Mover>(true)) {
    GameObject* g = m->gameObject();
    // Starts inverted so that the first path point sets both corners. The y of these vectors holds
    // the world z. Without a path the huge start values are printed, which still compare equal
    // between such movers.
    glm::vec2 lo(1e9f), hi(-1e9f);
    if (auto* path = g->GetComponent<LoopingPathComponent>())
      for (const glm::vec3& p : path->points) {
        glm::vec3 w = g->transform().TransformPoint(p);
        lo = glm::min(lo, glm::vec2(w.x, w.z));
        hi = glm::max(hi, glm::vec2(w.x, w.z));
      }
    float e = m->_root ? Extent(m->_root.Get()) : 0.f;
    items.push_back("M x" + Num(lo.x, 0.5) + ".." + Num(hi.x, 0.5) + " z" + Num(lo.y, 0.5) + ".." + Num(hi.y, 0.5) + " e" +
                    Num(e, 0.5) + " v" + Num(m->_moveSpeed, 0.0025));
    ++obstacles;
  }
  for (OutObstacle* o : layout->GetComponentsInChildren<OutObstacle>(true)) {
    GameObject* g = o->gameObject();
    std::string motion;
    if (auto* a = g->GetComponent<AnimatorComponent>(); a && a->controller()) {
      for (const AnimatorState& st : a->controller()->states)
        for (const auto& [name, curve] : st.clip.curves) {
          float lo = 1e9f, hi = -1e9f;
          // Samples the curve at 33 evenly spaced times, both ends included, and keeps just the
          // range of values. The shape and phase of the motion don't enter the description.
          for (int k = 0; k <= 32; ++k) {
            float v = curve.Evaluate(st.clip.length * static_cast<float>(k) / 32.f);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
          }
          motion += " " + name + " " + Num(lo, 0.5) + ".." + Num(hi, 0.5) + "/" + Num(st.clip.length, 0.5);
        }
    }
    glm::vec3 at = g->transform().position();
    items.push_back("O z" + Num(at.z, 0.5) + " e" + Num(Extent(g), 0.5) + motion);
    ++obstacles;
  }
  // Blocks by kind and place; a cube grid by its first cube and its counts.
  auto block = [&](const char* kind, GameObject* g) {
    glm::vec3 at = g->transform().position();
    items.push_back(std::string("B ") + kind + " " + Num(at.x, 0.5) + " " + Num(at.y, 0.5) + " " + Num(at.z, 0.5));
  };
  // These blocks and the cube grids below go into the description but not into the obstacle count.
  for (TntBlock* b : layout->GetComponentsInChildren<TntBlock>(true)) block("tnt", b->gameObject());
  for (Shard* b : layout->GetComponentsInChildren<Shard>(true)) block("shard", b->gameObject());
  for (Multiply* b : layout->GetComponentsInChildren<Multiply>(true)) block("gate", b->gameObject());
  for (Mover* b : layout->GetComponentsInChildren<Mover>(true)) block("mover", b->gameObject());
  for (CreativeGenerator* g : layout->GetComponentsInChildren<CreativeGenerator>(true)) {
    glm::vec3 at = g->transform().position();
    items.push_back("G " + Num(at.x, 0.5) + " " + Num(at.y, 0.5) + " " + Num(at.z, 0.5) + " " + std::to_string(g->_x) + "x" +
                    std::to_string(g->_y) + "x" + std::to_string(g->_z));
  }
  // Sorting makes the text independent of the order in which objects stand in the hierarchy. Equal
  // items stay as repeats, so their number still counts.
  std::sort(items.begin(), items.end());
  std::string description;
  for (auto& s : items) description += (description.empty() ? "" : "; ") + s;
  return MakeSignature(description, static_cast<int>(platforms.size()), cylinders, obstacles);
}

// Climbs until the object has no parent and leaves that root's name out: Root/Platform/Cylinder
// gives "Platform/Cylinder". The root itself, or null, gives an empty string.
std::string PathInLayout(GameObject* g) {
  std::string path;
  for (; g && g->parent(); g = g->parent()) path = path.empty() ? g->name : g->name + "/" + path;
  return path;
}

std::vector<GameObject*> CylindersOutOfReach() {
  // As OutOfReach: a cylinder d from its platform's centre sweeps a circle of radius d as the
  // platform turns, and a ball passes no nearer than `reach` to a line of fire's centre.
  const auto [lines, reach] = CannonFireLines();
  std::vector<GameObject*> out;
  for (CylinderBase* c : Cylinders()) {
    GameObject* p = c->PlatformTr.Get();
    // A cylinder with no platform is skipped too, as there is no centre to turn about.
    if (!p || p->GetComponent<LoopingPathComponent>()) continue;  // a platform that travels may bring it near
    glm::vec3 centre = p->transform().position(), at = c->transform().position();
    const float d = glm::length(glm::vec2(at.x - centre.x, at.z - centre.z));
    bool met = false;
    // With the centre at x = 2, one line at 0 and a reach of 0.45, a cylinder must be at least
    // 1.55 from the centre to be met: one at 1.8 is, one at 1.2 isn't. A single line that meets it
    // is enough.
    for (float x : lines) met = met || std::abs(centre.x - x) - reach <= d;
    if (!met) out.push_back(c->gameObject());
  }
  return out;
}

// --- Runs ---

std::unique_ptr<Application> StartLayout(int layout, uint64_t seed, const std::vector<fs::path>& assetDirs,
                                         const fs::path& dataDir, const State& state, const nlohmann::json* player) {
  // Settings, perks and a player's level are put in place before the first scene loads; booster
  // and lives have to wait until the scene exists.
  AppOptions o;
  o.headless = true;
  o.dataDir = dataDir;
  o.assetDirs = assetDirs;
  o.seed = seed;
  auto app = MakeGame(o);
  app->Init();
  if (player) mylevels::Play(*player, "the player's level");
  // The saved level counts from 1 and layouts from 0, so layout 0 is stored as 1.
  prefs::Set(keys::CurLevel, layout + 1);
  // For cannon 0 the settings are left as they are in a new data folder.
  if (state.cannon != 0) {
    // Cannon 5 needs six opened cannons. The maximum keeps a larger stored number from being
    // lowered.
    prefs::Set(keys::OpenedCannons, std::max(prefs::Get(keys::OpenedCannons), state.cannon + 1));
    prefs::Set(keys::CurCannon, state.cannon);
  }
  // Taken from the upgrade offer just before this level.
  for (int kind : state.perks) UpgradeOffer::temporaryPerks.push_back({kind, UpgradeOffer::kTempPerkSeconds});
  app->LoadFirstScene();
  if (state.booster) {
    // Started before the level's first frame, so the lives booster's hearts count from the start.
    Boosters* b = BoosterHelper::BoostersObject();
    int preset = -1;
    // The first preset of the wanted type wins; the test on `preset` ignores later ones.
    for (size_t i = 0; i < b->_boosters.size(); ++i)
      if (b->_boosters[i].Type == *state.booster && preset < 0) preset = static_cast<int>(i);
    // Thrown as LoadError so that CheckLayout records it as a load error of this layout.
    if (preset < 0) throw LoadError(std::string("Tools/BoostersCanvas: no preset for the booster ") + TypeName(*state.booster));
    b->SetCurrentBooster(preset);
    b->Callback_StartBooster();
  }
  if (state.lives > 0) {
    // This frame runs before the caller adds its driver, so with a life count given the driver's
    // frame 0 is one frame later than without.
    app->RunFrames(1);  // the level sets its lives at its first frame
    Health::Value = state.lives;
    // The value was written directly, so the hearts on screen are brought into line by hand.
    if (Health* h = Health::Instance.Get()) h->RedrawHearts();
  }
  return app;
}

// Runs cheap checks on the starting scene, then time with nothing touched, then time with the
// cylinders woken. It returns at the first problem. The signature is taken before any check can
// return, so an unstable layout has one too.
Stillness CheckStill(int layout, const Options& o, Signature* signature) {
  // Slot 15 of the layout's 16 seeds, apart from attempts 0 to 14: for layout 2 it is 1 + 32 + 15
  // = 48, and layout 3 begins at 49.
  Game game(layout, SeedOf(layout, 15), o.assetDirs, {}, o.player.get());
  Application& app = *game.app;
  app.RunFrames(2);
  if (signature) *signature = SignatureOfScene();
  if (o.onStart) o.onStart();
  const int count = UiManager::CylindersCount();
  if (count == 0) return Unstable("no cylinder");
  // Worked out now, while everything is at its starting place, but handed back just with a stable
  // result.
  const std::string reach = OutOfReach();
  std::vector<CylinderBase*> cyls = Cylinders();
  // The marks taken later measure each cylinder relative to its platform and use that platform
  // without a test, so a cylinder without one must end the check here.
  for (CylinderBase* c : cyls)
    if (!c->PlatformTr) return Unstable(c->gameObject()->Path() + " rides no platform");
  // Solids that start inside one another fly apart at the first shot, or grind for ever.
  for (size_t i = 0; i < cyls.size(); ++i)
    for (size_t j = 0; j < i; ++j) {
      glm::vec3 a = cyls[i]->transform().position(), b = cyls[j]->transform().position();
      // Treats both as upright, 0.5 wide and 1 high, with 0.02 of slack: centres 0.5 apart side by
      // side pass, 0.45 apart at the same height fail. Stacked ones at 1.02 pass through the
      // height test.
      if (glm::length(glm::vec2(a.x - b.x, a.z - b.z)) < 0.48f && std::abs(a.y - b.y) < 0.98f) {
        Stillness s = Unstable(cyls[i]->gameObject()->Path() + " cuts into " + cyls[j]->gameObject()->Path());
        s.piece = PathInLayout(cyls[i]->gameObject());
        s.other = PathInLayout(cyls[j]->gameObject());
        return s;
      }
    }
  std::vector<Platform*> plats = Scene::Current()->FindComponents<Platform>();
  for (size_t i = 0; i < plats.size(); ++i)
    for (size_t j = 0; j < i; ++j) {
      // A platform with no cylinder collider counts as a point of radius 0.
      auto radius = [](Platform* p) {
        auto* c = p->gameObject()->GetComponent<CylinderCollider>();
        return c ? c->radius * p->transform().lossyScale().x : 0.f;
      };
      glm::vec3 a = plats[i]->transform().position(), b = plats[j]->transform().position();
      // Two discs of radius 2 and 1.5 whose centres are 3.4 apart overlap, unless their heights
      // differ by 0.5 or more.
      if (glm::length(glm::vec2(a.x - b.x, a.z - b.z)) < radius(plats[i]) + radius(plats[j]) && std::abs(a.y - b.y) < 0.5f)
        return Unstable("platforms " + plats[j]->gameObject()->Path() + " and " + plats[i]->gameObject()->Path() +
                           " cut into each other");
    }
  // Untouched, nothing may happen at all.
  while (Time::time < o.stillSeconds && !app.quitRequested()) {
    // The hook's result isn't used, so a caller can abandon the check here just by throwing; the
    // game is then cleaned up as the stack unwinds.
    if (o.stop) o.stop();
    app.Frame();
    // A changed count also fails, even while the level still runs, because a cylinder lost or
    // gained with no shot means that the layout plays itself.
    if (UiManager::gameCondition != GameCondition::Started || UiManager::CylindersCount() != count)
      return Unstable("the level ended with no tap");
  }
  // Woken as the first shot wakes them, with no ball, every cylinder must stay where it stands.
  struct Mark {
    // Held as references that are tested before use, since either object may be gone after the
    // frames below.
    Ref<GameObject> cyl, platform;
    // Copied as text now, as a cylinder that has vanished can no longer give its path.
    std::string name, inLayout;
    // The place in platform coordinates: a turning platform carries its cylinders round, which
    // changes their world place but not this one.
    glm::vec3 local;
  };
  std::vector<Mark> marks;
  for (CylinderBase* c : Cylinders()) {
    GameObject* p = c->PlatformTr.Get();
    marks.push_back({c->gameObject(), p, c->gameObject()->Path(), PathInLayout(c->gameObject()),
                     p->transform().InverseTransformPoint(c->transform().position())});
  }
  Cannon::OnShoot.Invoke();
  // Counted from the present time, so the woken phase lasts the full span again.
  const double until = Time::time + o.stillSeconds;
  while (Time::time < until && !app.quitRequested()) {
    if (o.stop) o.stop();
    app.Frame();
  }
  for (const Mark& m : marks) {
    auto off = [&m](std::string why) {
      Stillness s = Unstable(m.name + why);
      s.piece = m.inLayout;
      s.slidOff = true;
      return s;
    };
    GameObject* c = m.cyl.Get();
    CylinderBase* cb = c ? c->GetComponent<CylinderBase>() : nullptr;
    // A cylinder counts as fallen when its object is gone, when it lost its cylinder component, or
    // when it reports having left through the trigger.
    if (!c || !cb || cb->ExitFromUnparentTriger()) return off(" fell off");
    if (!m.platform) return off(" lost its platform");
    glm::vec3 now = m.platform->transform().InverseTransformPoint(c->transform().position());
    float slid = glm::length(now - m.local);
    if (slid > 0.25f) return off(" slid " + Num(slid, 0.01) + " from its place");
    // The angle between the cylinder's own up and the world's. Rounding can push the value just
    // above 1, where acos gives NaN, and NaN would pass the comparison below unnoticed; hence the
    // clamp.
    float tilt = glm::degrees(std::acos(std::clamp(c->transform().up().y, -1.f, 1.f)));
    if (tilt > 15.f) return off(" leans " + Num(tilt, 1) + " degrees");
  }
  // Comes after the marks, so that a cylinder that moved is named in preference to this general
  // message.
  if (UiManager::gameCondition != GameCondition::Started) return Unstable("the level ended with no tap");
  return {true, "", reach, "", "", false};
}

Attempt PlayAttempt(int layout, int index, bool afterHit, const Options& o, const State& state) {
  Attempt a;
  a.taps.layout = layout;
  // The index picks the seed and also serves as the number of attempts lost before, so replaying
  // an attempt on its own needs the same index.
  a.taps.seed = SeedOf(layout, index);
  Game game(layout, a.taps.seed, o.assetDirs, state, o.player.get());
  Application& app = *game.app;
  auto rec = std::make_unique<Recorder>(index, afterHit);
  // The application takes ownership of the driver, so a plain pointer is kept to read the taps
  // afterwards. It is valid while `game` lives.
  Recorder* recorder = rec.get();
  app.AddDriver(std::move(rec));
  int shots = 0;
  // The address of `shots` is the key of the listener, and Unlisten removes it by the same key.
  // Unlisten is declared after `game`, so the listener is taken off before the application closes.
  Cannon::OnShoot.Add(&shots, [&shots] { ++shots; });
  // A check abandoned between frames leaves no listener on a count that is gone.
  struct Unlisten {
    int* key;
    ~Unlisten() { Cannon::OnShoot.Remove(key); }
  } unlisten{&shots};
  // Counted after the level has loaded, so a later difference means that the level was restarted.
  const long loads = SceneManager::LoadCount();
  // Just before the bot gives up and restarts, so what it left is still there to report.
  const double limit = o.attemptSeconds - 0.5;
  // Stands unless the loop finds a win or a loss; running out of time, a restart and a quit all
  // end up here.
  a.result = "unfinished";
  int frames = 0;
  while (!app.quitRequested()) {
    if (o.stop) o.stop();
    app.Frame();
    ++frames;
    // Tested before the loss, so a frame that shows both counts as won.
    if (UiManager::gameCondition == GameCondition::Finished) {
      a.result = "won";
      break;
    }
    // Lives are set in the level's first frame, so the value isn't trusted until a few frames have
    // run.
    if (frames > 2 && LostALife()) {
      a.result = "hit";
      // A ball at rest marks where the hit happened. If several rest, the last one found is
      // reported; if none does, the note stays empty.
      for (Ball* b : Scene::Current()->FindComponents<Ball>())
        if (!b->moving()) {
          glm::vec3 p = b->transform().position();
          a.note = "a ball met an obstacle at " + Num(p.x, 0.01) + " " + Num(p.y, 0.01) + " " + Num(p.z, 0.01);
        }
      break;
    }
    // The bot restarts a level that will not end.
    if (SceneManager::LoadCount() != loads || Time::time > limit) break;
  }
  // Presses are noted at the start of the following frame, so one made in the final frame, perhaps
  // the winning one, would be lost without this call.
  recorder->Note();
  if (a.result == "unfinished") {
    a.note = "left:";
    for (CylinderBase* c : Cylinders()) {
      glm::vec3 p = c->transform().position();
      a.note += " (" + Num(p.x, 0.01) + " " + Num(p.y, 0.01) + " " + Num(p.z, 0.01) + ")";
    }
  }
  a.shots = shots;
  a.time = Time::time;
  a.taps.taps = recorder->taps;
  return a;
}

// Plays stored presses with the stored seed and the default state. The same seed and the same
// frames are needed to get the same game. `why` may be null and is written just on failure.
bool Replay(const Solution& s, const std::vector<fs::path>& assetDirs, std::string* why, const nlohmann::json* layout) {
  Game game(s.layout, s.seed, assetDirs, {}, layout);
  Application& app = *game.app;
  auto p = std::make_unique<Player>(s.taps);
  Player* player = p.get();
  app.AddDriver(std::move(p));
  // The time of the last press plus 20 seconds for the last shot to take effect.
  const double limit = (player->lastFrame() + 1) * kFrame + 20.0;
  int frames = 0;
  while (!app.quitRequested() && Time::time < limit) {
    app.Frame();
    ++frames;
    if (UiManager::gameCondition == GameCondition::Finished) return true;
    if (frames > 2 && LostALife()) {
      if (why) *why = "a ball met an obstacle at " + Num(Time::time, 0.01) + " s";
      return false;
    }
  }
  if (why) *why = std::to_string(UiManager::CylindersCount()) + " cylinders left " + Num(limit, 0.1) + " s after the start";
  return false;
}

// --- The whole check ---

int LayoutResult::shots() const {
  // Adds up the attempts in the first state; those in further states are kept in `others` and
  // don't count here or in the totals below.
  int n = 0;
  for (auto& a : attempts) n += a.shots;
  return n;
}
int LayoutResult::obstacleHits() const {
  int n = 0;
  for (auto& a : attempts) n += a.result == "hit";
  return n;
}
double LayoutResult::time() const {
  double t = 0;
  for (auto& a : attempts) t += a.time;
  return t;
}
double LayoutResult::Difficulty() const {
  // Play stops at a win, so at most one attempt isn't lost.
  int lost = static_cast<int>(attempts.size()) - (wonIn > 0 ? 1 : 0);
  // Three attempts with the third one won, 40 shots and 50 seconds in all: 40 + 20 + 2 * 10 = 80.
  return shots() + 0.4 * time() + 10.0 * lost;
}

std::vector<int> LayoutsToCheck(const Options& o) {
  std::vector<int> all;
  for (const fs::path& d : o.assetDirs) {
    std::error_code ec;
    // Just the first asset folder that has a Levels folder is read, since the loop ends after it.
    // The error code keeps an unreadable path from throwing.
    if (!fs::is_directory(d / "Levels", ec)) continue;
    for (auto& e : fs::directory_iterator(d / "Levels", ec)) {
      // Level_<1 to 3 digits>.json (no <regex>: g++ 12 warns falsely inside it under ASan at -O2).
      const std::string f = e.path().filename().string();
      const std::string pre = "Level_", post = ".json";
      // The length test demands at least one character between prefix and ending, and keeps the
      // size arithmetic below from wrapping under zero.
      if (f.size() <= pre.size() + post.size() || f.compare(0, pre.size(), pre) != 0 ||
          f.compare(f.size() - post.size(), post.size(), post) != 0)
        continue;
      const std::string digits = f.substr(pre.size(), f.size() - pre.size() - post.size());
      // With three digits at most, stoi can't overflow, and with nothing but digits it can't
      // throw.
      if (digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
      int n = std::stoi(digits);
      if (n < UiManager::LEVELS_COUNT) all.push_back(n);
    }
    break;
  }
  // Also reached when a Levels folder holds no file with a fitting name; the built-in numbers are
  // then used.
  if (all.empty())
    for (int i = 0; i < UiManager::LEVELS_COUNT; ++i) all.push_back(i);
  // A folder is listed in no fixed order, while near-copies and the order of work depend on
  // ascending numbers.
  std::sort(all.begin(), all.end());
  if (o.only.empty()) return all;
  std::vector<int> out;
  // Wanted numbers that don't exist are dropped without a word, so the result may be empty; Run
  // deals with that.
  for (int i : all)
    if (std::find(o.only.begin(), o.only.end(), i) != o.only.end()) out.push_back(i);
  return out;
}

// Every state played must be won. The stored solution isn't considered: a stale one is reported
// but doesn't fail the layout. Layout 0 is a real number, so a negative value stands for no copy.
bool LayoutResult::ok() const {
  bool all = wonIn > 0;
  for (const StateResult& s : others) all = all && s.wonIn > 0;
  return loadError.empty() && still.stable && still.reach.empty() && all && copyOf < 0 && copyOfOther < 0;
}

namespace {
// The bot's attempts in one state, up to the first win.
StateResult PlayState(int layout, const State& state, const Options& o) {
  StateResult s;
  s.state = state;
  for (int k = 0; k < o.attempts; ++k) {
    // `k` is also the number of attempts lost so far. The test on it comes first because there is
    // no last attempt to look at on the first pass.
    s.attempts.push_back(PlayAttempt(layout, k, k > 0 && s.attempts.back().result == "hit", o, state));
    if (s.attempts.back().result == "won") {
      // Counted from 1, so a value above zero means won.
      s.wonIn = k + 1;
      break;
    }
  }
  return s;
}
}  // namespace

LayoutResult CheckLayout(int layout, const Options& o) {
  LayoutResult r;
  r.layout = layout;
  try {
    // An unstable layout is still played, so the report shows both its stillness and how the bot
    // fared.
    r.still = CheckStill(layout, o, &r.signature);
    std::vector<State> states = StatesFor(layout, o);
    for (size_t i = 0; i < states.size(); ++i) {
      StateResult s = PlayState(layout, states[i], o);
      // The first state fills the main fields, from which totals and effort come; further ones go
      // to `others`.
      if (i == 0) {
        r.state = s.state;
        r.attempts = std::move(s.attempts);
        r.wonIn = s.wonIn;
      } else {
        r.others.push_back(std::move(s));
      }
    }
    r.stored = "none";
    std::optional<Solution> stored;
    try {
      stored = LoadSolution(layout, o.assetDirs);
    } catch (const std::exception& e) {
      // An unreadable solution file is noted in the result and doesn't stop the check.
      r.stored = std::string("bad (") + e.what() + ")";
    }
    if (stored) r.stored = Replay(*stored, o.assetDirs) ? "ok" : "stale";
    // Only taps won from a fresh install replay as "show me" plays them.
    if (o.saveSolutions && r.state.fresh() && r.wonIn > 0 && r.stored != "ok") {
      // Reached when there is no stored solution that still wins, so a working one isn't
      // overwritten.
      fs::path p = SolutionPath(layout, o.assetDirs);
      std::ofstream f(p);
      if (f) {
        // The last attempt is the winning one, because PlayState stops at the first win.
        f << r.attempts.back().taps.ToText();
        r.stored = "saved";
      } else {
        r.stored = "not saved (cannot write " + p.string() + ")";
      }
    }
  } catch (const LoadError& e) {
    // What was gathered before the error stays in the result. Other exceptions pass on to
    // CheckOne.
    r.loadError = e.what();
  }
  return r;
}

// --- Results between processes ---

namespace {
nlohmann::json AttemptsToJson(const std::vector<Attempt>& list) {
  nlohmann::json out = nlohmann::json::array();
  for (const Attempt& a : list) {
    nlohmann::json taps = nlohmann::json::array();
    // Each tap is an array of frame, x and y, which AttemptsFromJson reads back by position.
    for (const Tap& t : a.taps.taps) taps.push_back({t.frame, t.pos.x, t.pos.y});
    out.push_back({{"result", a.result}, {"shots", a.shots}, {"time", a.time}, {"note", a.note},
                   {"layout", a.taps.layout}, {"seed", a.taps.seed}, {"taps", taps}});
  }
  return out;
}
std::vector<Attempt> AttemptsFromJson(const nlohmann::json& j) {
  std::vector<Attempt> out;
  for (const auto& e : j) {
    Attempt a;
    a.result = e.at("result").get<std::string>();
    a.shots = e.at("shots").get<int>();
    a.time = e.at("time").get<double>();
    a.note = e.at("note").get<std::string>();
    a.taps.layout = e.at("layout").get<int>();
    a.taps.seed = e.at("seed").get<uint64_t>();
    for (const auto& t : e.at("taps")) a.taps.taps.push_back({t.at(0).get<int>(), {t.at(1).get<float>(), t.at(2).get<float>()}});
    out.push_back(std::move(a));
  }
  return out;
}
}  // namespace

// The form in which a worker sends its result; it must match ResultFromJson field by field, and
// the arrays position by position. The piece names and the slide flag aren't carried, nor is the
// match with another set of layouts, which Run fills in afterwards.
nlohmann::json ResultToJson(const LayoutResult& r) {
  nlohmann::json others = nlohmann::json::array();
  for (const StateResult& s : r.others)
    others.push_back({{"state", s.state.ToJson()}, {"attempts", AttemptsToJson(s.attempts)}, {"wonIn", s.wonIn}});
  return {{"layout", r.layout},
          {"loadError", r.loadError},
          {"still", {r.still.stable, r.still.problem, r.still.reach}},
          {"signature", {r.signature.description, r.signature.hash, r.signature.platforms, r.signature.cylinders,
                         r.signature.obstacles}},
          {"attempts", AttemptsToJson(r.attempts)},
          {"wonIn", r.wonIn},
          {"copyOf", r.copyOf},
          {"stored", r.stored},
          {"state", r.state.ToJson()},
          {"others", others}};
}

// Reads with `at`, so an absent field throws instead of leaving a default behind.
LayoutResult ResultFromJson(const nlohmann::json& j) {
  LayoutResult r;
  r.layout = j.at("layout").get<int>();
  r.loadError = j.at("loadError").get<std::string>();
  const auto& still = j.at("still");
  // Resets the fields that the JSON doesn't carry to their defaults.
  r.still = Stillness{};
  r.still.stable = still.at(0).get<bool>();
  r.still.problem = still.at(1).get<std::string>();
  r.still.reach = still.at(2).get<std::string>();
  const auto& sig = j.at("signature");
  r.signature = {sig.at(0).get<std::string>(), sig.at(1).get<std::string>(), sig.at(2).get<int>(), sig.at(3).get<int>(),
                 sig.at(4).get<int>()};
  r.attempts = AttemptsFromJson(j.at("attempts"));
  r.wonIn = j.at("wonIn").get<int>();
  r.copyOf = j.at("copyOf").get<int>();
  r.stored = j.at("stored").get<std::string>();
  r.state = State::FromJson(j.at("state"), "state");
  for (const auto& s : j.at("others"))
    r.others.push_back({State::FromJson(s.at("state"), "state"), AttemptsFromJson(s.at("attempts")), s.at("wonIn").get<int>()});
  return r;
}

namespace {

// A check that stops on an error fails its layout only, in a worker or not.
LayoutResult CheckOne(int layout, const Options& o) {
  // CheckLayout handles LoadError itself, so this is for other failures, such as a hook that
  // throws. The partial result is lost, but the remaining layouts go on.
  try {
    return CheckLayout(layout, o);
  } catch (const std::exception& e) {
    LayoutResult r;
    r.layout = layout;
    r.loadError = std::string("the check stopped: ") + e.what();
    return r;
  }
}

void PrintAttempts(const std::vector<Attempt>& attempts, std::ostream& out) {
  for (size_t k = 0; k < attempts.size(); ++k) {
    const Attempt& a = attempts[k];
    out << "    attempt " << k + 1 << ": " << a.result << " after " << a.shots << " shots, " << Num(a.time, 0.1) << " s"
        << (a.note.empty() ? "" : "; " + a.note) << "\n";
  }
}

// A further state's play, under its layout's line.
std::string StateLine(const StateResult& r, int budget) {
  // Sums the same totals as LayoutResult's methods do, for a single further state. `budget` is the
  // number of attempts allowed.
  int shots = 0, hits = 0;
  double time = 0;
  for (const Attempt& a : r.attempts) {
    shots += a.shots;
    hits += a.result == "hit";
    time += a.time;
  }
  std::ostringstream s;
  s << "    with " << r.state.Name() << ": ";
  if (r.wonIn > 0) s << "won in " << r.wonIn << "/" << budget;
  else s << "NOT WON in " << budget;
  s << "  shots " << std::setw(3) << shots << "  hits " << hits << "  time " << std::fixed << std::setprecision(1)
    << std::setw(5) << time << " s";
  return s.str();
}

#ifndef __EMSCRIPTEN__
// Worker processes, each a fork of this one made before any game starts: a worker reads layout
// numbers from its pipe, one a line, and writes back each result as a line of JSON; it ends at
// the end of its input. Layouts go out one at a time to whichever worker is free, the
// later (longer) ones first, so no worker is left with a long tail.
struct Worker {
  pid_t pid = -1;
  // The parent's ends of the two pipes. `toWorker` goes back to -1 once it is closed.
  int toWorker = -1, fromWorker = -1;
  int layout = -1;  // the layout it is checking; -1: idle
  // Bytes received after the last complete line; a long result may take several reads.
  std::string buffer;
};

[[noreturn]] void WorkerMain(int in, int outFd, const Options& o) {
  FILE* cmds = ::fdopen(in, "r");
  int layout = 0;
  // Ends when the parent closes its end of the pipe, which is the signal that no work is left.
  while (cmds && std::fscanf(cmds, "%d", &layout) == 1) {
    // Compact JSON escapes line breaks inside strings, so the newline added here is the one mark
    // of a result's end.
    const std::string line = ResultToJson(CheckOne(layout, o)).dump() + "\n";
    // A write to a pipe may take just part of the line, so it goes on from where it stopped.
    for (size_t done = 0; done < line.size();) {
      ssize_t n = ::write(outFd, line.data() + done, line.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // The parent can't be reached any more. _exit leaves out the exit handlers and buffers that
      // were copied from the parent at the fork.
      if (n <= 0) ::_exit(3);
      done += static_cast<size_t>(n);
    }
  }
  ::_exit(0);
}

Worker StartWorker(const Options& o, std::vector<Worker>& others) {
  // `down` carries layout numbers to the worker and `up` carries results back; index 0 is the
  // reading end.
  int down[2], up[2];
  if (::pipe(down) != 0 || ::pipe(up) != 0) throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  // Empties the stdio buffers before the fork, otherwise pending output would exist in both
  // processes and could be printed twice.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("cannot start a worker: ") + std::strerror(errno));
  if (pid == 0) {
    ::close(down[1]);
    ::close(up[0]);
    // If this worker kept a copy of another one's input pipe open, that worker would not see the
    // end of its input when the parent closes its own end, and would wait for ever.
    for (const Worker& w : others) {  // the other workers' pipes are not this one's
      ::close(w.toWorker);
      ::close(w.fromWorker);
    }
    WorkerMain(down[0], up[1], o);
  }
  ::close(down[0]);
  ::close(up[1]);
  Worker w;
  w.pid = pid;
  w.toWorker = down[1];
  w.fromWorker = up[0];
  return w;
}

bool Send(Worker& w, int layout) {
  std::string line = std::to_string(layout) + "\n";
  // Set before the write: if the worker has already died, the layout is still charged to it and
  // reported when its result pipe closes.
  w.layout = layout;
  return ::write(w.toWorker, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

std::string HowItEnded(pid_t pid) {
  int status = 0;
  // Also reaps the process, so it may be called just once per worker.
  if (::waitpid(pid, &status, 0) != pid) return "it vanished";
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "exit code " + std::to_string(WEXITSTATUS(status));
}

std::vector<LayoutResult> CheckInWorkers(const std::vector<int>& layouts, const Options& o) {
  std::vector<int> queue = layouts;  // taken from the back
  std::map<int, LayoutResult> done;
  std::vector<Worker> workers;
  // A worker that dies takes only its layout with it; its pipe must not end this process.
  struct sigaction ignore {}, before {};
  // Workers are forked after this and inherit the setting, so in them too a broken pipe shows as a
  // failed write instead of a signal.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &before);
  // No more workers than layouts, so the queue isn't empty when the start-up loop takes from its
  // back.
  const size_t count = std::min(layouts.size(), static_cast<size_t>(o.jobs));
  try {
    for (size_t i = 0; i < count; ++i) {
      // The list of earlier workers is passed along so that the new process can close their pipes.
      workers.push_back(StartWorker(o, workers));
      Send(workers.back(), queue.back());
      queue.pop_back();
    }
    while (!workers.empty()) {
      std::vector<pollfd> fds;
      for (const Worker& w : workers) fds.push_back({w.fromWorker, POLLIN, 0});
      // Waits with no time limit; the end of a worker also wakes it, because its pipe then closes.
      if (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
      }
      // Goes backwards by index, since `fds` and `workers` match position by position for this
      // pass.
      for (size_t i = workers.size(); i-- > 0;) {
        // Any event counts, a hang-up included; the read below then tells data from the end.
        if (!fds[i].revents) continue;
        Worker& w = workers[i];
        char buf[65536];
        ssize_t n = ::read(w.fromWorker, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) {
          w.buffer.append(buf, static_cast<size_t>(n));
          // One read may bring part of a line or more than one, so complete lines are cut off the
          // front and the rest waits. A line that can't be parsed throws and ends all the workers.
          for (size_t nl; (nl = w.buffer.find('\n')) != std::string::npos;) {
            LayoutResult r = ResultFromJson(nlohmann::json::parse(w.buffer.substr(0, nl)));
            w.buffer.erase(0, nl + 1);
            done[r.layout] = std::move(r);
            // Idle again, so if the worker now ends, no layout is counted as lost.
            w.layout = -1;
            if (!queue.empty()) {
              Send(w, queue.back());
              queue.pop_back();
            } else {
              ::close(w.toWorker);
              // Closing the pipe lets the worker finish by itself. The -1 keeps the descriptor
              // from being closed a second time when its end is noticed.
              w.toWorker = -1;
            }
          }
          continue;
        }
        // The worker is gone: what it was checking fails, and another takes its place.
        ::close(w.fromWorker);
        if (w.toWorker >= 0) ::close(w.toWorker);
        // -1 for a worker that ended after its last result, in which case nothing has failed.
        const int lost = w.layout;
        const std::string how = HowItEnded(w.pid);
        workers.erase(workers.begin() + static_cast<long>(i));
        if (lost >= 0) {
          LayoutResult r;
          r.layout = lost;
          r.loadError = "the worker checking it ended (" + how + ")";
          done[lost] = std::move(r);
        }
        // Work left in the queue means that the worker ended early, so a new one takes over the
        // next layout. The lost layout isn't tried again.
        if (!queue.empty()) {
          workers.push_back(StartWorker(o, workers));
          Send(workers.back(), queue.back());
          queue.pop_back();
        }
        break;  // `fds` no longer matches `workers`
      }
    }
  } catch (...) {
    // The workers are killed and reaped before the error goes on, so no process outlives the call.
    for (Worker& w : workers) {
      ::kill(w.pid, SIGKILL);
      ::waitpid(w.pid, nullptr, 0);
    }
    ::sigaction(SIGPIPE, &before, nullptr);
    throw;
  }
  ::sigaction(SIGPIPE, &before, nullptr);
  std::vector<LayoutResult> out;
  // Returned in the order asked for, not the order finished. The loop above ends with an entry for
  // each layout, either its result or its loss.
  for (int layout : layouts) out.push_back(std::move(done[layout]));
  return out;
}
#else
// Emscripten builds check the layouts one after another in this process instead of forking.
std::vector<LayoutResult> CheckInWorkers(const std::vector<int>& layouts, const Options& o) {
  std::vector<LayoutResult> out;
  for (int layout : layouts) out.push_back(CheckOne(layout, o));
  return out;
}
#endif

std::string Line(const LayoutResult& r, int budget) {
  std::ostringstream s;
  s << "layout " << std::setw(3) << r.layout << "  ";
  // Nothing else is printed after a load error, since the other fields may be half filled.
  if (!r.loadError.empty()) {
    s << "LOAD ERROR: " << r.loadError;
    return s.str();
  }
  s << (r.still.stable ? "stable  " : "UNSTABLE (" + r.still.problem + ")  ");
  if (!r.still.reach.empty()) s << "OUT OF REACH (" + r.still.reach + ")  ";
  if (r.wonIn > 0) s << "won in " << r.wonIn << "/" << budget;
  else s << "NOT WON in " << budget;
  s << "  shots " << std::setw(3) << r.shots() << "  hits " << r.obstacleHits() << "  time " << std::fixed
    << std::setprecision(1) << std::setw(5) << r.time() << " s  effort " << std::setw(5) << r.Difficulty() << "  sig "
    << r.signature.hash << " (" << r.signature.platforms << "p " << r.signature.cylinders << "c " << r.signature.obstacles
    << "o)  solution " << r.stored;
  if (r.copyOf >= 0) s << "  NEAR-COPY of layout " << r.copyOf;
  if (r.copyOfOther >= 0) s << "  NEAR-COPY of built-in layout " << r.copyOfOther;
  return s.str();
}

// The short form for the report file: seeds, notes and taps are left out, so it can't be read back
// with AttemptsFromJson.
nlohmann::json ToJson(const std::vector<Attempt>& list) {
  nlohmann::json attempts = nlohmann::json::array();
  for (auto& a : list) attempts.push_back({{"result", a.result}, {"shots", a.shots}, {"time", a.time}});
  return attempts;
}

nlohmann::json ToJson(const LayoutResult& r) {
  nlohmann::json attempts = ToJson(r.attempts);
  nlohmann::json others = nlohmann::json::array();
  for (const StateResult& s : r.others)
    others.push_back({{"state", s.state.Name()}, {"wonIn", s.wonIn}, {"attempts", ToJson(s.attempts)}});
  return {{"layout", r.layout},
          {"loadError", r.loadError},
          {"stable", r.still.stable},
          {"problem", r.still.problem},
          {"outOfReach", r.still.reach},
          {"wonIn", r.wonIn},
          {"shots", r.shots()},
          {"obstacleHits", r.obstacleHits()},
          {"time", r.time()},
          {"effort", r.Difficulty()},
          {"signature", r.signature.hash},
          {"description", r.signature.description},
          {"copyOf", r.copyOf},
          {"copyOfBuiltIn", r.copyOfOther},
          {"solution", r.stored},
          {"state", r.state.Name()},
          {"attempts", attempts},
          {"otherStates", others}};
}

void PrintCurve(const std::vector<LayoutResult>& results, std::ostream& out) {
  // Blocks of ten layouts: the mean shots and the mean effort, the effort as a bar.
  struct Block {
    double effort = 0, shots = 0;
    int n = 0;
  };
  std::map<int, Block> blocks;
  // Starting at 1 keeps the bar's division away from zero when all efforts are 0.
  double top = 1;
  for (auto& r : results) {
    // Layouts 20 to 29 fall into block 2, shown as levels 21 to 30, since levels are numbered from
    // 1.
    Block& b = blocks[r.layout / 10];
    b.effort += r.Difficulty();
    b.shots += r.shots();
    b.n += 1;
  }
  // The effort of the highest block, against which the bars are drawn.
  for (auto& [k, b] : blocks) top = std::max(top, b.effort / b.n);
  out << "difficulty (the bot's effort: shots + 0.4 per second + 10 per lost attempt), mean of ten layouts:\n";
  for (auto& [k, b] : blocks) {
    double mean = b.effort / b.n;
    // The highest block gets 50 marks: with a top of 80, a mean of 40 gets 25.
    int bar = static_cast<int>(std::lround(50 * mean / top));
    out << "  levels " << std::setw(3) << k * 10 + 1 << "-" << std::setw(3) << k * 10 + 10 << "  shots " << std::setw(5)
        << std::fixed << std::setprecision(1) << b.shots / b.n << "  effort " << std::setw(6) << mean << "  "
        << std::string(static_cast<size_t>(bar), '#') << "\n";
  }
}

}  // namespace

// Returns 0 just when every layout passes and a requested report could be written, otherwise 1.
int Run(const Options& o, std::ostream& out) {
  std::vector<int> layouts = LayoutsToCheck(o);
  bool folder = false;
  for (const fs::path& d : o.assetDirs) {
    std::error_code ec;
    folder = folder || fs::is_directory(d / "Levels", ec);
  }
  // Printed just when folders were given, since with none the built-in layouts are the plain
  // choice.
  if (!o.assetDirs.empty() && !folder) out << "no Levels folder in the asset folders given: checking the built-in layouts\n";
  if (layouts.empty()) {
    out << "no layouts to check\n";
    return 1;
  }
  // The line is left out for the ordinary case, a single fresh state with no sampling.
  if (!(o.states.size() == 1 && o.states[0].fresh()) || o.sampleStates) {
    out << "states:";
    for (size_t i = 0; i < o.states.size(); ++i) out << (i ? "; " : " ") << o.states[i].Name();
    if (o.sampleStates) out << "; and two of a rotation of the later cannons, perk sets and boosters";
    out << "\n";
  }
  std::vector<LayoutResult> results;
  std::map<std::string, int> seen;
  std::optional<std::map<std::string, int>> others;
  auto emit = [&](LayoutResult r) {
    // The list is fetched once, at the first result. With workers that is after all of them have
    // ended, so nothing done to build it is carried into a fork.
    if (o.others && !others) {
      others.emplace();
      std::vector<Signature> list = o.others();
      // Entries with no cylinder are skipped, and for equal descriptions the lowest index is kept.
      for (size_t i = 0; i < list.size(); ++i)
        if (list[i].cylinders > 0) others->emplace(list[i].description, static_cast<int>(i));
    }
    // A layout that failed to load may have an empty description and would otherwise look like a
    // copy of the next one that failed.
    if (r.loadError.empty()) {
      // emplace leaves an existing entry alone, so `it` points to the first layout with this
      // description and the later one is marked as its copy.
      auto [it, fresh] = seen.emplace(r.signature.description, r.layout);
      if (!fresh) r.copyOf = it->second;
      if (others)
        if (auto hit = others->find(r.signature.description); hit != others->end()) r.copyOfOther = hit->second;
    }
    // std::endl flushes, so in a run without workers each line appears before the next layout is
    // played.
    out << Line(r, o.attempts) << std::endl;
    if (o.verbose) PrintAttempts(r.attempts, out);
    for (const StateResult& s : r.others) {
      out << StateLine(s, o.attempts) << "\n";
      if (o.verbose) PrintAttempts(s.attempts, out);
    }
    results.push_back(std::move(r));
  };
  if (o.jobs > 1 && layouts.size() > 1) {
    for (LayoutResult& r : CheckInWorkers(layouts, o)) emit(std::move(r));
  } else {
    for (int layout : layouts) emit(CheckOne(layout, o));
  }
  int stable = 0, won = 0, copies = 0, loadErrors = 0, shots = 0, hits = 0, stale = 0, unreachable = 0;
  int otherStates = 0, otherWon = 0;
  double time = 0;
  std::map<int, int> wonIn;
  std::vector<int> failed;
  for (auto& r : results) {
    stable += r.still.stable;
    unreachable += !r.still.reach.empty();
    won += r.wonIn > 0;
    // A layout that matches both a layout of this run and one of the other set counts once.
    copies += r.copyOf >= 0 || r.copyOfOther >= 0;
    loadErrors += !r.loadError.empty();
    shots += r.shots();
    hits += r.obstacleHits();
    // Matches any text that starts with "bad", because CheckLayout adds the reason in brackets.
    stale += r.stored == "stale" || r.stored.rfind("bad", 0) == 0;
    time += r.time();
    if (r.wonIn > 0) ++wonIn[r.wonIn];
    for (const StateResult& s : r.others) {
      ++otherStates;
      otherWon += s.wonIn > 0;
    }
    if (!r.ok()) failed.push_back(r.layout);
  }
  if (o.curve) PrintCurve(results, out);
  const int n = static_cast<int>(results.size());
  out << "summary: " << n << " layouts, " << stable << " stable, " << won << " won within " << o.attempts << " attempts (";
  // Indexing yields 0 for a number of attempts in which no layout was won.
  for (int k = 1; k <= o.attempts; ++k) out << (k > 1 ? ", " : "") << wonIn[k] << " in " << k;
  out << "), " << unreachable << " with places out of reach, " << copies << " near-copies, " << loadErrors
      << " load errors; the bot fired " << shots << " shots, met "
      << hits << " obstacles, played " << std::fixed << std::setprecision(0) << time << " s";
  if (stale) out << "; " << stale << " stored solutions no longer win";
  if (otherStates > 0) out << "; in the further states, " << otherWon << " of " << otherStates << " won";
  out << "\n";
  if (failed.empty()) {
    out << "all layouts pass\n";
  } else {
    out << "FAILED:";
    for (int i : failed) out << " " << i;
    out << "\n";
  }
  if (!o.report.empty()) {
    nlohmann::json j = nlohmann::json::array();
    for (auto& r : results) j.push_back(ToJson(r));
    std::string why;
    // A report that can't be written fails the run even when all layouts pass.
    if (!WriteTextFile(o.report, nlohmann::json{{"layouts", j}}.dump(1) + "\n", why)) {
      out << "--report: " << why << "\n";
      return 1;
    }
  }
  return failed.empty() ? 0 : 1;
}

}  // namespace layoutcheck
