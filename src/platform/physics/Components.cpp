#include "platform/context/Context.h"
#include "platform/physics/Components.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/core/Log.h"
#include "platform/physics/World.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Types.h"

namespace gf {
namespace {

using physics::BodyId;
using physics::BodyKind;
using physics::Pose;

// The run's.
struct Setup {
  physics::LayerMatrix layers;
  glm::vec3 gravity{0.f, -9.81f, 0.f};
};
physics::LayerMatrix& GlobalLayers() { return Context::Setup<Setup>().layers; }
glm::vec3& GlobalGravity() { return Context::Setup<Setup>().gravity; }

// A root's world pose is its local one: no matrix needs composing for it.
Pose NodePose(const Transform& t) {
  if (!t.parent()) return Pose{t.localPosition(), t.localRotation()};
  return Pose{t.position(), t.rotation()};
}

bool SamePose(const Pose& a, const Pose& b) { return a.position == b.position && a.rotation == b.rotation; }

glm::vec3 AbsScale(const Transform& t) { return glm::abs(t.lossyScale()); }

bool ScaleChanged(glm::vec3 a, glm::vec3 b) {
  glm::vec3 d = glm::abs(a - b);
  glm::vec3 m = glm::max(glm::abs(a), glm::abs(b));
  return d.x > 0.01f * m.x + 1e-6f || d.y > 0.01f * m.y + 1e-6f || d.z > 0.01f * m.z + 1e-6f;
}

// Below this scale on any axis a collider has no shape (the world takes no shape of size 0).
constexpr float kMinColliderScale = 1e-4f;

bool TooSmall(glm::vec3 s) {
  return !(s.x >= kMinColliderScale && s.y >= kMinColliderScale && s.z >= kMinColliderScale) ||
         !(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z));
}

}  // namespace

// The scene's physics world and the glue between it and the components.
//
// Each fixed step walks flat lists (bodies, collider slots) and reads cached kinds and layers:
// no lookup by key, no allocation unless something was built or rebuilt.
class PhysicsSystem : public SceneSystem {
 public:
  PhysicsSystem() : world_(GlobalGravity()) { world_.SetLayerMatrix(GlobalLayers()); }
  int order() const override { return -10; }

  physics::World& world() { return world_; }

  // A collider's serial names its slot: the index plus one in the low half (never 0), the
  // slot's generation in the high half, so that a stale serial finds nothing.
  uint64_t Register(Collider* c) {
    uint32_t i;
    if (!freeSlots_.empty()) {
      i = freeSlots_.back();
      freeSlots_.pop_back();
    } else {
      i = uint32_t(slots_.size());
      slots_.emplace_back();
    }
    slots_[i].collider = c;
    slots_[i].listed = false;
    return (uint64_t(slots_[i].generation) << 32) | (uint64_t(i) + 1);
  }
  void Release(Collider* c) {
    Forget(c);
    if (Slot* s = SlotOf(c->serial)) {
      s->collider = nullptr;
      ++s->generation;
      freeSlots_.push_back(uint32_t((c->serial & 0xffffffffu) - 1));
    }
    c->serial = 0;
  }

  void MarkDirty(Collider* c) { dirty_.push_back({nullptr, c}); }
  void MarkDirty(Rigidbody* rb) { dirty_.push_back({rb, nullptr}); }
  void Forget(Collider* c) {
    std::erase_if(dirty_, [c](const Dirty& d) { return d.collider == c; });
    if (Slot* s = SlotOf(c->serial)) s->listed = false;
  }
  void Forget(Rigidbody* rb) {
    std::erase_if(dirty_, [rb](const Dirty& d) { return d.body == rb; });
    std::erase(bodies_, rb);
  }

  Collider* FindCollider(uint64_t serial) {
    Slot* s = SlotOf(serial);
    return s && s->listed ? s->collider : nullptr;
  }

  // Builds what changed since the last step, in the order it was enabled, so that Bullet gets
  // its bodies in creation order; called before a step and by component calls that need their
  // body now.
  void Flush() {
    while (!dirty_.empty()) {
      std::vector<Dirty> batch;
      batch.swap(dirty_);
      for (const Dirty& d : batch) {
        try {
          if (d.body)
            BuildBody(d.body);
          else
            AttachCollider(d.collider);
        } catch (const std::invalid_argument& e) {
          // A shape the world refuses is a fault of the data: say which object.
          Behaviour* b = d.body ? static_cast<Behaviour*>(d.body) : d.collider;
          throw LoadError("object '" + b->gameObject()->Path() + "': component '" + (b->type() ? b->type()->name : "?") + "': " + e.what());
        }
      }
    }
  }

  void BuildBody(Rigidbody* rb) {
    if (rb->built || !rb->isActiveAndEnabled()) return;
    physics::BodyDesc d;
    d.kind = rb->isKinematic || rb->driven ? BodyKind::Kinematic : BodyKind::Dynamic;
    d.pose = NodePose(rb->transform());
    d.mass = rb->mass;
    d.layer = rb->gameObject()->layer;
    d.gravity = rb->useGravity;
    d.friction = rb->friction;
    d.restitution = rb->restitution;
    d.linearDamping = rb->drag;
    d.angularDamping = rb->angularDrag;
    d.ccd = rb->continuousDetection;
    d.userId = 0;
    // Its colliders (below, down to the next body) go in with it, in one piece; those that
    // were on their own or on another body come over. A trigger keeps a body of its own.
    std::vector<Collider*> shapes;
    for (Collider* c : rb->gameObject()->GetComponentsInChildren<Collider>(false)) {
      if (c->isTrigger || c->attachedRigidbody() != rb || !c->isActiveAndEnabled() || !SlotOf(c->serial)) continue;
      Detach(c);
      if (Collapse(c)) continue;
      shapes.push_back(c);
      d.shapes.push_back(ShapeFor(c, &rb->transform()));
    }
    rb->body = world_.CreateBody(d);
    rb->built = true;
    rb->builtKind = d.kind;
    rb->builtLayer = d.layer;
    rb->sentValid = false;
    rb->syncedVersion = rb->transform().version();
    bodies_.push_back(rb);
    const std::vector<physics::ShapeId> ids = world_.Shapes(rb->body);
    for (size_t i = 0; i < shapes.size(); ++i) Attached(shapes[i], rb, ids[i]);
  }

  // A collider now a shape of the body of `rb`.
  void Attached(Collider* c, Rigidbody* rb, physics::ShapeId shape) {
    SlotOf(c->serial)->listed = true;
    c->shape = shape;
    c->body = rb->body;
    c->ownsBody = false;
    c->attached = rb;
    Built(c);
  }
  // Holds a collider scaled to nothing out of the world, listed so that each step sees it grow.
  bool Collapse(Collider* c) {
    if (!TooSmall(AbsScale(c->transform()))) return false;
    if (Slot* s = SlotOf(c->serial)) s->listed = true;
    c->collapsed = true;
    c->scaleVersion = c->transform().scaleVersion();
    return true;
  }
  void Built(Collider* c) {
    c->built = true;
    c->collapsed = false;
    c->builtScale = AbsScale(c->transform());
    c->builtLayer = c->gameObject()->layer;
    c->syncedVersion = c->transform().version();
    c->scaleVersion = c->transform().scaleVersion();
  }

  void SetKind(Rigidbody* rb, BodyKind kind) {
    world_.SetKind(rb->body, kind);
    rb->builtKind = kind;
    rb->sentValid = false;
  }

  void DestroyBody(Rigidbody* rb) {
    if (!rb->built) return;
    std::vector<Collider*> shapes;
    for (const Slot& s : slots_)
      if (Collider* c = s.listed ? s.collider : nullptr; c && c->built && !c->ownsBody && c->attached.Get() == rb)
        shapes.push_back(c);
    for (Collider* c : shapes) {
      c->built = false;
      c->attached.Reset();
    }
    if (world_.IsValid(rb->body)) world_.DestroyBody(rb->body);
    rb->built = false;
    std::erase(bodies_, rb);
    // Its colliders fall back to bodies of their own (or the next body above).
    for (Collider* c : shapes)
      if (c->isActiveAndEnabled()) MarkDirty(c);
  }

  void Detach(Collider* c) {
    if (!c->built) return;
    if (c->ownsBody) {
      if (world_.IsValid(c->body)) {
        // What sleeps on a static body would stay in the air when it goes.
        if (c->settled) WakeTouching(c->body);
        world_.DestroyBody(c->body);
      }
      c->settled = false;
    } else if (world_.IsValid(c->body)) {
      world_.RemoveShape(c->body, c->shape);
    }
    c->built = false;
    c->attached.Reset();
  }

  void WakeTouching(BodyId body) {
    for (const physics::Contact& k : world_.Contacts()) {
      const BodyId other = k.bodyA == body ? k.bodyB : k.bodyB == body ? k.bodyA : BodyId{};
      if (world_.IsValid(other)) world_.WakeUp(other);
    }
  }

  // An own body made kinematic that kept still through a step turns static, so that what
  // rests on it may sleep.
  void Settle(Collider* c) {
    world_.SetKind(c->body, BodyKind::Static);
    c->settled = true;
  }
  // Moved or re-layered, it is kinematic from then on. Either switch happens before a step.
  void Unsettle(Collider* c) {
    c->moves = true;
    if (!c->settled) return;
    world_.SetKind(c->body, BodyKind::Kinematic);
    c->settled = false;
  }

  physics::ShapeDesc ShapeFor(Collider* c, const Transform* bodyNode) {
    glm::vec3 scale = AbsScale(c->transform());
    physics::ShapeDesc s = c->Shape(scale);
    s.userId = c->serial;
    glm::quat shapeRot = EulerDegrees(c->rotation);
    glm::vec3 centre = c->center * scale;
    if (bodyNode) {
      // The collider's node relative to the body's node, in world units.
      glm::quat inv = glm::inverse(bodyNode->rotation());
      glm::vec3 rel = inv * (c->transform().position() - bodyNode->position());
      glm::quat relRot = inv * c->transform().rotation();
      s.local.position = rel + relRot * centre;
      s.local.rotation = relRot * shapeRot;
    } else {
      s.local.position = centre;
      s.local.rotation = shapeRot;
    }
    return s;
  }

  void AttachCollider(Collider* c) {
    if (!c->isActiveAndEnabled() || c->built) return;
    if (Collapse(c)) return;
    if (Slot* s = SlotOf(c->serial)) s->listed = true;
    Rigidbody* rb = c->isTrigger ? nullptr : c->attachedRigidbody();
    if (rb && !rb->built) {
      BuildBody(rb);  // takes this collider along when it can
      if (c->built) return;
    }
    if (rb && rb->built) {
      Attached(c, rb, world_.AddShape(rb->body, ShapeFor(c, &rb->transform())));
      return;
    }
    // A collider with no body above it: a body of its own that follows its node. Bullet keeps
    // whatever touches a kinematic body awake, so one that keeps still is static. A static body
    // never meets a sleeping one, so while some body sleeps a new one is kinematic for its first
    // step, waking what it lands on or in, and settles after it. A trigger stays kinematic: two
    // static bodies never meet.
    const bool settle = !c->isTrigger && !c->moves;
    physics::BodyDesc d;
    d.kind = settle && !someoneSleeps_ ? BodyKind::Static : BodyKind::Kinematic;
    d.trigger = c->isTrigger;
    d.pose = NodePose(c->transform());
    d.layer = c->gameObject()->layer;
    d.shapes.push_back(ShapeFor(c, nullptr));
    c->body = world_.CreateBody(d);
    c->shape = world_.Shapes(c->body).front();
    c->ownsBody = true;
    c->sentPose = d.pose;
    c->settled = d.kind == BodyKind::Static;
    c->stepped = false;
    Built(c);
  }

  void SyncBeforeStep() {
    Flush();
    // The node through its object (inline), not Behaviour::transform(): this runs for every
    // body and collider every step.
    for (Rigidbody* rb : bodies_) {
      if (!rb->built) continue;
      GameObject* g = rb->gameObject();
      if (rb->builtLayer != g->layer) {
        world_.SetLayer(rb->body, g->layer);
        rb->builtLayer = g->layer;
      }
      const Transform& t = g->transform();
      const unsigned long v = t.version();
      if (v == rb->syncedVersion) continue;
      rb->syncedVersion = v;
      const Pose p = NodePose(t);
      if (rb->builtKind == BodyKind::Kinematic) {
        if (rb->sentValid && SamePose(p, rb->sentPose)) continue;
        world_.SetKinematicTarget(rb->body, p);
        rb->sentPose = p;
        rb->sentValid = true;
      } else {
        world_.Teleport(rb->body, p, true);  // moved by its parent or by hand
      }
    }
    rescale_.clear();
    for (const Slot& s : slots_) {
      Collider* c = s.listed ? s.collider : nullptr;
      if (!c) continue;
      const Transform& t = c->gameObject()->transform();
      if (c->collapsed && t.scaleVersion() != c->scaleVersion) {
        c->scaleVersion = t.scaleVersion();
        if (!TooSmall(AbsScale(t))) rescale_.push_back(c);
        continue;
      }
      if (!c->built) continue;
      if (const unsigned long sv = t.scaleVersion(); sv != c->scaleVersion) {
        if (ScaleChanged(c->builtScale, AbsScale(t))) {
          rescale_.push_back(c);
          continue;
        }
        c->scaleVersion = sv;
      }
      if (!c->ownsBody) continue;
      const unsigned long v = t.version();
      const int layer = c->gameObject()->layer;
      if (layer != c->builtLayer) {
        Unsettle(c);  // its new pairs must be found against sleeping bodies too
        world_.SetLayer(c->body, layer);
        c->builtLayer = layer;
      }
      bool still = v == c->syncedVersion;
      if (!still) {
        c->syncedVersion = v;
        const Pose p = NodePose(c->transform());
        still = SamePose(p, c->sentPose);
        if (!still) {
          Unsettle(c);
          // Moved outright, with no velocity of its own: a turning platform carries its riders
          // through their parenting, and friction must not drag them a second time.
          world_.Teleport(c->body, p, false);
          c->sentPose = p;
        }
      }
      if (still && !c->settled && !c->moves && !c->isTrigger) {
        if (c->stepped) Settle(c);
        c->stepped = true;
      }
    }
    for (Collider* c : rescale_) {
      Detach(c);
      c->collapsed = false;
      AttachCollider(c);  // or collapses it, when scaled to nothing
    }
  }

  void WriteBack() {
    someoneSleeps_ = false;
    for (Rigidbody* rb : bodies_) {
      if (!rb->built || rb->builtKind != BodyKind::Dynamic) continue;
      Transform& t = rb->gameObject()->transform();
      if (t.version() == rb->syncedVersion && world_.IsSleeping(rb->body)) {
        someoneSleeps_ = true;
        continue;
      }
      const Pose p = world_.GetPose(rb->body);
      t.SetPositionAndRotation(p.position, p.rotation);
      rb->syncedVersion = t.version();
    }
  }

  struct Side {
    Ref<Collider> collider;
    Ref<GameObject> object;
    Ref<Rigidbody> body;
  };

  Side SideOf(uint64_t serial) {
    Side s;
    if (Collider* c = FindCollider(serial)) {
      s.collider = c;
      s.object = c->gameObject();
      if (!c->ownsBody) s.body = c->attached;
    }
    return s;
  }

  // Receivers: the collider's object and, when different, its body's object.
  struct Receivers {
    std::array<Ref<GameObject>, 2> to;
    int count = 0;
  };
  static Receivers ReceiversOf(const Side& s) {
    Receivers out;
    if (s.object) out.to[out.count++] = s.object;
    if (s.body && s.body->gameObject() != s.object.Get()) out.to[out.count++] = s.body->gameObject();
    return out;
  }

  template <class F>
  void Deliver(const Receivers& r, F&& f) {
    for (int i = 0; i < r.count; ++i) {
      GameObject* g = r.to[size_t(i)].Get();
      if (!g || g->destroyed() || !g->activeInHierarchy()) continue;
      // Held by handle: a callback may add components or destroy some.
      std::vector<Ref<Behaviour>>& bs = deliverBuffer_;
      bs.clear();
      for (auto& c : g->components()) bs.push_back(c.get());
      for (size_t j = 0; j < bs.size(); ++j)
        if (Behaviour* b = bs[j].Get()) f(*b);
    }
    deliverBuffer_.clear();
  }

  void DeliverEvents(const std::vector<physics::ContactEvent>& events) {
    for (const auto& e : events) {
      Side a = SideOf(e.shapeUserA), b = SideOf(e.shapeUserB);
      switch (e.type) {
        case physics::ContactEventType::Begin:
        case physics::ContactEventType::End: {
          bool begin = e.type == physics::ContactEventType::Begin;
          // Reused from event to event so that their contact lists keep their storage.
          Collision& forA = forA_;
          Collision& forB = forB_;
          forA.gameObject = b.object;
          forA.collider = b.collider;
          forA.rigidbody = b.body;
          forB.gameObject = a.object;
          forB.collider = a.collider;
          forB.rigidbody = a.body;
          glm::vec3 va = a.body ? a.body->velocity() : glm::vec3(0.f);
          glm::vec3 vb = b.body ? b.body->velocity() : glm::vec3(0.f);
          forA.relativeVelocity = va - vb;
          forB.relativeVelocity = vb - va;
          forA.contacts.clear();
          forB.contacts.clear();
          for (const auto& p : e.points) {
            forA.contacts.push_back(ContactPoint{p.point, p.normal});
            forB.contacts.push_back(ContactPoint{p.point, -p.normal});
          }
          Receivers ra = ReceiversOf(a), rb = ReceiversOf(b);
          if (begin) {
            Deliver(ra, [&](Behaviour& x) { x.OnCollisionEnter(forA); });
            Deliver(rb, [&](Behaviour& x) { x.OnCollisionEnter(forB); });
          } else {
            Deliver(ra, [&](Behaviour& x) { x.OnCollisionExit(forA); });
            Deliver(rb, [&](Behaviour& x) { x.OnCollisionExit(forB); });
          }
          break;
        }
        case physics::ContactEventType::TriggerEnter:
        case physics::ContactEventType::TriggerExit: {
          bool enter = e.type == physics::ContactEventType::TriggerEnter;
          Receivers ra = ReceiversOf(a), rb = ReceiversOf(b);
          Deliver(ra, [&](Behaviour& x) {
            Collider* other = b.collider.Get();
            if (enter) x.OnTriggerEnter(other);
            else x.OnTriggerExit(other);
          });
          Deliver(rb, [&](Behaviour& x) {
            Collider* other = a.collider.Get();
            if (enter) x.OnTriggerEnter(other);
            else x.OnTriggerExit(other);
          });
          break;
        }
      }
    }
    // Handles into the scene are not kept from one step to the next.
    for (Collision* c : {&forA_, &forB_}) {
      c->gameObject.Reset();
      c->collider.Reset();
      c->rigidbody.Reset();
      c->contacts.clear();
    }
  }

  void FixedStep(float dt) override {
    SyncBeforeStep();
    // Valid until the next step; callbacks may create or destroy bodies but never step.
    const std::vector<physics::ContactEvent>& events = world_.Step(dt);
    WriteBack();
    if (!events.empty()) DeliverEvents(events);
  }

  void SceneUnloaded() override { Flush(); }

 private:
  struct Slot {
    Collider* collider = nullptr;  // cleared when the collider is destroyed
    uint32_t generation = 0;
    bool listed = false;           // attached at least once since it was last enabled
  };
  Slot* SlotOf(uint64_t serial) {
    const uint64_t i = (serial & 0xffffffffu) - 1;
    if (serial == 0 || i >= slots_.size()) return nullptr;
    Slot& s = slots_[size_t(i)];
    return s.generation == uint32_t(serial >> 32) && s.collider ? &s : nullptr;
  }

  physics::World world_;
  std::vector<Rigidbody*> bodies_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  struct Dirty {
    Rigidbody* body;     // to build, or
    Collider* collider;  // to attach
  };
  std::vector<Dirty> dirty_;
  std::vector<Collider*> rescale_;
  bool someoneSleeps_ = false;  // a dynamic body slept through the last step
  std::vector<Ref<Behaviour>> deliverBuffer_;
  Collision forA_, forB_;

 public:
  // The system of a component's scene, found once and remembered on the component.
  static PhysicsSystem& Of(Rigidbody& b) {
    if (!b.system) b.system = &b.scene().GetSystem<PhysicsSystem>();
    return *b.system;
  }
  static PhysicsSystem& Of(Collider& c) {
    if (!c.system) c.system = &c.scene().GetSystem<PhysicsSystem>();
    return *c.system;
  }
  static bool Built(const Rigidbody& rb) { return rb.built; }
};

namespace {
PhysicsSystem& Sys(Rigidbody& b) { return PhysicsSystem::Of(b); }
PhysicsSystem& Sys(Collider& c) { return PhysicsSystem::Of(c); }
PhysicsSystem* CurrentSys() {
  Scene* s = Scene::Current();
  return s ? &s->GetSystem<PhysicsSystem>() : nullptr;
}
// The body of a rigid body, built now if it waits; nullptr when it has none.
physics::World* Ready(Rigidbody& rb) {
  if (!rb.gameObject()) return nullptr;
  PhysicsSystem& s = Sys(rb);
  if (!PhysicsSystem::Built(rb)) s.Flush();
  return PhysicsSystem::Built(rb) ? &s.world() : nullptr;
}
}  // namespace

// --- Rigidbody ---

void Rigidbody::Awake() {}
void Rigidbody::OnEnable() { Sys(*this).MarkDirty(this); }
void Rigidbody::OnDisable() {
  PhysicsSystem& s = Sys(*this);
  s.DestroyBody(this);
  s.Forget(this);
}
void Rigidbody::OnDestroy() { Sys(*this).Forget(this); }
void Rigidbody::OnTransformParentChanged() { syncedVersion = 0; }

void Rigidbody::SetKinematic(bool on) {
  isKinematic = on;
  if (Ready(*this)) Sys(*this).SetKind(this, on || driven ? BodyKind::Kinematic : BodyKind::Dynamic);
}
void Rigidbody::SetUseGravity(bool on) {
  useGravity = on;
  if (physics::World* w = Ready(*this)) w->SetGravityEnabled(body, on);
}
void Rigidbody::SetMass(float m) {
  mass = m;
  if (physics::World* w = Ready(*this)) w->SetMass(body, m);
}
glm::vec3 Rigidbody::velocity() const {
  if (!built || !gameObject()) return glm::vec3(0.f);
  return Sys(const_cast<Rigidbody&>(*this)).world().Velocity(body);
}
void Rigidbody::SetVelocity(const glm::vec3& v) {
  if (physics::World* w = Ready(*this)) w->SetVelocity(body, v);
}
glm::vec3 Rigidbody::angularVelocity() const {
  if (!built || !gameObject()) return glm::vec3(0.f);
  return Sys(const_cast<Rigidbody&>(*this)).world().AngularVelocity(body);
}
void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
  if (physics::World* world = Ready(*this)) world->SetAngularVelocity(body, w);
}
void Rigidbody::AddForce(const glm::vec3& f, ForceMode mode) {
  if (physics::World* w = Ready(*this)) w->AddForce(body, f, mode);
}
void Rigidbody::AddForceAtPosition(const glm::vec3& f, const glm::vec3& p, ForceMode mode) {
  if (physics::World* w = Ready(*this)) w->AddForceAtPosition(body, f, p, mode);
}
void Rigidbody::AddTorque(const glm::vec3& t, ForceMode mode) {
  if (physics::World* w = Ready(*this)) w->AddTorque(body, t, mode);
}
void Rigidbody::AddExplosionForce(float force, const glm::vec3& centre, float radius, float up, ForceMode mode) {
  if (physics::World* w = Ready(*this)) w->AddExplosionForce(body, force, centre, radius, up, mode);
}
void Rigidbody::WakeUp() {
  if (physics::World* w = Ready(*this)) w->WakeUp(body);
}
bool Rigidbody::IsSleeping() const {
  if (!built || !gameObject()) return false;
  return Sys(const_cast<Rigidbody&>(*this)).world().IsSleeping(body);
}

// --- Collider ---

Rigidbody* Collider::attachedRigidbody() const {
  for (GameObject* g = gameObject(); g; g = g->parent())
    for (Rigidbody* rb : g->GetComponents<Rigidbody>())
      if (rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

void Collider::Awake() { serial = Sys(*this).Register(this); }
void Collider::OnEnable() { Sys(*this).MarkDirty(this); }
void Collider::OnDisable() {
  PhysicsSystem& s = Sys(*this);
  s.Detach(this);
  s.Forget(this);
}
void Collider::OnDestroy() { Sys(*this).Release(this); }

void Collider::OnTransformParentChanged() {
  if (!built || isTrigger) return;
  if (attached.Get() == attachedRigidbody() && !(ownsBody && attachedRigidbody())) return;
  PhysicsSystem& s = Sys(*this);
  s.Detach(this);
  s.MarkDirty(this);
}

void Collider::Rebuild() {
  if (!gameObject() || !isActiveAndEnabled()) return;
  PhysicsSystem& s = Sys(*this);
  s.Detach(this);
  s.MarkDirty(this);
}

physics::ShapeDesc BoxCollider::Shape(glm::vec3 k) const { return physics::ShapeDesc::Box(size * 0.5f * k); }
physics::ShapeDesc SphereCollider::Shape(glm::vec3 k) const {
  return physics::ShapeDesc::Sphere(radius * std::max({k.x, k.y, k.z}));
}
physics::ShapeDesc CapsuleCollider::Shape(glm::vec3 k) const {
  float r = radius * std::max(k.x, k.z);
  return physics::ShapeDesc::Capsule(r, std::max(height * k.y, 2 * r));
}
physics::ShapeDesc CylinderCollider::Shape(glm::vec3 k) const {
  return physics::ShapeDesc::Cylinder(radius * std::max(k.x, k.z), height * k.y);
}
physics::ShapeDesc ConvexCollider::Shape(glm::vec3 k) const {
  std::vector<glm::vec3> pts;
  pts.reserve(points.size());
  for (const auto& p : points) pts.push_back(p * k);
  return physics::ShapeDesc::ConvexHull(std::move(pts));
}

// --- queries and settings ---

glm::vec3 Physics::gravity() { return GlobalGravity(); }
void Physics::SetGravity(const glm::vec3& g) {
  GlobalGravity() = g;
  if (PhysicsSystem* s = CurrentSys()) s->world().SetGravity(g);
}
void Physics::SetLayerCollision(int a, int b, bool collide) {
  GlobalLayers().Set(a, b, collide);
  if (PhysicsSystem* s = CurrentSys()) s->world().SetLayerCollision(a, b, collide);
}
bool Physics::LayersCollide(int a, int b) { return GlobalLayers().Collide(a, b); }
void Physics::ResetLayerMatrix() {
  GlobalLayers().Reset();
  if (PhysicsSystem* s = CurrentSys()) s->world().SetLayerMatrix(GlobalLayers());
}

std::vector<Collider*> Physics::OverlapSphere(const glm::vec3& centre, float radius, uint32_t layerMask) {
  std::vector<Collider*> out;
  PhysicsSystem* s = CurrentSys();
  if (!s) return out;
  s->Flush();
  for (const auto& h : s->world().OverlapSphere(centre, radius, layerMask, true))
    if (Collider* c = s->FindCollider(h.shapeUserId)) out.push_back(c);
  return out;
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, RaycastHit& hit,
                      uint32_t layerMask, bool hitTriggers) {
  PhysicsSystem* s = CurrentSys();
  if (!s) return false;
  s->Flush();
  auto r = s->world().Raycast(origin, dir, maxDistance, layerMask, hitTriggers);
  if (!r) return false;
  hit.collider = s->FindCollider(r->shapeUserId);
  hit.point = r->point;
  hit.normal = r->normal;
  hit.distance = r->distance;
  return hit.collider != nullptr;
}

// --- data ---

// Bullet needs shapes of some size: 0 or a negative radius breaks its solver.
constexpr double kMinSize = 1e-4;
constexpr double kMaxSize = 1e4;

template <class T>
static TypeBuilder<T> ColliderFields(const char* name) {
  return RegisterType<T>(name).Field("isTrigger", &T::isTrigger).Field("center", &T::center).Field("rotation", &T::rotation);
}

void BoxCollider::Describe() {
  ColliderFields<BoxCollider>("BoxCollider").Field("size", [](BoxCollider& c, const Json& j, LoadContext& ctx) {
    FieldReader<glm::vec3>::Read(j, c.size, ctx);
    for (int i = 0; i < 3; ++i)
      if (!(c.size[i] >= kMinSize && c.size[i] <= kMaxSize))
        ctx.Fail("expected sizes from " + ShortNumber(kMinSize) + " to " + ShortNumber(kMaxSize) + ", got " + ShortDump(j));
  });
}
void SphereCollider::Describe() { ColliderFields<SphereCollider>("SphereCollider").Field("radius", &SphereCollider::radius, kMinSize, kMaxSize); }
void CapsuleCollider::Describe() {
  ColliderFields<CapsuleCollider>("CapsuleCollider").Field("radius", &CapsuleCollider::radius, kMinSize, kMaxSize).Field("height", &CapsuleCollider::height, 0, kMaxSize);
}
void CylinderCollider::Describe() {
  ColliderFields<CylinderCollider>("CylinderCollider")
      .Field("radius", &CylinderCollider::radius, kMinSize, kMaxSize)
      .Field("height", &CylinderCollider::height, kMinSize, kMaxSize);
}
void ConvexCollider::Describe() { ColliderFields<ConvexCollider>("ConvexCollider").Field("points", &ConvexCollider::points); }

void Rigidbody::Describe() {
  RegisterType<Rigidbody>("Rigidbody")
      .Field("mass", &Rigidbody::mass, 1e-6, 1e6)
      .Field("isKinematic", &Rigidbody::isKinematic)
      .Field("useGravity", &Rigidbody::useGravity)
      // The world's own ranges, checked where a layout gives them rather than at the first step.
      .Field("drag", &Rigidbody::drag, 0, 1)
      .Field("angularDrag", &Rigidbody::angularDrag, 0, 1)
      .Field("friction", &Rigidbody::friction, 0, 1e6)
      .Field("restitution", &Rigidbody::restitution, 0, 1)
      .Field("continuousDetection", &Rigidbody::continuousDetection)
      .Field("driven", &Rigidbody::driven);
}

void RegisterPhysicsTypes() {
  Rigidbody::Describe();
  BoxCollider::Describe();
  SphereCollider::Describe();
  CapsuleCollider::Describe();
  CylinderCollider::Describe();
  ConvexCollider::Describe();
}

}  // namespace gf
