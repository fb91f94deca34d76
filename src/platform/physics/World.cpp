#include "platform/physics/World.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/physics/Shapes.h"

namespace gf::physics {

using detail::ToBt;
using detail::ToGlm;

namespace {

[[noreturn]] void Fail(const char* where, const std::string& what) {
  throw std::invalid_argument(std::string("physics::World::") + where + ": " + what);
}

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void CheckFinite(const glm::vec3& v, const char* what, const char* where) {
  if (!Finite(v)) Fail(where, std::string(what) + " is not finite");
}

void CheckRange(float v, float lo, float hi, const char* what, const char* where) {
  if (!(std::isfinite(v) && v >= lo && v <= hi)) {
    std::ostringstream s;
    s << what << " must be within " << lo << "-" << hi << ", got " << v;
    Fail(where, s.str());
  }
}

// Bullet's default filter keeps kinematic bodies away from static ones and from each other;
// here only the layer matrix decides, except that two static bodies never make a pair.
struct LayerFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    // Bullet asks this for every overlap of a moved box every step: flags only, no branches.
    const int f0 = static_cast<const btCollisionObject*>(p0->m_clientObject)->getCollisionFlags();
    const int f1 = static_cast<const btCollisionObject*>(p1->m_clientObject)->getCollisionFlags();
    constexpr int kStatic = btCollisionObject::CF_STATIC_OBJECT, kKinematic = btCollisionObject::CF_KINEMATIC_OBJECT;
    return !(f0 & f1 & kStatic) || ((f0 | f1) & kKinematic);
  }
};

// A pair of shapes, packed so that ordering compares two integers: slot A (the lower) and slot
// B, then shape A and shape B.
struct PairKey {
  uint64_t slots = 0, shapes = 0;
  static PairKey Of(uint32_t slotA, uint32_t slotB, ShapeId shapeA, ShapeId shapeB) {
    return {(uint64_t(slotA) << 32) | slotB, (uint64_t(shapeA) << 32) | shapeB};
  }
  uint32_t slotA() const { return uint32_t(slots >> 32); }
  uint32_t slotB() const { return uint32_t(slots); }
  ShapeId shapeA() const { return ShapeId(shapes >> 32); }
  ShapeId shapeB() const { return ShapeId(shapes); }
  bool operator==(const PairKey& o) const { return slots == o.slots && shapes == o.shapes; }
  // Branch-free: the binary search over the pairs runs for every touching pair every step.
  bool operator<(const PairKey& o) const { return (slots < o.slots) | ((slots == o.slots) & (shapes < o.shapes)); }
};

// The first pair not below `key` in the sorted range, without branches in the loop.
const PairKey* LowerBound(const PairKey* first, size_t n, const PairKey& key) {
  if (n == 0) return first;
  while (n > 1) {
    const size_t half = n / 2;
    first = first[half - 1] < key ? first + half : first;
    n -= half;
  }
  return first + (*first < key);
}

}  // namespace

struct ShapeRec {
  ShapeId id = 0;
  uint64_t userId = 0;
  detail::BuiltShape built;
};

struct BodyRec {
  uint32_t generation = 0;
  bool alive = false;
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;  // only with two or more shapes
  std::vector<ShapeRec> shapes;               // in the compound's child order
  ShapeId nextShape = 0;
  detail::MassFrame frame;
  BodyKind kind = BodyKind::Dynamic;
  int layer = 0;
  bool gravity = true;
  bool trigger = false;
  bool ccd = false;
  float mass = 1.f;
  uint64_t userId = 0;

  // The last rotation made into a basis, and that basis: a body that only moves (a flying
  // ball) skips the conversion. Compared bit for bit, so the basis is the one Bullet would get.
  glm::quat basisOf{0.f, 0.f, 0.f, 0.f};
  btMatrix3x3 basis;
  // Bullet's world transform holds `basis`, set by the last SetKinematicTarget: nothing else
  // has written it since (every other writer clears this), and Bullet moves no kinematic body.
  bool basisSent = false;

  // Bullet's transform of the centre of mass for a pose of the body's node.
  btTransform ToCom(const Pose& pose) {
    if (std::memcmp(&pose.rotation, &basisOf, sizeof basisOf) != 0) {
      basis.setRotation(detail::ToBt(pose.rotation));
      basisOf = pose.rotation;
    }
    const btTransform t(basis, detail::ToBt(pose.position));
    return frame.centred ? t : t * frame.principal;
  }
};

struct World::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  LayerFilter filter;
  btEmptyShape empty;
  detail::ShapeCache cache;
  LayerMatrix layers;
  glm::vec3 gravity{0.f};

  std::vector<BodyRec> bodies;
  std::vector<uint32_t> freeSlots;
  size_t live = 0;

  // The pairs touching after the last step, sorted, and whether each is a trigger pair: all a
  // step needs. The Contact records are made from them (and the manifolds' points) only when
  // asked for, or before a change that drops manifolds.
  std::vector<PairKey> keys;
  std::vector<char> trig;  // parallel to keys
  std::vector<Contact> contacts;
  bool contactsMade = true;  // `contacts` stands for `keys` and the manifolds as they are
  std::vector<ContactEvent> events;
  std::vector<ContactEvent> pending;

  Impl() { broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter); }
  ~Impl() {
    for (BodyRec& b : bodies)
      if (b.alive) world.removeRigidBody(b.rb.get());
  }

  BodyRec& Get(BodyId id, const char* where) {
    if (id.index >= bodies.size() || !bodies[id.index].alive || bodies[id.index].generation != id.generation)
      Fail(where, "body handle is not valid (destroyed or never created)");
    return bodies[id.index];
  }
  BodyId IdOf(uint32_t slot) const { return {slot, bodies[slot].generation}; }

  size_t ShapeIndex(const BodyRec& b, ShapeId s, const char* where) const {
    for (size_t i = 0; i < b.shapes.size(); ++i)
      if (b.shapes[i].id == s) return i;
    Fail(where, "body has no shape " + std::to_string(s));
  }
  ShapeId ShapeOfChild(const BodyRec& b, int child) const {
    if (b.shapes.empty()) return 0;
    if (!b.compound || child < 0 || size_t(child) >= b.shapes.size()) return b.shapes[0].id;
    return b.shapes[size_t(child)].id;
  }

  // Bullet drops the body's manifolds with it: the points of the other pairs are read first.
  void RemoveFromWorld(btRigidBody* rb) {
    MakeContacts();
    world.removeRigidBody(rb);
  }

  void AddToWorld(BodyRec& b) {
    btRigidBody* rb = b.rb.get();
    world.addRigidBody(rb, int(LayerBit(b.layer)), int(layers.Mask(b.layer)));
    switch (b.kind) {
      case BodyKind::Kinematic:
        // A moving kinematic body (a trigger too) must never sleep or it stops reporting.
        rb->forceActivationState(DISABLE_DEACTIVATION);
        break;
      case BodyKind::Dynamic:
        // Woken so that contacts with static bodies are rebuilt at once.
        rb->forceActivationState(ACTIVE_TAG);
        rb->activate(true);
        break;
      case BodyKind::Static:
        rb->forceActivationState(ISLAND_SLEEPING);
        break;
    }
  }
  // Filters and gravity are chosen when a body enters the world: changes go through here.
  void Reinsert(BodyRec& b) {
    RemoveFromWorld(b.rb.get());
    AddToWorld(b);
  }

  void ApplyGravity(BodyRec& b) {
    btRigidBody* rb = b.rb.get();
    int flags = rb->getFlags();
    if (b.gravity)
      flags &= ~BT_DISABLE_WORLD_GRAVITY;
    else
      flags |= BT_DISABLE_WORLD_GRAVITY;
    rb->setFlags(flags);
    rb->setGravity(b.gravity ? ToBt(gravity) : btVector3(0, 0, 0));
  }

  void ApplyKindFlags(BodyRec& b) {
    btRigidBody* rb = b.rb.get();
    int flags = rb->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (b.trigger)
      flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    else
      flags &= ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (b.kind == BodyKind::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb->setCollisionFlags(flags);
    if (b.kind == BodyKind::Dynamic) {
      rb->setMassProps(b.mass, b.frame.inertiaPerMass * b.mass);
    } else {
      // Mass 0 keeps a kinematic body from pushing harder than its motion; sets CF_STATIC_OBJECT.
      rb->setMassProps(0, btVector3(0, 0, 0));
    }
    rb->updateInertiaTensor();
    ApplyGravity(b);
  }

  void ApplyCcd(BodyRec& b) {
    btRigidBody* rb = b.rb.get();
    if (!b.ccd || b.shapes.empty()) {
      rb->setCcdMotionThreshold(0);
      rb->setCcdSweptSphereRadius(0);
      return;
    }
    btVector3 lo, hi;
    rb->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 half = (hi - lo) * 0.5f;
    const btScalar inner = std::min({half.x(), half.y(), half.z()});
    // Sweep only when a step moves the body by more than its inner radius.
    rb->setCcdMotionThreshold(inner);
    rb->setCcdSweptSphereRadius(inner * 0.8f);
  }

  // The Bullet shape and centre-of-mass frame from the shape list.
  void BuildRoot(BodyRec& b) {
    std::vector<const detail::BuiltShape*> built;
    for (const ShapeRec& s : b.shapes) built.push_back(&s.built);
    b.frame = detail::ComputeMassFrame(built);
    b.compound.reset();
    btCollisionShape* root = &empty;
    if (b.shapes.size() == 1) {
      root = b.shapes[0].built.shape.get();
    } else if (b.shapes.size() > 1) {
      b.compound = std::make_unique<btCompoundShape>(true, int(b.shapes.size()));
      const btTransform toCom = b.frame.principal.inverse();
      for (const ShapeRec& s : b.shapes) b.compound->addChildShape(toCom * s.built.local, s.built.shape.get());
      root = b.compound.get();
    }
    b.rb->setCollisionShape(root);
    ++shapesEpoch;
  }

  // After the shape list changed: same body pose, new centre of mass.
  void RebuildShapes(BodyRec& b) {
    btRigidBody* rb = b.rb.get();
    RemoveFromWorld(rb);
    const btTransform oldPrincipalInv = b.frame.principal.inverse();
    const btTransform pose = rb->getWorldTransform() * oldPrincipalInv;
    const btTransform interp = rb->getInterpolationWorldTransform() * oldPrincipalInv;
    const btVector3 oldCom = rb->getWorldTransform().getOrigin();
    auto keepCompound = std::move(b.compound);  // Bullet may still point at it until re-added
    BuildRoot(b);
    const btTransform com = pose * b.frame.principal;
    rb->setWorldTransform(com);
    b.basisSent = false;
    rb->setInterpolationWorldTransform(interp * b.frame.principal);
    // The new centre moves with the old one's velocity field.
    rb->setLinearVelocity(rb->getLinearVelocity() + rb->getAngularVelocity().cross(com.getOrigin() - oldCom));
    ApplyKindFlags(b);
    ApplyCcd(b);
    AddToWorld(b);
    keepCompound.reset();
  }

  ContactEvent MakeEvent(ContactEventType type, const PairKey& k) const {
    ContactEvent e;
    e.type = type;
    e.bodyA = IdOf(k.slotA());
    e.bodyB = IdOf(k.slotB());
    e.shapeA = k.shapeA();
    e.shapeB = k.shapeB();
    const BodyRec& a = bodies[k.slotA()];
    const BodyRec& b = bodies[k.slotB()];
    e.bodyUserA = a.userId;
    e.bodyUserB = b.userId;
    for (const ShapeRec& s : a.shapes)
      if (s.id == k.shapeA()) e.shapeUserA = s.userId;
    for (const ShapeRec& s : b.shapes)
      if (s.id == k.shapeB()) e.shapeUserB = s.userId;
    return e;
  }

  // Ends the current pairs that `match` picks; their End/Exit events wait for the next Step.
  template <class Pred>
  void EndPairs(Pred match) {
    size_t w = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (match(keys[i])) {
        pending.push_back(MakeEvent(trig[i] ? ContactEventType::TriggerExit : ContactEventType::End, keys[i]));
        continue;
      }
      if (w != i) {
        keys[w] = keys[i];
        trig[w] = trig[i];
        if (contactsMade) contacts[w] = std::move(contacts[i]);
      }
      ++w;
    }
    keys.resize(w);
    trig.resize(w);
    if (contactsMade) contacts.resize(w);
  }

  // Scratch of CollectContacts, kept between steps so a step allocates nothing once warm.
  // A run is a manifold's points of one shape pair that is new in this step, its key packed
  // for cheap comparison; `manifold` is the manifold's place, `lead` whether it is the
  // manifold's first run.
  struct Run {
    PairKey key;
    uint32_t first, count, manifold;
    bool lead;
    uint32_t at = 0;  // its entry after the merge
    // By pair, then in manifold order, as a stable sort would leave them.
    bool operator<(const Run& o) const { return key < o.key || (key == o.key && first < o.first); }
  };
  static constexpr uint32_t kNoPair = UINT32_MAX;
  std::vector<ContactPoint> pointScratch;  // points of the new pairs
  std::vector<Run> freshScratch;
  // Per manifold, by its place in the dispatcher: the entry of `keys` of its first run, or
  // kNoPair. Bullet keeps its manifolds in place from step to step (a released one's place
  // takes the last), so last step's entry is nearly always right and the binary search is the
  // exception. A manifold's later runs (compounds) guess the entry after the one before.
  std::vector<uint32_t> hints, hintsScratch;
  std::vector<uint32_t> remap;  // per entry of `keys`: where it went when the ended pairs left
  std::vector<uint32_t> movedScratch;
  // A pair that ended in this step, or (at: its entry) one whose trigger flag changed.
  struct Gone {
    PairKey key;
    bool trigger;
    uint32_t at;
  };
  std::vector<Gone> goneScratch;
  std::vector<char> seen;  // per entry of `keys`: found again in this step
  bool triggersChanged = false;  // some body's trigger flag changed since the last step

  uint32_t FindPair(const PairKey& key, uint32_t guess) const {
    if (guess < keys.size() && keys[guess] == key) return guess;
    const PairKey* at = LowerBound(keys.data(), keys.size(), key);
    return at != keys.data() + keys.size() && *at == key ? uint32_t(at - keys.data()) : kNoPair;
  }
  // The guess for a run: the manifold's hint for its first run, the entry after the last
  // run's for the others.
  uint32_t Guess(uint32_t manifold, bool lead, uint32_t last) const {
    if (!lead) return last + 1;
    return manifold < hints.size() ? hints[manifold] : kNoPair;
  }

  // The one walk of the step's touching points, in manifold order: onRun(manifold, lead, key)
  // at each run of one pair of shapes (lead: the manifold's first), which returns whether it
  // wants the run's points, then onPoint(point) for each of them.
  // Per manifold place: the bodies of its pair and its key when it has no compound, as of the
  // last walk. Good while no body or shape was made or removed since (`shapesEpoch`): then the
  // same two bodies make the same key, and the usual manifold is walked without reading them.
  struct Memo {
    const btCollisionObject* o0 = nullptr;
    const btCollisionObject* o1 = nullptr;
    PairKey key;
    bool swap = false;
  };
  std::vector<Memo> memo;
  uint64_t shapesEpoch = 0, memoEpoch = UINT64_MAX;

  template <class OnRun, class OnPoint>
  void ForEachRun(OnRun&& onRun, OnPoint&& onPoint) {
    const int n = dispatcher.getNumManifolds();
    if (memoEpoch != shapesEpoch) {
      memo.assign(size_t(n), Memo{});
      memoEpoch = shapesEpoch;
    } else if (memo.size() < size_t(n)) {
      memo.resize(size_t(n));
    }
    auto point = [&](const btManifoldPoint& p, bool swap) {
      onPoint(swap ? ContactPoint{ToGlm(p.m_positionWorldOnA), -ToGlm(p.m_normalWorldOnB), p.getDistance()}
                   : ContactPoint{ToGlm(p.m_positionWorldOnB), ToGlm(p.m_normalWorldOnB), p.getDistance()});
    };
    // The manifold's touching points as one run of `key`.
    auto oneRun = [&](const btPersistentManifold* m, int np, uint32_t i, const PairKey& key, bool swap) {
      int j = 0;
      while (j < np && m->getContactPoint(j).getDistance() > 0) ++j;
      if (j == np || !onRun(i, true, key)) return;
      for (; j < np; ++j)
        if (const btManifoldPoint& p = m->getContactPoint(j); p.getDistance() <= 0) point(p, swap);
    };
    for (int i = 0; i < n; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const int np = m->getNumContacts();
      if (np == 0) continue;
      const btCollisionObject* o0 = m->getBody0();
      const btCollisionObject* o1 = m->getBody1();
      Memo& mm = memo[size_t(i)];
      if (mm.o0 == o0 && mm.o1 == o1) {
        oneRun(m, np, uint32_t(i), mm.key, mm.swap);
        continue;
      }
      mm = Memo{};
      const int s0 = o0->getUserIndex();
      const int s1 = o1->getUserIndex();
      if (s0 < 0 || s1 < 0) continue;
      const BodyRec& b0 = bodies[size_t(s0)];
      const BodyRec& b1 = bodies[size_t(s1)];
      const bool swap = s1 < s0;
      const uint32_t lo = uint32_t(swap ? s1 : s0), hi = uint32_t(swap ? s0 : s1);
      auto keyOf = [&](int child0, int child1) {
        const ShapeId sh0 = ShapeOfChild(b0, child0);
        const ShapeId sh1 = ShapeOfChild(b1, child1);
        return swap ? PairKey::Of(lo, hi, sh1, sh0) : PairKey::Of(lo, hi, sh0, sh1);
      };
      // Without a compound every point of the manifold is of the same pair of shapes: one key.
      if (!b0.compound && !b1.compound) {
        mm = {o0, o1, keyOf(-1, -1), swap};
        oneRun(m, np, uint32_t(i), mm.key, swap);
        continue;
      }
      bool inRun = false, want = false;
      PairKey runKey;
      for (int j = 0; j < np; ++j) {
        const btManifoldPoint& p = m->getContactPoint(j);
        if (p.getDistance() > 0) continue;
        const PairKey key = keyOf(p.m_index0, p.m_index1);
        if (!inRun || !(key == runKey)) {
          want = onRun(uint32_t(i), !inRun, key);
          inRun = true;
          runKey = key;
        }
        if (want) point(p, swap);
      }
    }
  }

  void MakeContacts() {
    if (contactsMade) return;
    contactsMade = true;
    contacts.resize(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      Contact& c = contacts[i];
      c.bodyA = IdOf(keys[i].slotA());
      c.bodyB = IdOf(keys[i].slotB());
      c.shapeA = keys[i].shapeA();
      c.shapeB = keys[i].shapeB();
      c.trigger = trig[i] != 0;
      c.points.clear();
    }
    std::vector<ContactPoint>* into = nullptr;
    uint32_t last = kNoPair;
    ForEachRun(
        [&](uint32_t manifold, bool lead, const PairKey& key) {
          last = FindPair(key, Guess(manifold, lead, last));
          into = last != kNoPair ? &contacts[last].points : nullptr;
          return into != nullptr;
        },
        [&](const ContactPoint& cp) { into->push_back(cp); });
  }

  void CollectContacts() {
    contactsMade = false;  // the step moved the points
    std::vector<ContactPoint>& pts = pointScratch;
    std::vector<Run>& fresh = freshScratch;
    std::vector<uint32_t>& nowHints = hintsScratch;
    pts.clear();
    fresh.clear();
    nowHints.assign(size_t(dispatcher.getNumManifolds()), kNoPair);
    seen.assign(keys.size(), 0);
    size_t seenCount = 0;
    // Most pairs touched in the last step too: they are found by last step's place or a binary
    // search, and only the new pairs are gathered and sorted, so that the pairs stay in key
    // order without sorting them all every step. The points of a pair that goes on are not
    // read.
    uint32_t last = kNoPair;
    ForEachRun(
        [&](uint32_t manifold, bool lead, const PairKey& key) {
          last = FindPair(key, Guess(manifold, lead, last));
          if (lead) nowHints[manifold] = last;
          if (last == kNoPair) {
            fresh.push_back({key, uint32_t(pts.size()), 0, manifold, lead});
            return true;
          }
          if (!seen[last]) {
            seen[last] = 1;
            ++seenCount;
          }
          return false;
        },
        [&](const ContactPoint& cp) {
          pts.push_back(cp);
          ++fresh.back().count;
        });
    hints.swap(nowHints);
    // The usual step: the same pairs as before.
    if (fresh.empty() && seenCount == keys.size() && !triggersChanged) return;
    const bool recheckTriggers = triggersChanged;
    if (recheckTriggers) MakeContacts();  // a pair that stops being a trigger begins with its points
    triggersChanged = false;
    std::sort(fresh.begin(), fresh.end());
    auto isTrigger = [&](const PairKey& k) { return bodies[k.slotA()].trigger || bodies[k.slotB()].trigger; };

    // In place, so that the pairs before the first change are not touched. First the pairs
    // that ended leave and the rest close up; what ended waits in `gone` for its event.
    std::vector<Gone>& gone = goneScratch;
    gone.clear();
    remap.resize(keys.size());
    // The entries below the first that ended stay where they are (remap: themselves).
    const size_t kept = recheckTriggers ? 0 : size_t(std::find(seen.begin(), seen.end(), char(0)) - seen.begin());
    size_t w = kept;
    for (size_t i = kept; i < keys.size(); ++i) {
      if (!seen[i]) {
        gone.push_back({keys[i], trig[i] != 0, kNoPair});
        remap[i] = kNoPair;
        continue;
      }
      keys[w] = keys[i];
      trig[w] = trig[i];
      // Only SetTrigger changes whether a pair that goes on is a trigger pair: it ends and
      // begins again, with its points (`contacts` was made above, in the old order).
      if (recheckTriggers) {
        const bool trigger = isTrigger(keys[w]);
        if ((trig[w] != 0) != trigger) {
          gone.push_back({keys[w], trig[w] != 0, uint32_t(i)});
          trig[w] = trigger;
        }
      }
      remap[i] = uint32_t(w++);
    }
    // Then the new pairs go in from the back, moving only the pairs above them.
    size_t groups = 0;
    for (size_t f = 0; f < fresh.size(); ++f) groups += f == 0 || !(fresh[f].key == fresh[f - 1].key);
    std::vector<uint32_t>& moved = movedScratch;  // per closed-up entry above `a`: its final place
    moved.resize(w);
    keys.resize(w + groups);
    trig.resize(w + groups);
    size_t out = w + groups, a = w, f = fresh.size();
    while (f > 0) {
      size_t g = f - 1;
      while (g > 0 && fresh[g - 1].key == fresh[f - 1].key) --g;
      const PairKey key = fresh[g].key;
      while (a > 0 && key < keys[a - 1]) {
        --out;
        --a;
        keys[out] = keys[a];
        trig[out] = trig[a];
        moved[a] = uint32_t(out);
      }
      --out;
      keys[out] = key;
      trig[out] = isTrigger(key);
      for (size_t r = g; r < f; ++r) fresh[r].at = uint32_t(out);
      f = g;
    }

    // The events in key order: pairs that ended, pairs that began (a trigger change: both).
    size_t e = 0;
    f = 0;
    while (e < gone.size() || f < fresh.size()) {
      if (f == fresh.size() || (e < gone.size() && gone[e].key < fresh[f].key)) {
        const Gone& x = gone[e++];
        events.push_back(MakeEvent(x.trigger ? ContactEventType::TriggerExit : ContactEventType::End, x.key));
        if (x.at == kNoPair) continue;
        const bool trigger = !x.trigger;
        ContactEvent b = MakeEvent(trigger ? ContactEventType::TriggerEnter : ContactEventType::Begin, x.key);
        if (!trigger) b.points = contacts[x.at].points;
        events.push_back(std::move(b));
        continue;
      }
      const uint32_t at = fresh[f].at;
      const bool trigger = trig[at] != 0;
      ContactEvent b = MakeEvent(trigger ? ContactEventType::TriggerEnter : ContactEventType::Begin, keys[at]);
      for (; f < fresh.size() && fresh[f].at == at; ++f)
        if (!trigger) b.points.insert(b.points.end(), pts.begin() + fresh[f].first, pts.begin() + fresh[f].first + fresh[f].count);
      events.push_back(std::move(b));
    }
    contactsMade = false;  // made above for the old pairs
    // The hints follow their pairs to their new places.
    for (uint32_t& h : hints) {
      if (h == kNoPair) continue;
      const uint32_t c = h < kept ? h : remap[h];
      h = c == kNoPair || c < a ? c : moved[c];
    }
    for (const Run& r : fresh)
      if (r.lead) hints[r.manifold] = r.at;
  }
};

// ---------------------------------------------------------------------------------------------

World::World(const glm::vec3& gravity) : impl_(std::make_unique<Impl>()) {
  CheckFinite(gravity, "gravity", "World");
  impl_->gravity = gravity;
  impl_->world.setGravity(ToBt(gravity));
}

World::~World() = default;

const std::vector<ContactEvent>& World::Step(float dt) {
  if (!(std::isfinite(dt) && dt > 0.f)) Fail("Step", "dt must be positive and finite, got " + std::to_string(dt));
  Impl& m = *impl_;
  m.events.clear();
  m.events.swap(m.pending);
  m.world.stepSimulation(dt, 0);
  m.CollectContacts();
  return m.events;
}

const std::vector<Contact>& World::Contacts() const {
  impl_->MakeContacts();
  return impl_->contacts;
}

void World::SetGravity(const glm::vec3& g) {
  CheckFinite(g, "gravity", "SetGravity");
  impl_->gravity = g;
  impl_->world.setGravity(ToBt(g));
  // btDiscreteDynamicsWorld::setGravity skips sleeping bodies.
  for (BodyRec& b : impl_->bodies)
    if (b.alive) impl_->ApplyGravity(b);
}

glm::vec3 World::Gravity() const { return impl_->gravity; }

void World::SetLayerCollision(int a, int b, bool collide) {
  CheckLayer(a, "physics::World::SetLayerCollision");
  CheckLayer(b, "physics::World::SetLayerCollision");
  if (impl_->layers.Collide(a, b) == collide) return;
  impl_->layers.Set(a, b, collide);
  for (BodyRec& r : impl_->bodies)
    if (r.alive && (r.layer == a || r.layer == b)) impl_->Reinsert(r);
}

bool World::LayersCollide(int a, int b) const { return impl_->layers.Collide(a, b); }

void World::SetLayerMatrix(const LayerMatrix& matrix) {
  const LayerMatrix old = impl_->layers;
  impl_->layers = matrix;
  for (BodyRec& r : impl_->bodies)
    if (r.alive && old.Mask(r.layer) != matrix.Mask(r.layer)) impl_->Reinsert(r);
}

const LayerMatrix& World::Layers() const { return impl_->layers; }

BodyId World::CreateBody(const BodyDesc& desc) {
  const char* where = "CreateBody";
  CheckLayer(desc.layer, "physics::World::CreateBody");
  if (!(std::isfinite(desc.mass) && desc.mass >= 0.f))
    Fail(where, "mass must be finite and not negative, got " + std::to_string(desc.mass));
  if (desc.kind == BodyKind::Dynamic && desc.mass <= 0.f) Fail(where, "a dynamic body needs a positive mass");
  if (desc.kind != BodyKind::Static && desc.kind != BodyKind::Kinematic && desc.kind != BodyKind::Dynamic)
    Fail(where, "unknown body kind " + std::to_string(int(desc.kind)));
  CheckRange(desc.friction, 0.f, 1e6f, "friction", where);
  CheckRange(desc.restitution, 0.f, 1.f, "restitution", where);
  CheckRange(desc.linearDamping, 0.f, 1.f, "linear damping", where);
  CheckRange(desc.angularDamping, 0.f, 1.f, "angular damping", where);
  CheckRange(desc.sleepLinear, 0.f, 1e6f, "linear sleep threshold", where);
  CheckRange(desc.sleepAngular, 0.f, 1e6f, "angular sleep threshold", where);
  const Pose pose = detail::ValidatePose(desc.pose, "physics::World::CreateBody: body pose");

  Impl& m = *impl_;
  // Build every shape before touching the world so that a bad one leaves nothing behind.
  std::vector<ShapeRec> shapes;
  for (size_t i = 0; i < desc.shapes.size(); ++i) {
    const std::string at = "physics::World::CreateBody: shape " + std::to_string(i) + " (user id " +
                           std::to_string(desc.shapes[i].userId) + ")";
    shapes.push_back({ShapeId(i), desc.shapes[i].userId, m.cache.Build(desc.shapes[i], at)});
  }

  uint32_t slot;
  if (!m.freeSlots.empty()) {
    slot = m.freeSlots.back();
    m.freeSlots.pop_back();
  } else {
    slot = uint32_t(m.bodies.size());
    m.bodies.emplace_back();
  }
  BodyRec& b = m.bodies[slot];
  b.alive = true;
  b.shapes = std::move(shapes);
  b.nextShape = ShapeId(b.shapes.size());
  b.kind = desc.kind;
  b.layer = desc.layer;
  b.gravity = desc.gravity;
  b.trigger = desc.trigger;
  b.ccd = desc.ccd;
  b.mass = desc.mass;
  b.userId = desc.userId;
  b.basisSent = false;  // a reused slot

  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &m.empty);
  info.m_friction = desc.friction;
  info.m_restitution = desc.restitution;
  info.m_linearDamping = desc.linearDamping;
  info.m_angularDamping = desc.angularDamping;
  info.m_linearSleepingThreshold = desc.sleepLinear;
  info.m_angularSleepingThreshold = desc.sleepAngular;
  b.rb = std::make_unique<btRigidBody>(info);
  b.rb->setUserIndex(int(slot));
  m.BuildRoot(b);
  const btTransform com = b.ToCom(pose);
  b.rb->setWorldTransform(com);
  b.rb->setInterpolationWorldTransform(com);
  m.ApplyKindFlags(b);
  m.ApplyCcd(b);
  m.AddToWorld(b);
  ++m.live;
  return {slot, b.generation};
}

void World::DestroyBody(BodyId id) {
  Impl& m = *impl_;
  BodyRec& b = m.Get(id, "DestroyBody");
  const uint32_t slot = id.index;
  m.EndPairs([slot](const PairKey& k) { return k.slotA() == slot || k.slotB() == slot; });
  m.RemoveFromWorld(b.rb.get());
  b.rb.reset();
  b.compound.reset();
  b.shapes.clear();
  b.alive = false;
  ++b.generation;
  ++m.shapesEpoch;
  m.freeSlots.push_back(slot);
  --m.live;
}

bool World::IsValid(BodyId id) const {
  return id.index < impl_->bodies.size() && impl_->bodies[id.index].alive &&
         impl_->bodies[id.index].generation == id.generation;
}

size_t World::BodyCount() const { return impl_->live; }

uint64_t World::UserId(BodyId id) const { return impl_->Get(id, "UserId").userId; }

ShapeId World::AddShape(BodyId id, const ShapeDesc& shape) {
  Impl& m = *impl_;
  BodyRec& b = m.Get(id, "AddShape");
  const std::string at = "physics::World::AddShape: shape (user id " + std::to_string(shape.userId) + ")";
  ShapeRec rec{b.nextShape, shape.userId, m.cache.Build(shape, at)};
  ++b.nextShape;
  b.shapes.push_back(std::move(rec));
  m.RebuildShapes(b);
  return b.shapes.back().id;
}

void World::RemoveShape(BodyId id, ShapeId shape) {
  Impl& m = *impl_;
  BodyRec& b = m.Get(id, "RemoveShape");
  const size_t i = m.ShapeIndex(b, shape, "RemoveShape");
  const uint32_t slot = id.index;
  m.EndPairs([slot, shape](const PairKey& k) {
    return (k.slotA() == slot && k.shapeA() == shape) || (k.slotB() == slot && k.shapeB() == shape);
  });
  b.shapes.erase(b.shapes.begin() + std::ptrdiff_t(i));
  m.RebuildShapes(b);
}

std::vector<ShapeId> World::Shapes(BodyId id) const {
  std::vector<ShapeId> out;
  for (const ShapeRec& s : impl_->Get(id, "Shapes").shapes) out.push_back(s.id);
  return out;
}

uint64_t World::ShapeUserId(BodyId id, ShapeId shape) const {
  const BodyRec& b = impl_->Get(id, "ShapeUserId");
  return b.shapes[impl_->ShapeIndex(b, shape, "ShapeUserId")].userId;
}

BodyKind World::Kind(BodyId id) const { return impl_->Get(id, "Kind").kind; }

void World::SetKind(BodyId id, BodyKind kind) {
  Impl& m = *impl_;
  BodyRec& b = m.Get(id, "SetKind");
  if (kind != BodyKind::Static && kind != BodyKind::Kinematic && kind != BodyKind::Dynamic)
    Fail("SetKind", "unknown body kind " + std::to_string(int(kind)));
  if (b.kind == kind) return;
  if (kind == BodyKind::Dynamic && b.mass <= 0.f) Fail("SetKind", "a dynamic body needs a positive mass (SetMass first)");
  btRigidBody* rb = b.rb.get();
  m.RemoveFromWorld(rb);
  b.basisSent = false;  // a dynamic body is moved by Bullet
  b.kind = kind;
  m.ApplyKindFlags(b);
  if (kind == BodyKind::Static) {
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
  }
  m.AddToWorld(b);
}

int World::Layer(BodyId id) const { return impl_->Get(id, "Layer").layer; }

void World::SetLayer(BodyId id, int layer) {
  BodyRec& b = impl_->Get(id, "SetLayer");
  CheckLayer(layer, "physics::World::SetLayer");
  if (b.layer == layer) return;
  b.layer = layer;
  impl_->Reinsert(b);
}

bool World::GravityEnabled(BodyId id) const { return impl_->Get(id, "GravityEnabled").gravity; }

void World::SetGravityEnabled(BodyId id, bool on) {
  BodyRec& b = impl_->Get(id, "SetGravityEnabled");
  b.gravity = on;
  impl_->ApplyGravity(b);
  if (b.kind == BodyKind::Dynamic) b.rb->activate(true);
}

float World::Mass(BodyId id) const { return impl_->Get(id, "Mass").mass; }

void World::SetMass(BodyId id, float mass) {
  BodyRec& b = impl_->Get(id, "SetMass");
  if (!(std::isfinite(mass) && mass > 0.f)) Fail("SetMass", "mass must be positive and finite, got " + std::to_string(mass));
  b.mass = mass;
  if (b.kind == BodyKind::Dynamic) impl_->ApplyKindFlags(b);
}

bool World::IsTrigger(BodyId id) const { return impl_->Get(id, "IsTrigger").trigger; }

void World::SetTrigger(BodyId id, bool trigger) {
  BodyRec& b = impl_->Get(id, "SetTrigger");
  b.trigger = trigger;
  impl_->triggersChanged = true;
  int flags = b.rb->getCollisionFlags();
  b.rb->setCollisionFlags(trigger ? flags | btCollisionObject::CF_NO_CONTACT_RESPONSE
                                  : flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

void World::SetMaterial(BodyId id, float friction, float restitution) {
  BodyRec& b = impl_->Get(id, "SetMaterial");
  CheckRange(friction, 0.f, 1e6f, "friction", "SetMaterial");
  CheckRange(restitution, 0.f, 1.f, "restitution", "SetMaterial");
  b.rb->setFriction(friction);
  b.rb->setRestitution(restitution);
}

void World::SetDamping(BodyId id, float linear, float angular) {
  BodyRec& b = impl_->Get(id, "SetDamping");
  CheckRange(linear, 0.f, 1.f, "linear damping", "SetDamping");
  CheckRange(angular, 0.f, 1.f, "angular damping", "SetDamping");
  b.rb->setDamping(linear, angular);
}

void World::SetCcd(BodyId id, bool on) {
  BodyRec& b = impl_->Get(id, "SetCcd");
  b.ccd = on;
  impl_->ApplyCcd(b);
}

Pose World::GetPose(BodyId id) const {
  const BodyRec& b = impl_->Get(id, "GetPose");
  const btTransform& com = b.rb->getWorldTransform();
  return detail::ToPose(b.frame.centred ? com : com * b.frame.principal.inverse());
}

glm::vec3 World::CenterOfMass(BodyId id) const {
  return ToGlm(impl_->Get(id, "CenterOfMass").rb->getWorldTransform().getOrigin());
}

void World::Teleport(BodyId id, const Pose& pose, bool keepVelocity) {
  BodyRec& b = impl_->Get(id, "Teleport");
  const btTransform com = b.ToCom(detail::ValidatePose(pose, "physics::World::Teleport"));
  btRigidBody* rb = b.rb.get();
  rb->setWorldTransform(com);
  b.basisSent = false;
  // Without this Bullet would read the jump as one step of motion.
  rb->setInterpolationWorldTransform(com);
  if (b.kind == BodyKind::Dynamic) {
    if (!keepVelocity) {
      rb->setLinearVelocity(btVector3(0, 0, 0));
      rb->setAngularVelocity(btVector3(0, 0, 0));
    }
    rb->setInterpolationLinearVelocity(rb->getLinearVelocity());
    rb->setInterpolationAngularVelocity(rb->getAngularVelocity());
    rb->updateInertiaTensor();
    rb->activate(true);
  }
  impl_->world.updateSingleAabb(rb);
}

void World::SetKinematicTarget(BodyId id, const Pose& pose) {
  BodyRec& b = impl_->Get(id, "SetKinematicTarget");
  if (b.kind != BodyKind::Kinematic) Fail("SetKinematicTarget", "the body is not kinematic (use Teleport)");
  detail::ValidatePose(pose, "physics::World::SetKinematicTarget");
  // A body that only moves (a flying ball) keeps the basis Bullet already has.
  if (b.basisSent && std::memcmp(&pose.rotation, &b.basisOf, sizeof b.basisOf) == 0) {
    b.rb->getWorldTransform().setOrigin(ToBt(pose.position));
    return;
  }
  b.rb->setWorldTransform(b.ToCom(pose));
  b.basisSent = b.frame.centred;
}

glm::vec3 World::Velocity(BodyId id) const { return ToGlm(impl_->Get(id, "Velocity").rb->getLinearVelocity()); }

void World::SetVelocity(BodyId id, const glm::vec3& v) {
  BodyRec& b = impl_->Get(id, "SetVelocity");
  CheckFinite(v, "velocity", "SetVelocity");
  if (b.kind != BodyKind::Dynamic) return;
  b.rb->activate(true);
  b.rb->setLinearVelocity(ToBt(v));
}

glm::vec3 World::AngularVelocity(BodyId id) const {
  return ToGlm(impl_->Get(id, "AngularVelocity").rb->getAngularVelocity());
}

void World::SetAngularVelocity(BodyId id, const glm::vec3& w) {
  BodyRec& b = impl_->Get(id, "SetAngularVelocity");
  CheckFinite(w, "angular velocity", "SetAngularVelocity");
  if (b.kind != BodyKind::Dynamic) return;
  b.rb->activate(true);
  b.rb->setAngularVelocity(ToBt(w));
}

void World::AddForce(BodyId id, const glm::vec3& f, ForceMode mode) {
  BodyRec& b = impl_->Get(id, "AddForce");
  CheckFinite(f, "force", "AddForce");
  if (b.kind != BodyKind::Dynamic) return;
  btRigidBody* rb = b.rb.get();
  rb->activate(true);  // a sleeping body would drop the force
  const btVector3 v = ToBt(f);
  switch (mode) {
    case ForceMode::Force: rb->applyCentralForce(v); break;
    case ForceMode::Acceleration: rb->applyCentralForce(v * b.mass); break;
    case ForceMode::Impulse: rb->applyCentralImpulse(v); break;
    case ForceMode::VelocityChange: rb->setLinearVelocity(rb->getLinearVelocity() + v * rb->getLinearFactor()); break;
  }
}

void World::AddForceAtPosition(BodyId id, const glm::vec3& f, const glm::vec3& worldPoint, ForceMode mode) {
  BodyRec& b = impl_->Get(id, "AddForceAtPosition");
  CheckFinite(f, "force", "AddForceAtPosition");
  CheckFinite(worldPoint, "position", "AddForceAtPosition");
  if (b.kind != BodyKind::Dynamic) return;
  btRigidBody* rb = b.rb.get();
  rb->activate(true);
  const btVector3 rel = ToBt(worldPoint) - rb->getCenterOfMassPosition();
  const btVector3 v = ToBt(f);
  switch (mode) {
    case ForceMode::Force: rb->applyForce(v, rel); break;
    case ForceMode::Acceleration: rb->applyForce(v * b.mass, rel); break;
    case ForceMode::Impulse: rb->applyImpulse(v, rel); break;
    case ForceMode::VelocityChange: rb->applyImpulse(v * b.mass, rel); break;
  }
}

void World::AddTorque(BodyId id, const glm::vec3& t, ForceMode mode) {
  BodyRec& b = impl_->Get(id, "AddTorque");
  CheckFinite(t, "torque", "AddTorque");
  if (b.kind != BodyKind::Dynamic) return;
  btRigidBody* rb = b.rb.get();
  rb->activate(true);
  const btVector3 v = ToBt(t);
  switch (mode) {
    case ForceMode::Force: rb->applyTorque(v); break;
    case ForceMode::Impulse: rb->applyTorqueImpulse(v); break;
    case ForceMode::VelocityChange: rb->setAngularVelocity(rb->getAngularVelocity() + v * rb->getAngularFactor()); break;
    case ForceMode::Acceleration: {
      // Torque = I_world * alpha, with I_world built from the body's local principal inertia.
      const btVector3 inv = rb->getInvInertiaDiagLocal();
      const btVector3 inertia(inv.x() != 0 ? 1 / inv.x() : 0, inv.y() != 0 ? 1 / inv.y() : 0, inv.z() != 0 ? 1 / inv.z() : 0);
      const btMatrix3x3& r = rb->getWorldTransform().getBasis();
      rb->applyTorque(r * (inertia * (r.transpose() * v)));
      break;
    }
  }
}

void World::AddExplosionForce(BodyId id, float strength, const glm::vec3& centre, float radius, float upwardsModifier,
                              ForceMode mode) {
  const char* where = "AddExplosionForce";
  Impl& m = *impl_;
  BodyRec& b = m.Get(id, where);
  if (!std::isfinite(strength)) Fail(where, "strength is not finite");
  CheckFinite(centre, "centre", where);
  CheckRange(radius, 0.f, std::numeric_limits<float>::max(), "radius", where);
  if (!std::isfinite(upwardsModifier)) Fail(where, "upwards modifier is not finite");
  if (b.kind != BodyKind::Dynamic) return;
  btRigidBody* rb = b.rb.get();

  // Nearest surface point: a query sphere around the centre that swallows the whole body
  // reports, per shape, the point of the body nearest the centre and its depth.
  btVector3 point = rb->getCenterOfMassPosition();
  if (!b.shapes.empty()) {
    btVector3 lo, hi;
    rb->getAabb(lo, hi);
    const btVector3 c = ToBt(centre);
    const btVector3 far(std::max(std::abs(lo.x() - c.x()), std::abs(hi.x() - c.x())),
                        std::max(std::abs(lo.y() - c.y()), std::abs(hi.y() - c.y())),
                        std::max(std::abs(lo.z() - c.z()), std::abs(hi.z() - c.z())));
    const btScalar queryRadius = far.length() + 0.1f;
    btSphereShape sphere(queryRadius);
    btCollisionObject query;
    query.setCollisionShape(&sphere);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), c));
    struct Nearest : btCollisionWorld::ContactResultCallback {
      const btCollisionObject* query = nullptr;
      btScalar radius = 0;
      btScalar best = std::numeric_limits<btScalar>::max();
      btVector3 point{0, 0, 0};
      btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                               const btCollisionObjectWrapper*, int, int) override {
        const bool queryFirst = w0->getCollisionObject() == query;
        const btScalar surface = cp.getDistance() + radius;  // below 0: the centre is inside
        if (surface < best) {
          best = surface;
          point = queryFirst ? cp.m_positionWorldOnB : cp.m_positionWorldOnA;
        }
        return 0;
      }
    } cb;
    cb.query = &query;
    cb.radius = queryRadius;
    cb.m_collisionFilterGroup = -1;
    cb.m_collisionFilterMask = -1;
    m.world.contactPairTest(&query, rb, cb);
    if (cb.best < std::numeric_limits<btScalar>::max() && cb.best > 0) point = cb.point;
  }

  const glm::vec3 p = ToGlm(point);
  const float dist = glm::length(p - centre);
  if (radius > 0.f && dist > radius) return;
  const float falloff = radius > 0.f ? 1.f - dist / radius : 1.f;
  glm::vec3 dir = p - (centre - glm::vec3(0.f, upwardsModifier, 0.f));
  const float len = glm::length(dir);
  dir = len > 1e-6f ? dir / len : glm::vec3(0.f, 1.f, 0.f);
  AddForceAtPosition(id, dir * (strength * falloff), p, mode);
}

void World::WakeUp(BodyId id) {
  BodyRec& b = impl_->Get(id, "WakeUp");
  if (b.kind == BodyKind::Dynamic) b.rb->activate(true);
}

bool World::IsSleeping(BodyId id) const {
  return impl_->Get(id, "IsSleeping").rb->getActivationState() == ISLAND_SLEEPING;
}

std::vector<OverlapHit> World::OverlapSphere(const glm::vec3& centre, float radius, uint32_t layerMask,
                                             bool includeTriggers) const {
  const char* where = "OverlapSphere";
  CheckFinite(centre, "centre", where);
  if (!(std::isfinite(radius) && radius > 0.f)) Fail(where, "radius must be positive and finite, got " + std::to_string(radius));
  Impl& m = *impl_;
  btSphereShape sphere(radius);
  btCollisionObject query;
  query.setCollisionShape(&sphere);
  query.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));

  struct Collect : btCollisionWorld::ContactResultCallback {
    const Impl* impl = nullptr;
    const btCollisionObject* query = nullptr;
    uint32_t mask = 0;
    bool triggers = true;
    btScalar radius = 0;
    struct Found {
      int slot;
      ShapeId shape;
      btScalar surface;
      btVector3 point;
    };
    std::vector<Found> found;
    // Layer bit only: the query sphere has no layer of its own.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      if (!(uint32_t(proxy->m_collisionFilterGroup) & mask)) return false;
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o->getUserIndex() < 0) return false;
      return triggers || !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
      if (cp.getDistance() > 0) return 0;
      const bool queryFirst = w0->getCollisionObject() == query;
      const btCollisionObject* hit = queryFirst ? w1->getCollisionObject() : w0->getCollisionObject();
      const int slot = hit->getUserIndex();
      if (slot < 0) return 0;
      const ShapeId shape = impl->ShapeOfChild(impl->bodies[size_t(slot)], queryFirst ? i1 : i0);
      const btScalar surface = cp.getDistance() + radius;
      const btVector3 point = queryFirst ? cp.m_positionWorldOnB : cp.m_positionWorldOnA;
      for (Found& f : found)
        if (f.slot == slot && f.shape == shape) {
          if (surface < f.surface) {
            f.surface = surface;
            f.point = point;
          }
          return 0;
        }
      found.push_back({slot, shape, surface, point});
      return 0;
    }
  } cb;
  cb.impl = &m;
  cb.query = &query;
  cb.mask = layerMask;
  cb.triggers = includeTriggers;
  cb.radius = radius;
  cb.m_collisionFilterGroup = -1;
  cb.m_collisionFilterMask = -1;
  m.world.contactTest(&query, cb);

  std::vector<OverlapHit> out;
  out.reserve(cb.found.size());
  for (const auto& f : cb.found) {
    const BodyRec& b = m.bodies[size_t(f.slot)];
    OverlapHit h;
    h.body = m.IdOf(uint32_t(f.slot));
    h.shape = f.shape;
    h.bodyUserId = b.userId;
    for (const ShapeRec& s : b.shapes)
      if (s.id == f.shape) h.shapeUserId = s.userId;
    h.centreInside = f.surface < 0;
    h.closestPoint = h.centreInside ? centre : ToGlm(f.point);
    out.push_back(h);
  }
  return out;
}

std::optional<RayHit> World::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                     uint32_t layerMask, bool hitTriggers) const {
  const char* where = "Raycast";
  CheckFinite(origin, "origin", where);
  CheckFinite(direction, "direction", where);
  const float len = glm::length(direction);
  if (!(len > 1e-9f)) Fail(where, "direction is zero");
  if (!(std::isfinite(maxDistance) && maxDistance > 0.f))
    Fail(where, "max distance must be positive and finite, got " + std::to_string(maxDistance));
  Impl& m = *impl_;
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + direction / len * maxDistance);

  struct Closest : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    uint32_t mask = 0;
    bool triggers = false;
    int child = -1;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      if (!(uint32_t(proxy->m_collisionFilterGroup) & mask)) return false;
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o->getUserIndex() < 0) return false;
      return triggers || !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
  } cb(from, to);
  cb.mask = layerMask;
  cb.triggers = hitTriggers;
  m.world.rayTest(from, to, cb);
  if (!cb.hasHit()) return std::nullopt;

  const int slot = cb.m_collisionObject->getUserIndex();
  const BodyRec& b = m.bodies[size_t(slot)];
  RayHit h;
  h.body = m.IdOf(uint32_t(slot));
  h.shape = m.ShapeOfChild(b, cb.child);
  h.bodyUserId = b.userId;
  for (const ShapeRec& s : b.shapes)
    if (s.id == h.shape) h.shapeUserId = s.userId;
  h.point = ToGlm(cb.m_hitPointWorld);
  h.normal = glm::normalize(ToGlm(cb.m_hitNormalWorld));
  h.distance = cb.m_closestHitFraction * maxDistance;
  return h;
}

}  // namespace gf::physics
