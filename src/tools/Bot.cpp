#include "tools/Bot.h"

#include "boosters/Boosters.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <cmath>
#include <fstream>
#include <iostream>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <unistd.h>

#include <glm/gtc/matrix_transform.hpp>

#include "base/PrefsKeys.h"
#include "base/Tags.h"
#include "base/Wallet.h"
#include "platform/anim/AnimatorComponent.h"
#include "level/ReviveWindow.h"
#include "level/SpinWheel.h"
#include "level/ShowMeOffer.h"
#include "level/UiManager.h"
#include "level/UpgradeOffer.h"
#include "services/AdManager.h"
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
#include "shooting/Object_Size.h"
#include "shooting/TntBlock.h"
#include "base/Layers.h"
#include "world/Cylinder.h"
#include "world/Platform.h"
#include "base/RunState.h"

using namespace gf;

namespace {

double WallNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// translate(p) · rotate(r) · scale(s), built at once rather than as three products.
glm::mat4 Trs(const glm::vec3& p, const glm::quat& r, const glm::vec3& s) {
  glm::mat3 m = glm::mat3_cast(r);
  return glm::mat4(glm::vec4(m[0] * s.x, 0.f), glm::vec4(m[1] * s.y, 0.f), glm::vec4(m[2] * s.z, 0.f), glm::vec4(p, 1.f));
}

// One of the gathered components that FindComponents() would give now: live, on an active object.
bool Found(const Behaviour* b) { return b->Alive() && b->gameObject()->activeInHierarchy(); }

}  // namespace

// Every component of the kinds the bot looks up, active or not, in the scene's order, gathered
// again only once the scene has changed (Scene::version): walking every object for each
// look-up took more of a headless frame than the physics did.
struct Bot::Sight {
  std::unordered_map<std::string, ProjectileSize> projectiles;  // by template path, for the whole run
  std::vector<Button*> buttons;
  std::vector<SpinWheel*> wheels;
  std::vector<Ball*> balls;
  std::vector<Collider*> colliders;
  std::vector<Obstacle_Mover*> movers;

  const Sight& Of(const Scene& s) {
    if (s.version() == version_) return *this;
    version_ = s.version();
    buttons.clear(), wheels.clear(), balls.clear(), colliders.clear(), movers.clear();
    s.ForEachComponent([&](Behaviour* b) {
      // Which lists a class belongs in is asked of the language once per class.
      auto [it, fresh] = kinds_.try_emplace(&typeid(*b), 0u);
      if (fresh)
        it->second = (dynamic_cast<Button*>(b) ? 1u : 0u) | (dynamic_cast<SpinWheel*>(b) ? 2u : 0u) |
                     (dynamic_cast<Ball*>(b) ? 4u : 0u) | (dynamic_cast<Collider*>(b) ? 8u : 0u) |
                     (dynamic_cast<Obstacle_Mover*>(b) ? 16u : 0u);
      const unsigned k = it->second;
      if (k & 1u) buttons.push_back(static_cast<Button*>(b));
      if (k & 2u) wheels.push_back(static_cast<SpinWheel*>(b));
      if (k & 4u) balls.push_back(static_cast<Ball*>(b));
      if (k & 8u) colliders.push_back(static_cast<Collider*>(b));
      if (k & 16u) movers.push_back(static_cast<Obstacle_Mover*>(b));
    });
    return *this;
  }
 private:
  long version_ = -1;
  std::unordered_map<const std::type_info*, unsigned> kinds_;
};

namespace {

// What the prediction needs of the layout, looked up once per prediction rather than at each
// of its time steps: the path movers and, per node, the behaviours that move it.
class Layout {
 public:
  struct Mover {
    Obstacle_Mover* mover;
    LoopingPathComponent* path;
  };
  struct Parts {
    const Transform* node = nullptr;
    Parts* up = nullptr;  // the parent's
    const Mover* mover = nullptr;
    Platform* platform = nullptr;
    Obstacle* obstacle = nullptr;
    AnimatorComponent* animator = nullptr;
    int slot = 0;          // its place in a Predictor's cache
    // Whether something moves it within its parent; whether neither that nor anything above
    // it moves it: such places are worked out once rather than at every time step.
    bool moves = false, still = false;
    bool placed = false;   // `world` holds where it stays (when `still`)
    bool local = false;    // `trs` holds its place within its parent (when it does not move)
    glm::mat4 world{1.f}, trs{1.f};
  };
  explicit Layout(const std::vector<Obstacle_Mover*>& movers) {
    failed_ = UiManager::gameCondition == GameCondition::Failed;
    for (Obstacle_Mover* m : movers) {
      if (!Found(m)) continue;
      auto* path = m->gameObject()->GetComponent<LoopingPathComponent>();
      if (path && m->_root) movers_.emplace(&m->_root->transform(), Mover{m, path});
    }
  }
  bool failed() const { return failed_; }
  const Mover* MoverOf(const Transform* n) const {
    auto it = movers_.find(n);
    return it == movers_.end() ? nullptr : &it->second;
  }
  // The entry of a node, and of the nodes above it; entries never move once made.
  Parts& PartsOf(const Transform* n) {
    auto [it, fresh] = parts_.try_emplace(n);
    Parts& parts = it->second;
    if (fresh) {
      parts.node = n;
      parts.slot = static_cast<int>(parts_.size()) - 1;
      parts.mover = MoverOf(n);
      GameObject* g = n->gameObject();
      if (auto* p = g->GetComponent<Platform>(); p && p->isActiveAndEnabled()) parts.platform = p;
      if (auto* o = g->GetComponent<Obstacle>(); o && o->isActiveAndEnabled()) parts.obstacle = o;
      if (auto* a = g->GetComponent<AnimatorComponent>(); a && a->isActiveAndEnabled() && a->animator())
        parts.animator = a;
      parts.moves = parts.mover || parts.animator || (!failed_ && (parts.platform || parts.obstacle));
      if (const Transform* up = n->parent()) parts.up = &PartsOf(up);
      parts.still = !parts.moves && (!parts.up || parts.up->still);
    }
    return parts;
  }
  size_t size() const { return parts_.size(); }

 private:
  bool failed_ = false;
  std::unordered_map<const Transform*, Mover> movers_;
  std::unordered_map<const Transform*, Parts> parts_;
};

// Scratch storage of the places of moving nodes, reused from one time step to the next: a slot
// per node of the layout, holding a place of the Predictor whose stamp it carries.
struct PlaceCache {
  std::vector<glm::mat4> places;
  std::vector<long> stamps;
  long stamp = 0;
};

// Where the moving parts of the layout will be after `t` more seconds of game time.
class Predictor {
 public:
  Predictor(float t, Layout& layout, PlaceCache& cache) : t_(t), layout_(layout), cache_(cache), stamp_(++cache.stamp) {}

  glm::mat4 World(const Transform* n) { return World(layout_.PartsOf(n)); }
  glm::mat4 World(Layout::Parts& parts) {
    if (parts.still) {
      if (!parts.placed) {
        parts.world = Place(parts);
        parts.placed = true;
      }
      return parts.world;
    }
    const size_t slot = static_cast<size_t>(parts.slot);
    if (slot < cache_.stamps.size() && cache_.stamps[slot] == stamp_) return cache_.places[slot];
    glm::mat4 m = Place(parts);
    if (cache_.stamps.size() < layout_.size()) {
      cache_.stamps.resize(layout_.size(), 0);
      cache_.places.resize(layout_.size());
    }
    cache_.stamps[slot] = stamp_;
    cache_.places[slot] = m;
    return m;
  }

  // The layer the obstacle's own rule will give it then.
  int ObstacleLayer(Obstacle* o) {
    if (!o->DisableColliderByAngle && !o->DisableColliderByZ) return o->CurLayer;
    glm::mat4 w = World(&o->transform());
    float heading = 0.f;
    if (o->DisableColliderByAngle) {
      glm::quat q = glm::quat_cast(glm::mat3(glm::normalize(glm::vec3(w[0])), glm::normalize(glm::vec3(w[1])),
                                             glm::normalize(glm::vec3(w[2]))));
      heading = ToEulerDegrees(q).y;
    }
    return ObstacleRuleLayer(o->DisableColliderByZ, o->DisableColliderByAngle, w[3].z, heading, o->CurLayer);
  }

 private:
  // The node's place `t_` seconds from now.
  glm::mat4 Place(Layout::Parts& parts) {
    const Transform* n = parts.node;
    if (!parts.moves) {
      if (!parts.local) {
        parts.trs = Trs(n->localPosition(), n->localRotation(), n->localScale());
        parts.local = true;
      }
      return parts.up ? World(*parts.up) * parts.trs : parts.trs;
    }
    if (const Layout::Mover* mv = parts.mover) {
      // Path movers place their body on the path every fixed step.
      float steps = t_ / Time::fixedDeltaTime;
      glm::vec3 at = mv->path->PointAtDistance(mv->mover->pathDistance() + mv->mover->_moveSpeed * steps) - mv->mover->_offset;
      return Trs(at, n->rotation(), n->lossyScale());
    }
    glm::quat r = n->localRotation();
    bool failed = layout_.failed();
    if (!failed && parts.platform)
      r = glm::angleAxis(glm::radians(parts.platform->speed * t_), glm::vec3(0, 1, 0)) * r;
    if (!failed && parts.obstacle)
      r = r * glm::angleAxis(glm::radians(parts.obstacle->currentSpeed() * t_), glm::vec3(0, 0, 1));
    glm::vec3 lp = n->localPosition();
    if (parts.animator) {
      // Authored motion: read the playing clip ahead of time.
      const Animator& an = *parts.animator->animator();
      for (const AnimatorState& st : an.Controller().states) {
        if (st.name != an.CurrentState()) continue;
        float len = std::max(st.clip.length, 1e-3f);
        float time = an.StateTime() + t_ * st.speed * parts.animator->speed;
        if (st.clip.loop) time = std::fmod(time, len);
        else time = std::min(time, len);
        static const char* const kAxes[3] = {"posX", "posY", "posZ"};
        for (int k = 0; k < 3; ++k) {
          auto it = st.clip.curves.find(kAxes[k]);
          if (it != st.clip.curves.end()) lp[k] = it->second.Evaluate(time);
        }
      }
    }
    glm::mat4 m = Trs(lp, r, n->localScale());
    if (parts.up) m = World(*parts.up) * m;
    return m;
  }

  float t_;
  Layout& layout_;
  PlaceCache& cache_;
  long stamp_;
};

// A collider's shape, read once per prediction.
struct Shape {
  enum Kind { Box, Sphere, Cylinder, Capsule, Other } kind = Other;
  glm::vec3 center{0.f}, size{1.f};
  glm::mat4 offset{1.f};  // centre and rotation within its node
  bool shifted = false;   // `offset` is not the identity (most colliders sit on their node)
  float radius = 0.5f, height = 1.f;
  explicit Shape(const Collider* c) {
    offset = glm::translate(glm::mat4(1.f), c->center) * glm::mat4_cast(EulerDegrees(c->rotation));
    shifted = offset != glm::mat4(1.f);
    if (auto* b = dynamic_cast<const BoxCollider*>(c)) {
      kind = Box;
      size = b->size;
    } else if (auto* sp = dynamic_cast<const SphereCollider*>(c)) {
      kind = Sphere;
      radius = sp->radius;
    } else if (auto* cy = dynamic_cast<const CylinderCollider*>(c)) {
      kind = Cylinder;
      radius = cy->radius;
      height = cy->height;
    } else if (auto* ca = dynamic_cast<const CapsuleCollider*>(c)) {
      kind = Capsule;
      radius = ca->radius;
      height = ca->height;
    }
  }
};

// Distance from a point to a collider's shape placed by `world` (negative inside).
float DistanceTo(const Shape& c, const glm::mat4& world, const glm::vec3& p) {
  if (c.kind == Shape::Other) return 1e9f;  // hulls: not predicted
  const glm::mat4 shape = c.shifted ? world * c.offset : world;
  glm::vec3 s{glm::length(glm::vec3(shape[0])), glm::length(glm::vec3(shape[1])), glm::length(glm::vec3(shape[2]))};
  glm::mat3 rot{glm::vec3(shape[0]) / s.x, glm::vec3(shape[1]) / s.y, glm::vec3(shape[2]) / s.z};
  glm::vec3 local = glm::transpose(rot) * (p - glm::vec3(shape[3]));  // unscaled local frame
  if (c.kind == Shape::Box) {
    glm::vec3 h = c.size * 0.5f * s;
    glm::vec3 q = glm::abs(local) - h;
    return glm::length(glm::max(q, glm::vec3(0.f))) + std::min(std::max(q.x, std::max(q.y, q.z)), 0.f);
  }
  if (c.kind == Shape::Sphere) return glm::length(local) - c.radius * std::max({s.x, s.y, s.z});
  float radius = c.radius * std::max(s.x, s.z);
  if (c.kind == Shape::Capsule) {
    float half = std::max(c.height * 0.5f * s.y - radius, 0.f);
    glm::vec3 a(0, std::clamp(local.y, -half, half), 0);
    return glm::length(local - a) - radius;
  }
  float half = c.height * 0.5f * s.y;
  float dr = glm::length(glm::vec2(local.x, local.z)) - radius;
  float dy = std::abs(local.y) - half;
  return glm::length(glm::max(glm::vec2(dr, dy), glm::vec2(0.f))) + std::min(std::max(dr, dy), 0.f);
}

bool IsUnder(GameObject* g, const char* tag) {
  for (; g; g = g->parent())
    if (g->CompareTag(tag)) return true;
  return false;
}

AnimationCurve& LearnedCurve() {
  static RunState<AnimationCurve> c{AnimationCurve::Constant(0.8f)};
  return c;
}

}  // namespace

Bot::ProjectileSize Bot::Projectile(const std::string& path) {
  const std::filesystem::path file = Resources::FindFile(path);
  if (file.empty()) throw LoadError(path + ": the bot reads a projectile's size from its JSON template, and there is none");
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) throw LoadError(file.string() + ": cannot read file");
  const Json root = Resources::ParseJson(text, file.string());
  // A sphere scales with the largest axis, as the physics scales it.
  auto scaleOf = [](const Json& node) {
    auto it = node.find("scale");
    if (it == node.end() || !it->is_array() || it->empty()) return 1.f;
    float s = 0.f;
    for (const Json& v : *it)
      if (v.is_number()) s = std::max(s, std::abs(v.get<float>()));
    return s;
  };
  ProjectileSize out;
  // The ball: the root's solid sphere. The catch volume: a trigger sphere anywhere below.
  std::function<void(const Json&, float, bool)> walk = [&](const Json& node, float scale, bool isRoot) {
    scale *= scaleOf(node);
    if (auto comps = node.find("components"); comps != node.end() && comps->is_array())
      for (const Json& c : *comps) {
        if (!c.is_object() || c.value("type", "") != "SphereCollider") continue;
        const float r = c.value("radius", 0.5f) * scale;
        if (c.value("isTrigger", false)) out.reach = std::max(out.reach, r);
        else if (isRoot) out.ball = r;
      }
    if (auto kids = node.find("children"); kids != node.end() && kids->is_array())
      for (const Json& k : *kids) walk(k, scale, false);
  };
  walk(root, 1.f, true);
  if (out.ball <= 0) throw LoadError(file.string() + ": the projectile has no solid SphereCollider on its root for the bot to size it by");
  return out;
}

Bot::Shot Bot::Predict(const glm::vec3& spawn, float* hitTime, float doubt) {
  Sight sight;
  return Predict(sight, spawn, hitTime, doubt);
}

Bot::Shot Bot::Predict(Sight& sight, const glm::vec3& spawn, float* hitTime, float doubt, float delay) {
  Scene* scene = Scene::Current();
  const Sight& seen = sight.Of(*scene);
  for (Ball* b : seen.balls)
    if (Found(b) && !b->AC.Empty()) LearnedCurve() = b->AC;
  const float speed = BallFlight::Speed();
  // What the cannon fires now: a running booster's projectile, else the cannon's ball, sized
  // by its template.
  BoosterType running = BoosterType::Normal;
  bool boosted = false;
  if (Boosters* b = Boosters::Instance.Get())
    if (Boosters::BoosterPreset* p = b->CurrentBooster(); p && p->Active) running = p->Type, boosted = true;
  // Scaled as the cannon scales each ball it spawns: its own perk and a temporary one.
  const float size = Cannon::PerkBonus(Perk::size) * UiManager::GetCurTempPerkBonus(static_cast<int>(Perk::size));
  ProjectileSize projectile;
  if (Cannon* c = Cannon::instance.Get()) {
    const std::string& path = boosted ? c->BoosterProjectiles[static_cast<size_t>(running)]
                                      : c->CannonBalls[static_cast<size_t>(std::clamp(c->CurCannon, 0, kCannonCount - 1))];
    auto [it, fresh] = sight.projectiles.try_emplace(path);
    if (fresh) it->second = Projectile(path);
    projectile = it->second;
  }
  const float ballRadius = projectile.ball * size;
  const float kMagnetReach = projectile.reach;  // the magnet's catch volume
  const float kBigBallDelay = 0.15f;  // the big ball's Object_Size delay
  const float latency = 0.035f + delay;  // the ball starts moving a frame and a step after the tap
  struct ObstacleShape {
    Collider* collider;
    Shape shape;
    Obstacle* rule;  // the obstacle whose layer rule decides this collider's layer, or none
    Layout::Parts* node;
  };
  struct TargetShape {
    Collider* collider;
    Shape shape;
    Layout::Parts* node;
    // A cylinder knocked free of the layout, carried by its own speed: where it is and how fast.
    bool free = false;
    glm::mat4 at{1.f};
    glm::vec3 velocity{0.f};
  };
  struct BlockShape {
    Collider* collider;
    Shape shape;
    TntBlock* tnt;
    Multiply* gate;
  };
  std::vector<ObstacleShape> obstacles;
  std::vector<TargetShape> targets;
  std::vector<BlockShape> blocks;  // TNT blocks and gates: balls fly through them
  Layout layout(seen.movers);
  for (Collider* c : seen.colliders) {
    if (c->isTrigger || !Found(c)) continue;
    GameObject* g = c->gameObject();
    auto* tnt = g->GetComponent<TntBlock>();
    auto* gate = g->GetComponent<Multiply>();
    if ((tnt && tnt->isActiveAndEnabled()) || (gate && gate->isActiveAndEnabled())) {
      blocks.push_back({c, Shape(c), tnt, gate});
      continue;
    }
    if (g->CompareTag(tags::Obstacle)) {
      Obstacle* o = nullptr;
      for (GameObject* a = g; a && !o; a = a->parent()) o = a->GetComponent<Obstacle>();
      const bool ruled = o && (o->gameObject() != g || o->DisableColliderByZ);
      obstacles.push_back({c, Shape(c), ruled ? o : nullptr, &layout.PartsOf(&c->transform())});
    } else if (IsUnder(g, "Cylinder")) {
      CylinderBase* cyl = nullptr;
      for (GameObject* a = g; a && !cyl; a = a->parent()) cyl = a->GetComponent<CylinderBase>();
      if (cyl && cyl->ExitFromUnparentTriger()) continue;
      TargetShape tg{c, Shape(c), &layout.PartsOf(&c->transform())};
      if (cyl && !cyl->gameObject()->parent() && cyl->MyRigidbody()) {
        tg.free = true;
        tg.at = cyl->transform().localToWorld();
        tg.velocity = cyl->MyRigidbody()->velocity();
      }
      targets.push_back(tg);
    }
  }
  PlaceCache cache, otherCache, blockCache;
  // Where the target's collider is `at` seconds from now.
  auto targetWorld = [&](const TargetShape& tg, Predictor& pred, float at) {
    if (tg.free) {
      glm::mat4 w = tg.at;
      w[3] += glm::vec4(tg.velocity * at, 0.f);
      return w;
    }
    return pred.World(*tg.node);
  };
  // A target within `reach` of `p` at `at` seconds from now.
  auto targetNear = [&](const glm::vec3& p, float reach, float at, Predictor& pred) {
    for (const TargetShape& tg : targets)
      if (DistanceTo(tg.shape, targetWorld(tg, pred, at), p) < reach) return true;
    return false;
  };
  std::vector<const BlockShape*> passed;  // blocks the ball already went through
  // The ball flies on through the glass it pushes, so an obstacle further on (between two
  // platforms) still costs a life: once it is a hit only obstacles are looked for.
  bool hit = false;
  auto hitAt = [&](float when) {
    if (!hit && hitTime) *hitTime = when;
    hit = true;
  };
  const float step = 0.01f;
  for (float t = 0; t < 1.6f; t += step) {
    float travelled = speed * t;
    float z = spawn.z + travelled;
    if (z > 20.f) break;
    float radius = ballRadius;
    if (running == BoosterType::BallSize) {
      // It swells on its way and is gone once it has shrunk.
      float k = Object_Size::ScaleAt(t, kBigBallDelay, size);
      if (k <= 0.f) break;
      radius = ballRadius * k / size;
    }
    glm::vec3 p(spawn.x, BallFlight::CurveHeight(LearnedCurve(), travelled) + BallFlight::Base(spawn.y), z);
    Predictor pred(t + latency, layout, cache);
    for (const BlockShape& bl : blocks) {
      if (hit) break;
      if (std::find(passed.begin(), passed.end(), &bl) != passed.end()) continue;
      if (DistanceTo(bl.shape, bl.collider->transform().localToWorld(), p) >= radius) continue;
      passed.push_back(&bl);
      if (bl.tnt) {
        // The blast throws what stands well inside its radius.
        if (targetNear(bl.collider->transform().position(), bl.tnt->explionRadius * 0.7f, t + latency, pred)) hitAt(t);
        continue;
      }
      // The gate's spray: four balls along the spawn points' forward directions.
      for (const Ref<GameObject>& sp : bl.gate->SpawnPoints) {
        if (!sp || hit) continue;
        glm::vec3 from = sp->transform().position(), dir = sp->transform().forward();
        for (float s = 0.02f; s < static_cast<float>(Multiply::kLife); s += 0.04f) {
          glm::vec3 q = from + dir * (Multiply::kSpeed * s);
          if (q.z > 20.f || q.y < -1.f) break;
          Predictor later(t + latency + s, layout, blockCache);
          if (targetNear(q, 0.18f, t + latency + s, later)) {
            hitAt(t + s);
            break;
          }
        }
      }
    }
    // A big ball smashes through guards.
    for (const ObstacleShape& ob : obstacles) {
      if (running == BoosterType::BallSize) break;
      if (DistanceTo(ob.shape, pred.World(*ob.node), p) >= radius + 0.06f) continue;
      if (Physics::LayersCollide(ob.rule ? pred.ObstacleLayer(ob.rule) : ob.collider->gameObject()->layer, kBallLayer))
        return Shot::Blocked;
      if (!ob.rule || doubt <= 0.f) continue;
      // In the way but predicted not to meet balls: near a switch of its layer rule that is a
      // guess (the physics takes a new layer a frame late), so a little earlier or later must
      // agree too.
      for (float dt : {-doubt, doubt}) {
        Predictor other(t + latency + dt, layout, otherCache);
        if (Physics::LayersCollide(other.ObstacleLayer(ob.rule), kBallLayer)) return Shot::Blocked;
      }
    }
    // A magnet catches what comes within its reach and drags it along.
    const float reach = running == BoosterType::Magnet ? kMagnetReach * 0.8f : radius - 0.05f;
    if (!hit && targetNear(p, reach, t + latency, pred)) hitAt(t);
  }
  return hit ? Shot::Hit : Shot::Miss;
}

// The process's resident set in MB, or -1 where the system does not say.
static double ResidentMegabytes() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = -1;
  if (!(f >> pages >> resident) || resident < 0) return -1;
  long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<double>(resident) * static_cast<double>(page) / (1024.0 * 1024.0) : -1;
}

Bot::Bot(int levels, std::string report, bool verbose, bool watchAds)
    : levels_(levels), report_(std::move(report)), verbose_(verbose), watchAds_(watchAds), sight_(std::make_unique<Sight>()) {}

Bot::~Bot() = default;

void Bot::Tap(Application& app, glm::vec2 p) {
  app.SetScriptedPointer(true, p);
  releaseFrames_ = 1;
}

void Bot::BeginAttempt() {
  inAttempt_ = true;
  shots_ = 0;
  attemptStartGame_ = Time::time;
  attemptStartWall_ = WallNow();
  idleSince_ = Time::time;
  // The game plays a restarted level the same way, so a retry that shot at the same moments
  // would fail the same way for ever: each failure in a row holds the first shot a little
  // longer, which puts every later shot at another turn of the platforms and obstacles.
  // Golden-ratio steps never repeat a hold, however long the streak.
  firstShotAt_ = Time::time + 2.0 * std::fmod(0.6180339887 * failStreak_, 1.0);
  x3Asked_ = multAsked_ = false;
  Attempt a;
  a.level = prefs::Get(keys::CurLevel);
  a.layout = UiManager::instance ? UiManager::instance->layoutIndex() : -1;
  a.result = "unfinished";
  attempts_.push_back(a);
}

void Bot::EndAttempt(const std::string& result) {
  if (!inAttempt_ || attempts_.empty()) return;
  inAttempt_ = false;
  Attempt& a = attempts_.back();
  a.result = result;
  failStreak_ = result == "won" ? 0 : failStreak_ + 1;
  if (result == "won") ++won_;
  ++ended_;
  // A lost life makes the next attempt wary of obstacles about to switch their layer; an
  // attempt that ran out of time makes it bold again.
  careful_ = result == "failed";
  a.shots = shots_;
  a.gameTime = Time::time - attemptStartGame_;
  a.wallTime = WallNow() - attemptStartWall_;
  if (verbose_) {
    std::cout << "level " << a.level << " (layout " << a.layout << "): " << a.result << " after " << a.shots
              << " shots, " << std::round(a.gameTime * 10) / 10 << " s of play" << std::endl;
    if (result == "unfinished" && UiManager::instance) {
      // Where the cylinders it could not knock off ended up, for whoever looks at the layout.
      for (CylinderBase* c : UiManager::AllCylinders) {
        glm::vec3 p = c->transform().position();
        std::cout << "  left: " << c->gameObject()->name << " at " << p.x << " " << p.y << " " << p.z << std::endl;
      }
    }
  }
  if (attemptLimit_ > 0 && ended_ % 100 == 0) {
    double mb = ResidentMegabytes();
    std::cout << "bot: " << ended_ << " attempts, resident memory ";
    if (mb >= 0) std::cout << std::round(mb * 10) / 10 << " MB" << std::endl;
    else std::cout << "unknown" << std::endl;
  }
}

nlohmann::json Bot::Report() const {
  nlohmann::json j = nlohmann::json::array();
  for (const Attempt& a : attempts_)
    j.push_back({{"level", a.level},
                 {"layout", a.layout},
                 {"result", a.result},
                 {"shots", a.shots},
                 {"gameTime", a.gameTime},
                 {"wallTime", a.wallTime},
                 {"ads", a.ads},
                 {"boosters", a.boosters},
                 {"boosterShots", a.boosterShots}});
  nlohmann::json wheel = nlohmann::json::array(), upgrades = nlohmann::json::array();
  for (const WheelSpin& w : wheelSpins_) wheel.push_back({{"level", w.level}, {"angle", w.angle}, {"prize", w.prize}});
  for (const UpgradeTaken& u : upgradesTaken_) upgrades.push_back({{"level", u.level}, {"perk", u.perk}});
  nlohmann::json r{{"attempts", j},
                   {"wheelSpins", wheel},
                   {"upgradeOffersTaken", upgrades},
                   {"rateUsDeclined", rateUsDeclined_},
                   {"gemsLedger", Wallet::MovedJson()}};
  if (extendReport) extendReport(r);
  return r;
}

bool Bot::WriteReport() const {
  if (report_.empty()) return true;
  std::string why;
  if (!gf::WriteTextFile(report_, Report().dump(2) + "\n", why)) {
    log::Error("bot: --report: ", why);
    return false;
  }
  return true;
}

static glm::vec2 CentreOf(GameObject* g) {
  auto* rt = g->GetComponent<RectTransform>();
  return rt ? rt->ScreenRect().center() : UiScreen::Size() * 0.5f;
}

GameObject* Bot::ActiveButton(Application& app, const char* name) {
  // As UiInput::FindButton, from the buttons gathered.
  const std::string_view want(name);
  for (Button* b : sight_->Of(app.scene()).buttons)
    if (b->Alive() && b->name() == want && b->IsInteractable()) return b->gameObject();
  return nullptr;
}

bool Bot::AskForAd(Application& app, const char* name, const char* placement) {
  // An ad is on offer only once one is ready.
  AdManager* ad = AdManager::instance.Get();
  GameObject* b = ActiveButton(app, name);
  if (!b || !ad || !ad->RewardedVideoLoaded()) return false;
  Tap(app, CentreOf(b));
  adAsked_ = placement;
  waitUntil_ = Time::unscaledTime + 0.2;
  return true;
}

bool Bot::HandleAds(Application& app) {
  if (AdManager::AdShowing()) {
    // Watched to the end: the ad's own countdown pays it.
    if (!adAsked_.empty()) {
      adWatching_ = std::move(adAsked_);
      rewardsBefore_ = AdManager::RewardsReceived();
    }
    adAsked_.clear();
    return true;
  }
  if (!adWatching_.empty()) {
    bool paid = AdManager::RewardsReceived() > rewardsBefore_;
    if (paid && !attempts_.empty()) attempts_.back().ads.push_back(adWatching_);
    if (paid && upgradeAsked_ >= 0 && adWatching_.rfind("CannonUpgrade-", 0) == 0)
      upgradesTaken_.push_back({prefs::Get(keys::CurLevel), upgradeAsked_});
    upgradeAsked_ = -1;
    if (verbose_) std::cout << (paid ? "watched a rewarded ad: " : "a rewarded ad did not pay: ") << adWatching_ << std::endl;
    adWatching_.clear();
  }
  if (Time::unscaledTime < waitUntil_) return true;
  adAsked_.clear();  // asked, but no ad came: nothing was ready
  ReviveWindow* rw = ReviveWindow::Instance.Get();
  if (rw && rw->Opened()) {
    // Refused once the decline control shows; the ring would restart the level anyway. Either
    // way the attempt lost its last life, so the retry is wary of obstacles.
    if (!(watchAds_ && AskForAd(app, "ReviveBut", "Revive")))
      if (GameObject* b = ActiveButton(app, "NoThanksBut")) {
        EndAttempt("failed");
        Tap(app, CentreOf(b));
      }
    return true;
  }
  if (watchAds_ && !multAsked_ && UiManager::gameCondition == GameCondition::Started && inAttempt_)
    if ((multAsked_ = AskForAd(app, "multiplier5minBut", "GemsMultiplier-5 mins") ||
                      AskForAd(app, "multiplier15minBut", "GemsMultiplier-15 mins")))
      return true;
  return false;
}

// A booster on offer is taken as a finger would: a tap on its icon where it is drawn, once the
// icon is well inside the screen.
bool Bot::TakeOfferedBooster(Application& app) {
  Boosters* b = Boosters::Instance.Get();
  glm::vec2 at;
  if (!b || !b->shown() || !b->offerShown() || !b->FlyIconScreenPoint(at)) return false;
  if (at.x < 60 || at.x > UiScreen::Size().x - 60 || at.y < 60 || at.y > UiScreen::Size().y - 60) return false;
  if (UiManager::gameCondition != GameCondition::Started) return false;

  Tap(app, at);
  if (!attempts_.empty() && b->CurrentBooster()) attempts_.back().boosters.push_back(b->CurrentBooster()->Title);
  waitUntil_ = Time::unscaledTime + 0.1;
  return true;
}

bool Bot::HandleWheel(Application& app) {
  SpinWheel* w = nullptr;
  for (SpinWheel* s : sight_->Of(app.scene()).wheels)
    if (Found(s)) {
      w = s;
      break;
    }
  if (!w) return false;
  if (w->Window && w->Window->activeSelf()) {
    if (GameObject* b = ActiveButton(app, "GetBut")) {
      const char* prize = SpinWheel::PrizeName(SpinWheel::PrizeOf(SpinWheel::SectorIndex(w->angle())));
      wheelSpins_.push_back({prefs::Get(keys::CurLevel), w->angle(), prize});
      if (verbose_) std::cout << "the wheel stopped at " << w->angle() << " degrees: " << prize << std::endl;
      Tap(app, CentreOf(b));
      waitUntil_ = Time::unscaledTime + 0.2;
      return true;
    }
    if (watchAds_ && !wheelAsked_ && AskForAd(app, "SpinRVBut", "SpeenWheel")) {
      wheelAsked_ = true;
      return true;
    }
    // No ad wanted, or none ready by the time the decline control shows: closed unspun.
    if (GameObject* b = ActiveButton(app, "NoThanksButGO")) {
      Tap(app, CentreOf(b));
      waitUntil_ = Time::unscaledTime + 0.3;
    }
    return true;  // opening, turning or paying out
  }
  AdManager* ad = AdManager::instance.Get();
  if (!watchAds_ || !ad || !ad->RewardedVideoLoaded() || UiManager::gameCondition != GameCondition::Started)
    return false;
  GameObject* entry = ActiveButton(app, "ShowSpinWheelButGO");
  if (!entry) return false;
  Tap(app, CentreOf(entry));
  waitUntil_ = Time::unscaledTime + 0.4;  // the window grows in
  return true;
}

bool Bot::TakeUpgradeOffer(Application& app) {
  UiManager* controller = UiManager::instance.Get();
  UpgradeOffer* ui = controller ? controller->gameObject()->GetComponent<UpgradeOffer>() : nullptr;
  if (!watchAds_ || !ui || !ui->CannonUpgRoot || !ui->CannonUpgRoot->gameObject()->activeInHierarchy()) return false;
  if (UiManager::gameCondition != GameCondition::Started || ui->UpgPerkInd < 0 || ui->UpgPerkInd > 5) return false;
  const std::string name = "CannonUpgBut" + std::to_string(ui->UpgPerkInd);
  GameObject* b = ActiveButton(app, name.c_str());
  if (!b) {
    // Its tap guard wakes it only once the finger rests: hold fire for that moment, when an ad
    // is there to take.
    AdManager* ad = AdManager::instance.Get();
    if (!ad || !ad->RewardedVideoLoaded()) return false;
    for (Button* w : sight_->Of(app.scene()).buttons)
      if (w->Alive() && w->name() == name && w->isActiveAndEnabled())
        if (auto* guard = w->gameObject()->GetComponent<TapGuard>(); guard && !guard->Ready()) return true;
    return false;
  }
  glm::vec2 at = CentreOf(b);
  if (at.x < 60 || at.x > UiScreen::Size().x - 60) return false;  // drifting in from the edge
  const int perk = ui->UpgPerkInd;
  if (!AskForAd(app, name.c_str(), ("CannonUpgrade-" + std::to_string(perk)).c_str())) return false;
  upgradeAsked_ = perk;
  return true;
}

void Bot::OnRunError(Application&, const std::string&) {
  // The layout is broken: its attempt says so, and the report is written all the same.
  if (inAttempt_) EndAttempt("broken");
  WriteReport();
}

bool Bot::BeforeFrame(Application& app) {
  if (ShowMeOffer::Demonstration) return true;  // the show-me demonstration plays itself
  if (releaseFrames_ > 0) {
    if (--releaseFrames_ == 0) app.SetScriptedPointer(false, Pointer::Position());
    return true;
  }
  if (SceneManager::LoadCount() != sceneLoads_) {
    sceneLoads_ = SceneManager::LoadCount();
    wheelAsked_ = false;
    if (inAttempt_) EndAttempt("unfinished");
    if ((levels_ > 0 && won_ >= levels_) || (attemptLimit_ > 0 && ended_ >= attemptLimit_)) {
      app.Quit(WriteReport() ? 0 : 1);
      return false;
    }
    if (failStreak_ >= kMaxAttemptsPerLevel && attemptLimit_ == 0) {
      const Attempt& a = attempts_.back();
      std::cout << "level " << a.level << " (layout " << a.layout << "): not won in " << failStreak_
                << " attempts; stopping" << std::endl;
      WriteReport();  // said if it fails; the run fails anyway
      app.Quit(1);
      return false;
    }
    // The attempt begins once the controller has chosen its layout, in the coming frames.
    waitUntil_ = Time::unscaledTime + 0.05;
    return true;
  }
  if (HandleAds(app)) return true;
  UiManager* ui = UiManager::instance.Get();
  if (!ui || Time::unscaledTime < waitUntil_) return true;
  if (!inAttempt_ && UiManager::gameCondition == GameCondition::Started && ui->layoutIndex() >= 0) BeginAttempt();
  switch (UiManager::gameCondition) {
    case GameCondition::Finished:
      EndAttempt("won");
      if (GameObject* b = ActiveButton(app, "NextBut")) {
        Tap(app, CentreOf(b));
        waitUntil_ = Time::unscaledTime + 0.2;
      } else if (ActiveButton(app, "NoThanks") && watchAds_ && !x3Asked_ &&
                 AskForAd(app, "x3RewardButRT", "3xReward")) {
        x3Asked_ = true;
      } else if (GameObject* b = ActiveButton(app, "NoThanks")) {
        Tap(app, CentreOf(b));
        waitUntil_ = Time::unscaledTime + 0.2;
      }
      return true;
    case GameCondition::Failed:
      EndAttempt("failed");
      if (GameObject* b = ActiveButton(app, "RestartBut")) {
        Tap(app, CentreOf(b));
        waitUntil_ = Time::unscaledTime + 0.2;
      }
      return true;
    default: break;
  }
  // The rate-us prompt covers the tap-to-start overlay until answered; the bot declines it.
  if (GameObject* b = ActiveButton(app, "RateUsNoThanks")) {
    Tap(app, CentreOf(b));
    ++rateUsDeclined_;
    return true;
  }
  if (HandleWheel(app)) return true;
  if (GameObject* t = ActiveButton(app, "TapToStart")) {
    Tap(app, CentreOf(t));
    return true;
  }
  if (TakeOfferedBooster(app)) return true;
  if (TakeUpgradeOffer(app)) return true;
  // A level that will not end restarts.
  if (inAttempt_ && Time::time - attemptStartGame_ > 120.0) {
    EndAttempt("unfinished");
    if (GameObject* b = ActiveButton(app, "InGameRestartButGO")) Tap(app, CentreOf(b));
    return true;
  }
  Cannon* cannon = Cannon::instance.Get();
  if (!cannon || cannon->StartDelay > 0 || Time::time < firstShotAt_) return true;
  float interval = prefs::Get(keys::ShootDelay) * 1.6f;
  if (Time::time - lastShotTime_ < interval) return true;
  Boosters* bs = Boosters::Instance.Get();
  bool hit = false, blocked = false;
  // A cannon that fires balls in a row sends each 0.05 s after the one before (a machine gun
  // fires one): the last of them meets a turning guard the first one cleared.
  const bool gun = bs && bs->IsRunning(BoosterType::MachineGun);
  const int volley = gun ? 1 : std::max(cannon->ballsInARow, 1);
  // A two-barrelled cannon fires from one barrel a tap, turn about.
  std::vector<glm::vec3> from = cannon->shootPositions;
  if (TwoBarrelsCannon* two = cannon->twoBarrels()) from = {two->NextShootPosition()};
  for (const glm::vec3& s : from)
    for (int i = 0; i < volley; ++i) {
      Shot shot = Predict(*sight_, s, nullptr, careful_ ? 0.06f : 0.f, 0.05f * static_cast<float>(i));
      hit = hit || shot == Shot::Hit;
      blocked = blocked || shot == Shot::Blocked;
      if (blocked) return true;  // the other balls cannot change that
    }
  // Nothing lines up for a while: a free shot now and then still moves things along.
  if (!hit && Time::time - idleSince_ < 6.0) return true;
  glm::vec2 fire(UiScreen::Size().x / 2, UiScreen::Size().y * 0.62f);
  if (UiInput::IsOverUi(app.scene(), fire)) fire.y = UiScreen::Size().y * 0.45f;
  Tap(app, fire);
  ++shots_;
  if (Boosters* b = Boosters::Instance.Get())
    if (b->CurrentBooster() && b->CurrentBooster()->Active && !attempts_.empty()) ++attempts_.back().boosterShots;
  lastShotTime_ = Time::time;
  idleSince_ = Time::time;
  return true;
}
