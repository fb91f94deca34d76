/*
 * Judges level layouts by running them in headless games. For each layout, CheckLayout first tests
 * that it stands still untouched and takes its signature, then lets the bot play attempts until
 * one wins, and last replays the stored solution or saves the winning taps. Each of these runs
 * builds a Game of its own with a fixed seed and a fresh data folder, and reads the outcome from
 * globals such as UiManager, Health and Time, so the games run one after another. Run collects the
 * results, marks layouts whose signature was seen before, prints the lines and the summary, and
 * turns the outcome into an exit code.
 */
#include "game/LayoutCheck.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "game/Bot.h"
#include "game/Game.h"
#include "level/Health.h"
#include "base/PrefsKeys.h"
#include "level/UiManager.h"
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

// Frame numbers and seconds are converted with this one constant, both when taps are written and
// when they are read back.
constexpr double kFrame = Application::kFixedFrame;

// Seeds of a layout's runs: the stillness run and one per attempt.
uint64_t SeedOf(int layout, int attempt) { return 1 + static_cast<uint64_t>(layout) * 16 + static_cast<uint64_t>(attempt); }


// The process id keeps checkers running side by side apart, and the counter separates the games
// within one process. A folder left under the same name by an earlier process is deleted, so no
// old saved progress leaks into a run. The folder itself is not created here.
fs::path FreshDataDir() {
  static int counter = 0;  // not run state: numbers the checker's data folders across its games
  fs::path d = fs::temp_directory_path() / ("gf-check-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(d);
  return d;
}

// A game on one layout in its own data folder, removed with it.
struct Game {
  // Declared before app, so the path is set by the time the constructor starts the game in it.
  fs::path dir;
  std::unique_ptr<Application> app;
  Game(int layout, uint64_t seed, const std::vector<fs::path>& assetDirs) : dir(FreshDataDir()) {
    app = StartLayout(layout, seed, assetDirs, dir);
  }
  ~Game() {
    // The application goes first, so that nothing it writes while shutting down lands in a folder
    // already removed. The error code keeps a failed removal from throwing out of the destructor.
    app.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Every cylinder in play.
std::vector<CylinderBase*> Cylinders() {
  // Both lists are gathered as plain base pointers, which a later frame may leave dangling.
  // CheckStill and PlayAttempt therefore call this again after running frames instead of keeping
  // an older list.
  std::vector<CylinderBase*> out;
  for (Cylinder* c : UiManager::AllCylinders) out.push_back(c);
  for (CylinderWatching* c : UiManager::AllCylindersWatching) out.push_back(c);
  return out;
}

// --- Signature ---

std::string Num(double v, double step) {
  // Rounds to the nearest multiple of step: 1.3 with step 0.5 gives round(2.6) * 0.5 = 1.5. Adding
  // 0.0 turns a negative zero into a plain one, so -0.1 and 0.1 both print as "0" and the
  // signatures agree.
  double r = std::round(v / step) * step + 0.0;
  if (std::abs(r) < 1e-9) r = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", r);
  return buf;
}

// The largest size of the solid colliders at and below `g`, and how many there are.
float Extent(GameObject* g, int* count = nullptr) {
  // Inactive children count too, while triggers are skipped. A round shape is measured by its
  // diameter or its height, whichever is larger, with the radius scaled by x alone. A collider of
  // another kind counts as size 1, and an object with no solid collider gives 0.
  float e = 0;
  int n = 0;
  for (Collider* c : g->GetComponentsInChildren<Collider>(true)) {
    if (c->isTrigger) continue;
    glm::vec3 s = c->transform().lossyScale();
    float m = 0;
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

// Gives "A", "Z", "AZ", or "-" when neither is set, so the field is never blank in the signature.
std::string Flags(const Obstacle* o) {
  std::string f;
  if (o->DisableColliderByAngle) f += "A";
  if (o->DisableColliderByZ) f += "Z";
  return f.empty() ? "-" : f;
}

// Mixes in one byte at a time with 64-bit wrap-around and keeps the first 12 of 16 hex digits. The
// result is a short label for people and reports; Run finds copies by the full description, so two
// descriptions sharing a hash are not taken for one.
std::string Hash12(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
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
  // The bot is told how many attempts came before and whether the last one hit an obstacle, so it
  // plays as it would on a retry.
  Recorder(int failed, bool hitObstacle) : bot_(0, "", false) { bot_.ActAsRetry(failed, hitObstacle); }
  bool BeforeFrame(Application& app) override {
    // Called before the bot acts, so the pointer still shows what the previous frame was given.
    // That frame has the number frame_ - 1, hence the counter goes up only afterwards.
    Note();
    ++frame_;
    return bot_.BeforeFrame(app);
  }
  // The press of the frame that has just run, if any.
  void Note() {
    // noted_ keeps one frame from being stored twice, since PlayAttempt calls Note once more after
    // the last frame. Before the first frame there is nothing to note.
    if (frame_ > 0 && Pointer::Down() && noted_ != frame_ - 1) {
      taps.push_back({frame_ - 1, Pointer::Position()});
      noted_ = frame_ - 1;
    }
  }
  std::vector<Tap> taps;

 private:
  Bot bot_;
  int frame_ = 0;
  int noted_ = -1;
};

// Presses the pointer at the stored frames, each for one frame, as the bot does.
class Player : public FrameDriver {
 public:
  explicit Player(std::vector<Tap> taps) : taps_(std::move(taps)) {}
  bool BeforeFrame(Application& app) override {
    // The release comes before the next press. A tap at frame 10 is let go at 11, so the next can
    // start at 12; that is why Solution::FromJson demands two frames between taps.
    if (released_ >= 0) {
      app.SetScriptedPointer(false, taps_[static_cast<size_t>(released_)].pos);
      released_ = -1;
    }
    // Frames are matched exactly and counted from 0 at the first frame after the driver is added,
    // just as Recorder counts them. A tap whose frame has passed would block all later ones, so
    // the list must be in rising order.
    if (next_ < taps_.size() && taps_[next_].frame == frame_) {
      app.SetScriptedPointer(true, taps_[next_].pos);
      released_ = static_cast<int>(next_++);
    }
    ++frame_;
    return true;
  }
  // Done means that the last tap has also been released, not merely pressed.
  bool done() const { return next_ >= taps_.size() && released_ < 0; }
  int lastFrame() const { return taps_.empty() ? 0 : taps_.back().frame; }

 private:
  std::vector<Tap> taps_;
  size_t next_ = 0;
  int released_ = -1;
  int frame_ = 0;
};

// A place where a cylinder could come to rest on a platform that no ball of the cannon passes
// near, turn as the platform may, and that no solid (a hub) or catch volume covers.
std::string OutOfReach() {
  Cannon* cannon = Cannon::instance.Get();
  // Each shooting position contributes its x as a line of fire. With no cannon, or no positions,
  // the line x = 0 stands in.
  std::vector<float> lines;
  if (cannon)
    for (const glm::vec3& s : cannon->shootPositions) lines.push_back(s.x);
  if (lines.empty()) lines.push_back(0.f);
  const float reach = 0.22f + 0.25f;  // a ball's and a cylinder's radius
  for (Platform* p : Scene::Current()->FindComponents<Platform>()) {
    auto* shape = p->gameObject()->GetComponent<CylinderCollider>();
    if (!shape) continue;
    glm::vec3 c = p->transform().position();
    glm::vec3 scale = p->transform().lossyScale();
    float radius = shape->radius * scale.x;
    // A point d from the centre sweeps a circle of radius d: out of reach while d stays short
    // of every line of fire.
    float dead = 1e9f;
    // The nearest line decides. For a platform at x = 0 with lines at -1 and 1, dead is 1 - 0.47 =
    // 0.53: a cylinder closer to the centre than that is never brought into a shot's path by
    // turning.
    for (float x : lines) dead = std::min(dead, std::abs(c.x - x) - reach);
    // Capped so that a cylinder, 0.25 in radius, still stands wholly on the platform. Zero or less
    // means that every place on it comes within reach.
    dead = std::min(dead, radius - 0.25f);
    if (dead <= 0) continue;
    // The height of a standing cylinder's centre, taken as half a unit above the platform's top
    // face.
    float y = c.y + shape->height * 0.5f * scale.y + 0.5f;
    for (float f : {0.f, 0.5f, 0.95f})
      for (int k = 0; k < (f > 0 ? 8 : 1); ++k) {
        // Tests the centre once and eight directions on each of two circles, at 0.5 and 0.95 of
        // the dead radius: 17 points in all. The first uncovered one is enough to report the
        // platform.
        float a = 6.2831853f * static_cast<float>(k) / 8.f;
        glm::vec3 at(c.x + f * dead * std::sin(a), y, c.z + f * dead * std::cos(a));
        bool covered = false;
        // Slightly less than a cylinder's radius, so a solid that would merely touch the cylinder
        // does not count as covering the place.
        for (Collider* other : Physics::OverlapSphere(at, 0.24f)) {
          GameObject* g = other->gameObject();
          // The platform itself and any cylinder are passed over: a cylinder standing there shows
          // that the place can be occupied, not that it is blocked.
          if (g == p->gameObject() || g->GetComponentInParent<CylinderBase>()) continue;
          if (!other->isTrigger || g->CompareTag("UnparentTrigger")) covered = true;
        }
        if (!covered)
          return "the middle of " + p->gameObject()->Path() + " (radius " + Num(dead, 0.01) +
                 ") is out of reach of every shot and nothing covers it";
      }
  }
  return "";
}

// An unstable result carries the reason and leaves the reach text empty, even if OutOfReach had
// found something.
Stillness Unstable(std::string why) { return {false, std::move(why), ""}; }

bool LostALife() { return UiManager::gameCondition == GameCondition::Failed || Health::Value <= 0; }

}  // namespace

// --- Solutions ---

namespace {
// Takes the multiplier, not the step that Num takes: Round(2.718, 10) gives 2.7.
double Round(double v, double scale) { return std::round(v * scale) / scale; }
}  // namespace

// Times are kept to 0.0001 s and positions to 0.1 units. A time is then at most 0.00005 s off, far
// less than half a frame, so FromJson rounds it back to the same frame number.
nlohmann::json Solution::ToJson() const {
  nlohmann::json list = nlohmann::json::array();
  for (const Tap& t : taps)
    list.push_back({Round(t.frame * kFrame, 1e4), Round(static_cast<double>(t.pos.x), 10), Round(static_cast<double>(t.pos.y), 10)});
  return {{"comment", "Taps that win this layout: [seconds from the level start, x, y] in UI units, with the seed of the run."},
          {"layout", layout},
          {"seed", seed},
          {"taps", list}};
}

// Laid out by hand so that each tap has a line of its own, with the values still printed by the
// JSON library. The keys are listed here by name, so a field added to ToJson must be added here as
// well.
std::string Solution::ToText() const {
  nlohmann::json j = ToJson();
  std::string out = "{\n";
  for (const char* key : {"comment", "layout", "seed"}) out += " \"" + std::string(key) + "\": " + j[key].dump() + ",\n";
  out += " \"taps\": [";
  for (size_t i = 0; i < j["taps"].size(); ++i) out += (i ? ",\n  " : "\n  ") + j["taps"][i].dump();
  out += "\n ]\n}\n";
  return out;
}

Solution Solution::FromJson(const nlohmann::json& j, const std::string& where) {
  // It throws, so the code after each check may rely on what was checked. The text names the
  // source, the field and the item.
  auto bad = [&](const std::string& what) { throw std::runtime_error(where + ": " + what); };
  if (!j.is_object()) bad("expected an object");
  Solution s;
  if (!j.contains("layout") || !j["layout"].is_number_integer()) bad("field 'layout': expected a whole number");
  s.layout = j["layout"].get<int>();
  // Parsed text yields an unsigned number for a whole value of 0 or more, so -5 and 5.0 are both
  // refused.
  if (!j.contains("seed") || !j["seed"].is_number_unsigned()) bad("field 'seed': expected a whole number >= 0");
  s.seed = j["seed"].get<uint64_t>();
  if (!j.contains("taps") || !j["taps"].is_array()) bad("field 'taps': expected a list");
  int last = -1;
  for (size_t i = 0; i < j["taps"].size(); ++i) {
    const auto& t = j["taps"][i];
    std::string at = "field 'taps' item " + std::to_string(i) + ": ";
    if (!t.is_array() || t.size() != 3 || !t[0].is_number() || !t[1].is_number() || !t[2].is_number())
      bad(at + "expected [seconds, x, y]");
    double sec = t[0].get<double>();
    // Written as a negated comparison so that NaN is refused too. The upper bound of an hour keeps
    // the frame number well inside an int.
    if (!(sec >= 0) || sec > 3600) bad(at + "time out of range");
    int frame = static_cast<int>(std::lround(sec / kFrame));
    // last holds the release frame of the tap before. After a tap at frame 10 it is 11, so 11 is
    // refused and 12 passes; the initial -1 lets the first tap sit at frame 0.
    if (frame <= last) bad(at + "taps must follow one another by at least two frames");
    Tap tap{frame, {t[1].get<float>(), t[2].get<float>()}};
    if (!(tap.pos.x >= 0 && tap.pos.x <= kRefWidth && tap.pos.y >= 0 && tap.pos.y <= kRefHeight))
      bad(at + "position off the screen");
    s.taps.push_back(tap);
    last = frame + 1;  // a tap is held for one frame
  }
  return s;
}

// The solution belongs beside the layout file it solves, so the search looks for the layout and
// not for the solution. The given folders come in order and the built-in one last. The returned
// file need not exist yet, and an empty path means that no folder holds the layout.
fs::path SolutionPath(int layout, const std::vector<fs::path>& assetDirs) {
  std::vector<fs::path> dirs = assetDirs;
  dirs.push_back(Paths::BuiltInAssets());
  std::string name = "Level_" + std::to_string(layout);
  std::error_code ec;
  for (const fs::path& d : dirs)
    if (fs::is_regular_file(d / "Levels" / (name + ".json"), ec)) return d / "Levels" / (name + ".solution.json");
  return {};
}

// No file gives an empty optional, while a file that cannot be parsed or is meant for another
// layout throws. CheckLayout reports these as "none" and "bad".
std::optional<Solution> LoadSolution(int layout, const std::vector<fs::path>& assetDirs) {
  fs::path p = SolutionPath(layout, assetDirs);
  std::error_code ec;
  if (p.empty() || !fs::is_regular_file(p, ec)) return std::nullopt;
  std::ifstream f(p);
  nlohmann::json j;
  try {
    f >> j;
  } catch (const std::exception& e) {
    throw std::runtime_error(p.string() + ": not JSON: " + e.what());
  }
  Solution s = Solution::FromJson(j, p.string());
  if (s.layout != layout) throw std::runtime_error(p.string() + ": field 'layout': the file is for layout " + std::to_string(layout));
  return s;
}

// --- Signature ---

Signature MakeSignature(const std::string& description, int platforms, int cylinders, int obstacles) {
  return {description, Hash12(description), platforms, cylinders, obstacles};
}

// Climbs from the first platform found to its topmost parent and describes that whole tree. A
// scene with no platform gets an empty signature with zero counts.
Signature SignatureOfScene() {
  // The layout is the root above the platforms.
  std::vector<Platform*> platforms = Scene::Current()->FindComponents<Platform>();
  if (platforms.empty()) return MakeSignature("", 0, 0, 0);
  GameObject* root = platforms[0]->gameObject();
  while (root->parent()) root = root->parent();
  return SignatureOf(root);
}

// Turns the layout into a list of short text items with coarsely rounded numbers, sorts them and
// joins them. Two layouts that differ by less than the rounding, or in the order of their objects,
// usually get equal text, which Run treats as a near-copy.
Signature SignatureOf(GameObject* layout) {
  std::vector<std::string> items;
  std::vector<Platform*> platforms = layout->GetComponentsInChildren<Platform>(true);
  std::map<const GameObject*, std::vector<CylinderBase*>> riders;
  int cylinders = 0;
  for (CylinderBase* c : layout->GetComponentsInChildren<CylinderBase>(true)) {
    // Its platform: as set, as it rides it, or the one beside it that it will ride.
    GameObject* p = c->PlatformTr.Get();
    GameObject* parent = c->gameObject()->parent();
    // Tried in order: the platform already set, then a parent that is a platform, then a child of
    // the parent named "Platform". If all fail, the key is null and the cylinder counts as loose.
    if (!p && parent && parent->GetComponent<Platform>()) p = parent;
    if (!p && parent)
      if (Transform* t = parent->transform().Find("Platform")) p = t->gameObject();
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
    // Creates an empty list for a platform without cylinders, which is then described with a count
    // of 0.
    auto& list = riders[g];
    for (CylinderBase* c : list) {
      glm::vec3 local = g->transform().InverseTransformPoint(c->transform().position());
      // The first layer's centre is 0.5 above the platform's origin and each further layer adds
      // 1.02. A local y of 0.5 gives layer 0, and 1.52 gives layer 1 and counts as stacked.
      if (std::lround((local.y - 0.5f) / 1.02f) > 0) ++stacked;
      // Only the distance from the centre is kept, in steps of 0.5, and the set drops repeats. Six
      // cylinders on one circle therefore add one ring, at whatever angles they stand.
      rings.insert(Num(glm::length(glm::vec2(local.x, local.z)), 0.5));
    }
    std::string ringList;
    for (auto& r : rings) ringList += (ringList.empty() ? "" : ",") + r;
    items.push_back("P " + Num(at.x, 0.5) + " " + Num(at.y, 0.5) + " " + Num(at.z, 0.5) + " r" + Num(radius, 0.5) + " c" +
                    std::to_string(list.size()) + " s" + std::to_string(stacked) + " d" + ringList);
  }
  // Asked with count first, because indexing with null would add the entry and report loose
  // cylinders where there are none.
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
        // An obstacle that rides a platform is placed by the platform's x and z and its own
        // distance from the centre, so the angle at which it starts does not alter the signature.
        glm::vec3 local = rides->transform().InverseTransformPoint(at);
        glm::vec3 c = rides->transform().position();
        where = "on " + Num(c.x, 0.5) + " " + Num(c.z, 0.5) + " d" + Num(glm::length(glm::vec2(local.x, local.z)), 0.25);
      }
    // S is for a nonzero RotationSpeed, T for zero. The speed is rounded to steps of 30 below, so
    // 47 is written as 60.
    std::string kind = o->RotationSpeed != 0 ? "S" : "T";
    items.push_back(kind + " " + where + " n" + std::to_string(n) + " e" + Num(e, 0.5) + " v" + Num(o->RotationSpeed, 30) +
                    " " + Flags(o));
    ++obstacles;
  }
  for (Obstacle_Mover* m : layout->GetComponentsInChildren<Obstacle_Mover>(true)) {
    GameObject* g = m->gameObject();
    // Grows to the bounds of the path's points in world space. The second component holds z, not
    // y, as the item text shows. The extreme starting values let the first point set both ends.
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
          // Samples the curve at 33 evenly spaced times, both ends included, to find its range: a
          // clip of 4 s is read every 0.125 s. The range and the length describe the motion
          // without depending on how the keys were placed.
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
  for (TntBlock* b : layout->GetComponentsInChildren<TntBlock>(true)) block("tnt", b->gameObject());
  for (Shard* b : layout->GetComponentsInChildren<Shard>(true)) block("shard", b->gameObject());
  for (Multiply* b : layout->GetComponentsInChildren<Multiply>(true)) block("gate", b->gameObject());
  for (Mover* b : layout->GetComponentsInChildren<Mover>(true)) block("mover", b->gameObject());
  for (CreativeGenerator* g : layout->GetComponentsInChildren<CreativeGenerator>(true)) {
    glm::vec3 at = g->transform().position();
    items.push_back("G " + Num(at.x, 0.5) + " " + Num(at.y, 0.5) + " " + Num(at.z, 0.5) + " " + std::to_string(g->_x) + "x" +
                    std::to_string(g->_y) + "x" + std::to_string(g->_z));
  }
  // Sorting removes the effect of object order in the tree, so the same pieces listed differently
  // give the same description and hash.
  std::sort(items.begin(), items.end());
  std::string description;
  for (auto& s : items) description += (description.empty() ? "" : "; ") + s;
  return MakeSignature(description, static_cast<int>(platforms.size()), cylinders, obstacles);
}

// --- Runs ---

std::unique_ptr<Application> StartLayout(int layout, uint64_t seed, const std::vector<fs::path>& assetDirs,
                                         const fs::path& dataDir) {
  AppOptions o;
  o.headless = true;
  o.dataDir = dataDir;
  o.assetDirs = assetDirs;
  o.seed = seed;
  auto app = MakeGame(o);
  app->Init();
  // Levels count from 1 and layouts from 0, so layout 6 is stored as level 7. It must be set
  // before LoadFirstScene, which takes no layout argument.
  prefs::Set(keys::CurLevel, layout + 1);
  app->LoadFirstScene();
  return app;
}

// Two waits are made, each stillSeconds long: one with the level untouched, one after the
// cylinders are woken. The cheap geometric tests come first, so an overlapping layout is refused
// without simulating it. Places out of reach are reported in the result but do not make it
// unstable.
Stillness CheckStill(int layout, const Options& o, Signature* signature) {
  // Number 15 sets this seed apart from those of attempts 0 to 14. For layout 3 it is 1 + 48 + 15
  // = 64, while the attempts start at 49 and layout 4 starts at 65.
  Game game(layout, SeedOf(layout, 15), o.assetDirs);
  Application& app = *game.app;
  app.RunFrames(2);
  // Taken before the first possible return, so an unstable layout still has a signature to
  // compare.
  if (signature) *signature = SignatureOfScene();
  const int count = UiManager::CylindersCount();
  if (count == 0) return Unstable("no cylinder");
  const std::string reach = OutOfReach();
  std::vector<CylinderBase*> cyls = Cylinders();
  for (CylinderBase* c : cyls)
    if (!c->PlatformTr) return Unstable(c->gameObject()->Path() + " rides no platform");
  // Solids that start inside one another fly apart at the first shot, or grind for ever.
  for (size_t i = 0; i < cyls.size(); ++i)
    for (size_t j = 0; j < i; ++j) {
      glm::vec3 a = cyls[i]->transform().position(), b = cyls[j]->transform().position();
      // Two cylinders of radius 0.25 touch at 0.5, and 0.48 allows them to stand side by side with
      // a little rounding error. The height limit likewise lets a stacked pair through, with its
      // layers 1.02 apart.
      if (glm::length(glm::vec2(a.x - b.x, a.z - b.z)) < 0.48f && std::abs(a.y - b.y) < 0.98f)
        return Unstable(cyls[i]->gameObject()->Path() + " cuts into " + cyls[j]->gameObject()->Path());
    }
  std::vector<Platform*> plats = Scene::Current()->FindComponents<Platform>();
  for (size_t i = 0; i < plats.size(); ++i)
    for (size_t j = 0; j < i; ++j) {
      auto radius = [](Platform* p) {
        auto* c = p->gameObject()->GetComponent<CylinderCollider>();
        return c ? c->radius * p->transform().lossyScale().x : 0.f;
      };
      glm::vec3 a = plats[i]->transform().position(), b = plats[j]->transform().position();
      // Platforms clash when their circles overlap and their heights differ by less than 0.5. One
      // without a cylinder collider counts as a point.
      if (glm::length(glm::vec2(a.x - b.x, a.z - b.z)) < radius(plats[i]) + radius(plats[j]) && std::abs(a.y - b.y) < 0.5f)
        return Unstable("platforms " + plats[j]->gameObject()->Path() + " and " + plats[i]->gameObject()->Path() +
                           " cut into each other");
    }
  // Untouched, nothing may happen at all.
  while (Time::time < o.stillSeconds && !app.quitRequested()) {
    app.Frame();
    if (UiManager::gameCondition != GameCondition::Started || UiManager::CylindersCount() != count)
      return Unstable("the level ended with no tap");
  }
  // Woken as the first shot wakes them, with no ball, every cylinder must stay where it stands.
  struct Mark {
    // Refs and a copied name are kept because an object may be destroyed while the frames run, and
    // the message must still be able to name it.
    Ref<GameObject> cyl, platform;
    std::string name;
    glm::vec3 local;
  };
  std::vector<Mark> marks;
  for (CylinderBase* c : Cylinders()) {
    GameObject* p = c->PlatformTr.Get();
    // The place is stored in the platform's own space, so a turning platform that carries its
    // cylinder along does not look like a slide.
    marks.push_back({c->gameObject(), p, c->gameObject()->Path(), p->transform().InverseTransformPoint(c->transform().position())});
  }
  Cannon::OnShoot.Invoke();
  const double until = Time::time + o.stillSeconds;
  while (Time::time < until && !app.quitRequested()) app.Frame();
  for (const Mark& m : marks) {
    GameObject* c = m.cyl.Get();
    CylinderBase* cb = c ? c->GetComponent<CylinderBase>() : nullptr;
    if (!c || !cb || cb->ExitFromUnparentTriger()) return Unstable(m.name + " fell off");
    if (!m.platform) return Unstable(m.name + " lost its platform");
    glm::vec3 now = m.platform->transform().InverseTransformPoint(c->transform().position());
    float slid = glm::length(now - m.local);
    if (slid > 0.25f) return Unstable(m.name + " slid " + Num(slid, 0.01) + " from its place");
    // The angle between the cylinder's up axis and the world's. Rounding can push the value
    // slightly past 1, where acos would return NaN and the test below would let it pass, hence the
    // clamp.
    float tilt = glm::degrees(std::acos(std::clamp(c->transform().up().y, -1.f, 1.f)));
    if (tilt > 15.f) return Unstable(m.name + " leans " + Num(tilt, 1) + " degrees");
  }
  if (UiManager::gameCondition != GameCondition::Started) return Unstable("the level ended with no tap");
  return {true, "", reach};
}

// Plays one attempt in a new game and returns how it ended: "won", "hit" for a lost life, or
// "unfinished" when time ran out or the scene was loaded again. The seed and the recorded taps
// travel together, since Replay needs both to repeat the run.
Attempt PlayAttempt(int layout, int index, bool afterHit, const Options& o) {
  Attempt a;
  a.taps.layout = layout;
  a.taps.seed = SeedOf(layout, index);
  Game game(layout, a.taps.seed, o.assetDirs);
  Application& app = *game.app;
  auto rec = std::make_unique<Recorder>(index, afterHit);
  Recorder* recorder = rec.get();
  app.AddDriver(std::move(rec));
  int shots = 0;
  // The address of shots serves as the key for removing the handler. The handler refers to a local
  // variable, so it must be gone before this function returns.
  Cannon::OnShoot.Add(&shots, [&shots] { ++shots; });
  const long loads = SceneManager::LoadCount();
  // Just before the bot gives up and restarts, so what it left is still there to report.
  const double limit = o.attemptSeconds - 0.5;
  a.result = "unfinished";
  int frames = 0;
  while (!app.quitRequested()) {
    app.Frame();
    ++frames;
    if (UiManager::gameCondition == GameCondition::Finished) {
      a.result = "won";
      break;
    }
    // A loss is looked for from the third frame on, and Replay uses the same rule, so both judge a
    // run alike.
    if (frames > 2 && LostALife()) {
      a.result = "hit";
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
  // The last frame has no BeforeFrame after it to record its press, so it is asked for here.
  recorder->Note();
  if (a.result == "unfinished") {
    a.note = "left:";
    for (CylinderBase* c : Cylinders()) {
      glm::vec3 p = c->transform().position();
      a.note += " (" + Num(p.x, 0.01) + " " + Num(p.y, 0.01) + " " + Num(p.z, 0.01) + ")";
    }
  }
  Cannon::OnShoot.Remove(&shots);
  a.shots = shots;
  // Read while the game still exists, together with the shots and taps, before Game's destructor
  // takes the application and its drivers away.
  a.time = Time::time;
  a.taps.taps = recorder->taps;
  return a;
}

// Repeats a run from its seed and taps without the bot. The player is added at the same point as
// Recorder is in PlayAttempt, so that frame numbers mean the same in both.
bool Replay(const Solution& s, const std::vector<fs::path>& assetDirs, std::string* why) {
  Game game(s.layout, s.seed, assetDirs);
  Application& app = *game.app;
  auto p = std::make_unique<Player>(s.taps);
  Player* player = p.get();
  app.AddDriver(std::move(p));
  // Allows 20 s after the last tap for the balls to land and the cylinders to fall. With no taps
  // the limit is 20 s and one frame.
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
// Every attempt but the winning one counts as lost. Two attempts with 9 shots and 30 s in all, the
// second one won, give 9 + 12 + 10 = 31.
double LayoutResult::Difficulty() const {
  int lost = static_cast<int>(attempts.size()) - (wonIn > 0 ? 1 : 0);
  return shots() + 0.4 * time() + 10.0 * lost;
}

std::vector<int> LayoutsToCheck(const Options& o) {
  std::vector<int> all;
  for (const fs::path& d : o.assetDirs) {
    std::error_code ec;
    if (!fs::is_directory(d / "Levels", ec)) continue;
    for (auto& e : fs::directory_iterator(d / "Levels", ec)) {
      // Level_<1 to 3 digits>.json (no <regex>: g++ 12 warns falsely inside it under ASan at -O2).
      const std::string f = e.path().filename().string();
      const std::string pre = "Level_", post = ".json";
      // The length test requires at least one character between the two ends.
      // "Level_7.solution.json" passes here but is dropped below, because "7.solution" is not all
      // digits.
      if (f.size() <= pre.size() + post.size() || f.compare(0, pre.size(), pre) != 0 ||
          f.compare(f.size() - post.size(), post.size(), post) != 0)
        continue;
      const std::string digits = f.substr(pre.size(), f.size() - pre.size() - post.size());
      if (digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
      // At most three digits get this far, so stoi cannot overflow or throw.
      int n = std::stoi(digits);
      if (n < UiManager::LEVELS_COUNT) all.push_back(n);
    }
    // The first folder that has a Levels directory settles the list; later ones are not read.
    break;
  }
  if (all.empty())
    for (int i = 0; i < UiManager::LEVELS_COUNT; ++i) all.push_back(i);
  std::sort(all.begin(), all.end());
  // The filter picks from the layouts found, so a requested number that is not among them is
  // silently left out and the list can end up empty.
  if (o.only.empty()) return all;
  std::vector<int> out;
  for (int i : all)
    if (std::find(o.only.begin(), o.only.end(), i) != o.only.end()) out.push_back(i);
  return out;
}

LayoutResult CheckLayout(int layout, const Options& o) {
  LayoutResult r;
  r.layout = layout;
  try {
    // An unstable layout is still played, so its report shows both the problem and how the bot
    // fared.
    r.still = CheckStill(layout, o, &r.signature);
    for (int k = 0; k < o.attempts; ++k) {
      // The first attempt has no predecessor, and the k > 0 test also keeps back() from being
      // called on an empty list.
      r.attempts.push_back(PlayAttempt(layout, k, k > 0 && r.attempts.back().result == "hit", o));
      if (r.attempts.back().result == "won") {
        r.wonIn = k + 1;
        break;
      }
    }
    r.stored = "none";
    std::optional<Solution> stored;
    // This inner try covers the reading alone: an unusable solution file is noted in stored and
    // the layout's other results stand.
    try {
      stored = LoadSolution(layout, o.assetDirs);
    } catch (const std::exception& e) {
      r.stored = std::string("bad (") + e.what() + ")";
    }
    if (stored) r.stored = Replay(*stored, o.assetDirs) ? "ok" : "stale";
    // A solution that still wins is left as it is; a stale, unreadable or absent one is replaced.
    // The loop above stops at a win, so the last attempt is the winning one.
    if (o.saveSolutions && r.wonIn > 0 && r.stored != "ok") {
      fs::path p = SolutionPath(layout, o.assetDirs);
      std::ofstream f(p);
      if (f) {
        f << r.attempts.back().taps.ToText();
        r.stored = "saved";
      } else {
        r.stored = "not saved (cannot write " + p.string() + ")";
      }
    }
  } catch (const LoadError& e) {
    r.loadError = e.what();
  }
  return r;
}

namespace {

// One line of text per layout. budget is the number of attempts allowed, so a win on the second of
// five reads "won in 2/5". A load error replaces all the other fields.
std::string Line(const LayoutResult& r, int budget) {
  std::ostringstream s;
  s << "layout " << std::setw(3) << r.layout << "  ";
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
  return s.str();
}

nlohmann::json ToJson(const LayoutResult& r) {
  nlohmann::json attempts = nlohmann::json::array();
  for (auto& a : r.attempts) attempts.push_back({{"result", a.result}, {"shots", a.shots}, {"time", a.time}});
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
          {"solution", r.stored},
          {"attempts", attempts}};
}

void PrintCurve(const std::vector<LayoutResult>& results, std::ostream& out) {
  // Blocks of ten layouts: the mean shots and the mean effort, the effort as a bar.
  struct Block {
    double effort = 0, shots = 0;
    int n = 0;
  };
  std::map<int, Block> blocks;
  // Starts at 1, so the bar length below never divides by zero when every effort is 0.
  double top = 1;
  for (auto& r : results) {
    Block& b = blocks[r.layout / 10];
    b.effort += r.Difficulty();
    b.shots += r.shots();
    b.n += 1;
  }
  for (auto& [k, b] : blocks) top = std::max(top, b.effort / b.n);
  out << "difficulty (the bot's effort: shots + 0.4 per second + 10 per lost attempt), mean of ten layouts:\n";
  for (auto& [k, b] : blocks) {
    double mean = b.effort / b.n;
    // The tallest bar has 50 marks when the top mean is at least 1. With a top of 60, a mean of 30
    // gives 25.
    int bar = static_cast<int>(std::lround(50 * mean / top));
    // Layouts count from 0 and levels from 1, so block 2, layouts 20 to 29, is printed as levels
    // 21 to 30.
    out << "  levels " << std::setw(3) << k * 10 + 1 << "-" << std::setw(3) << k * 10 + 10 << "  shots " << std::setw(5)
        << std::fixed << std::setprecision(1) << b.shots / b.n << "  effort " << std::setw(6) << mean << "  "
        << std::string(static_cast<size_t>(bar), '#') << "\n";
  }
}

}  // namespace

// Returns 0 when every layout passes, and 1 when one fails, when there is nothing to check, or
// when the report cannot be written.
int Run(const Options& o, std::ostream& out) {
  std::vector<int> layouts = LayoutsToCheck(o);
  bool folder = false;
  for (const fs::path& d : o.assetDirs) {
    std::error_code ec;
    folder = folder || fs::is_directory(d / "Levels", ec);
  }
  if (!o.assetDirs.empty() && !folder) out << "no Levels folder in the asset folders given: checking the built-in layouts\n";
  if (layouts.empty()) {
    out << "no layouts to check\n";
    return 1;
  }
  std::vector<LayoutResult> results;
  std::map<std::string, int> seen;
  for (int layout : layouts) {
    LayoutResult r = CheckLayout(layout, o);
    if (r.loadError.empty()) {
      // The first layout with a description keeps the entry, and later ones point to it: if 3, 8
      // and 12 match, both 8 and 12 are copies of 3. A layout that failed to load is kept out of
      // the comparison.
      auto [it, fresh] = seen.emplace(r.signature.description, layout);
      if (!fresh) r.copyOf = it->second;
    }
    out << Line(r, o.attempts) << std::endl;
    if (o.verbose)
      for (size_t k = 0; k < r.attempts.size(); ++k) {
        const Attempt& a = r.attempts[k];
        out << "    attempt " << k + 1 << ": " << a.result << " after " << a.shots << " shots, " << Num(a.time, 0.1) << " s"
            << (a.note.empty() ? "" : "; " + a.note) << "\n";
      }
    results.push_back(std::move(r));
  }
  int stable = 0, won = 0, copies = 0, loadErrors = 0, shots = 0, hits = 0, stale = 0, unreachable = 0;
  double time = 0;
  std::map<int, int> wonIn;
  std::vector<int> failed;
  for (auto& r : results) {
    stable += r.still.stable;
    unreachable += !r.still.reach.empty();
    won += r.wonIn > 0;
    copies += r.copyOf >= 0;
    loadErrors += !r.loadError.empty();
    shots += r.shots();
    hits += r.obstacleHits();
    // The text for an unreadable file goes on with its reason, so its beginning is compared
    // instead of the whole.
    stale += r.stored == "stale" || r.stored.rfind("bad", 0) == 0;
    time += r.time();
    if (r.wonIn > 0) ++wonIn[r.wonIn];
    if (!r.ok()) failed.push_back(r.layout);
  }
  if (o.curve) PrintCurve(results, out);
  const int n = static_cast<int>(results.size());
  out << "summary: " << n << " layouts, " << stable << " stable, " << won << " won within " << o.attempts << " attempts (";
  // Indexing the map yields 0 for a number of attempts with which no layout was won, so every
  // count up to the limit is printed.
  for (int k = 1; k <= o.attempts; ++k) out << (k > 1 ? ", " : "") << wonIn[k] << " in " << k;
  out << "), " << unreachable << " with places out of reach, " << copies << " near-copies, " << loadErrors
      << " load errors; the bot fired " << shots << " shots, met "
      << hits << " obstacles, played " << std::fixed << std::setprecision(0) << time << " s";
  if (stale) out << "; " << stale << " stored solutions no longer win";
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
    std::ofstream f(o.report);
    if (!f) {
      out << "cannot write " << o.report << "\n";
      return 1;
    }
    f << nlohmann::json{{"layouts", j}}.dump(1) << '\n';
  }
  return failed.empty() ? 0 : 1;
}

}  // namespace layoutcheck
