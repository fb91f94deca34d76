/*
 * Runs a Bullet rigid-body world behind value handles, where a handle is a slot number plus the
 * generation that slot had when the body was made. Public methods look up the slot's record, check
 * their arguments and then change both the record and its Bullet body. Callers speak in body poses
 * while Bullet stores centre-of-mass transforms, so poses are converted on the way in and out
 * through the body's mass frame. Changes to the shape list, kind or layer take the body out of the
 * world and put it back, reading its contacts first. Step advances the simulation and hands back
 * the events gathered by the contact pairs.
 */
#include "platform/physics/World.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/physics/Bodies.h"
#include "platform/physics/ContactPairs.h"
#include "platform/physics/Shapes.h"

namespace gf::physics {

using detail::ToBt;
using detail::ToGlm;

namespace {

// Because it is marked noreturn, functions with a result, such as ShapeIndex, can end in a call to
// it without a return statement.
[[noreturn]] void Fail(const char* where, const std::string& what) {
  throw std::invalid_argument(std::string("physics::World::") + where + ": " + what);
}

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void CheckFinite(const glm::vec3& v, const char* what, const char* where) {
  if (!Finite(v)) Fail(where, std::string(what) + " is not finite");
}

// Both bounds are inclusive: restitution 0 and 1 pass, 1.01 throws. NaN and infinities are
// rejected whatever the bounds.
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
    // Both directions have to agree: each body's layer bit must be in the other's mask, or the
    // pair is dropped.
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    // Bullet asks this for every overlap of a moved box every step: flags only, no branches.
    const int f0 = static_cast<const btCollisionObject*>(p0->m_clientObject)->getCollisionFlags();
    const int f1 = static_cast<const btCollisionObject*>(p1->m_clientObject)->getCollisionFlags();
    constexpr int kStatic = btCollisionObject::CF_STATIC_OBJECT, kKinematic = btCollisionObject::CF_KINEMATIC_OBJECT;
    // Kinematic bodies carry the static flag too, since their mass is set to 0. With static = 1
    // and kinematic = 2, static against kinematic gives 1 & 3 & 1 = 1, but the kinematic bit in 1
    // | 3 lets the pair through. Two plain static bodies have no kinematic bit and are refused.
    return !(f0 & f1 & kStatic) || ((f0 | f1) & kKinematic);
  }
};

}  // namespace

// Member order matters here: the dispatcher and the world take the addresses of members declared
// above them, and destruction runs in the reverse order.
struct World::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  LayerFilter filter;
  // Stands in for bodies without shapes, so that a Bullet body has a shape to point at.
  btEmptyShape empty;
  detail::ShapeCache cache;
  LayerMatrix layers;
  glm::vec3 gravity{0.f};

  // Indexed by BodyId::index and by the Bullet body's user index. Slots of destroyed bodies stay
  // in place for reuse, so loops must test alive.
  std::vector<BodyRec> bodies;
  std::vector<uint32_t> freeSlots;
  size_t live = 0;
  ContactPairs pairs{dispatcher, bodies};

  // Installed before any body is added, because Bullet filters a pair when the broadphase creates
  // it.
  Impl() { broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter); }
  // The records are declared after the world and so are freed before it. Bodies are taken out
  // here, while both still exist, or the world would be left listing freed bodies.
  ~Impl() {
    for (BodyRec& b : bodies)
      if (b.alive) world.removeRigidBody(b.rb.get());
  }

  // The generation catches stale handles: once slot 3 of generation 1 is destroyed the slot moves
  // to generation 2, and {3, 1} throws even if a new body lives there. The reference holds only
  // until CreateBody grows the vector.
  BodyRec& Get(BodyId id, const char* where) {
    if (id.index >= bodies.size() || !bodies[id.index].alive || bodies[id.index].generation != id.generation)
      Fail(where, "body handle is not valid (destroyed or never created)");
    return bodies[id.index];
  }
  BodyId IdOf(uint32_t slot) const { return {slot, bodies[slot].generation}; }

  // Ids are not positions: after shape 1 is removed from 0, 1, 2, id 2 sits at index 1.
  size_t ShapeIndex(const BodyRec& b, ShapeId s, const char* where) const {
    for (size_t i = 0; i < b.shapes.size(); ++i)
      if (b.shapes[i].id == s) return i;
    Fail(where, "body has no shape " + std::to_string(s));
  }

  // Bullet drops the body's manifolds with it: the points of the other pairs are read first.
  void RemoveFromWorld(btRigidBody* rb) {
    pairs.MakeContacts();
    world.removeRigidBody(rb);
  }

  void AddToWorld(BodyRec& b) {
    btRigidBody* rb = b.rb.get();
    // The layer bit and the matrix row are copied into the broadphase proxy here, so later edits
    // of the layer or the matrix have no effect until the body is added again.
    world.addRigidBody(rb, int(LayerBit(b.layer)), int(layers.Mask(b.layer)));
    switch (b.kind) {
      case BodyKind::Kinematic:
        // A moving kinematic body (a trigger too) must never sleep or it stops reporting.
        rb->forceActivationState(DISABLE_DEACTIVATION);
        break;
      case BodyKind::Dynamic:
        // Woken so that contacts with static bodies are rebuilt at once.
        rb->forceActivationState(ACTIVE_TAG);
        // Also resets the sleep timer, which forceActivationState leaves as it was.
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

  // The flag stops Bullet from writing the world's gravity into this body, both on adding it and
  // in the world's setGravity. The body's own value is therefore set here in either case, zero
  // when gravity is off.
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

  // Derives Bullet's flags, mass and inertia from the record. The mass frame and the world
  // transform must be up to date first, since the inertia depends on both.
  void ApplyKindFlags(BodyRec& b) {
    btRigidBody* rb = b.rb.get();
    // Both kind bits are cleared first so that nothing of the previous kind survives. The static
    // bit then comes back through setMassProps with mass 0.
    int flags = rb->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (b.trigger)
      flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    else
      flags &= ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (b.kind == BodyKind::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb->setCollisionFlags(flags);
    if (b.kind == BodyKind::Dynamic) {
      // Inertia grows in proportion to mass, so the frame keeps it per unit: 0.4 on an axis with
      // mass 5 gives 2. A positive mass also clears the static flag.
      rb->setMassProps(b.mass, b.frame.inertiaPerMass * b.mass);
    } else {
      // Mass 0 keeps a kinematic body from pushing harder than its motion; sets CF_STATIC_OBJECT.
      rb->setMassProps(0, btVector3(0, 0, 0));
    }
    rb->updateInertiaTensor();
    // Comes after the mass, because Bullet turns the acceleration into a force with the body's
    // current mass.
    ApplyGravity(b);
  }

  void ApplyCcd(BodyRec& b) {
    btRigidBody* rb = b.rb.get();
    if (!b.ccd || b.shapes.empty()) {
      // A threshold of 0 switches the sweep off in Bullet.
      rb->setCcdMotionThreshold(0);
      rb->setCcdSweptSphereRadius(0);
      return;
    }
    btVector3 lo, hi;
    // Measured at identity, so the result does not depend on how the body is turned at the moment.
    rb->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 half = (hi - lo) * 0.5f;
    const btScalar inner = std::min({half.x(), half.y(), half.z()});
    // Sweep only when a step moves the body by more than its inner radius.
    rb->setCcdMotionThreshold(inner);
    // The swept sphere is kept smaller than the body. An AABB of 2 x 1 x 4 has half extents 1, 0.5
    // and 2, giving a threshold of 0.5 and a sphere radius of 0.4.
    rb->setCcdSweptSphereRadius(inner * 0.8f);
  }

  // The Bullet shape and centre-of-mass frame from the shape list.
  void BuildRoot(BodyRec& b) {
    std::vector<const detail::BuiltShape*> built;
    for (const ShapeRec& s : b.shapes) built.push_back(&s.built);
    b.frame = detail::ComputeMassFrame(built);
    // Frees the previous compound, so a caller whose body still uses it must move it out first, as
    // RebuildShapes does.
    b.compound.reset();
    btCollisionShape* root = &empty;
    if (b.shapes.size() == 1) {
      // A lone shape is used without a compound and without applying its local transform; the mass
      // frame has to account for its placement.
      root = b.shapes[0].built.shape.get();
    } else if (b.shapes.size() > 1) {
      b.compound = std::make_unique<btCompoundShape>(true, int(b.shapes.size()));
      // Bullet puts a shape's origin at the centre of mass, so children are moved into that frame.
      // With the centre at (1, 0, 0) and no rotation, a child at (3, 0, 0) goes in at (2, 0, 0).
      const btTransform toCom = b.frame.principal.inverse();
      for (const ShapeRec& s : b.shapes) b.compound->addChildShape(toCom * s.built.local, s.built.shape.get());
      root = b.compound.get();
    }
    b.rb->setCollisionShape(root);
    ++pairs.shapesEpoch;
  }

  // After the shape list changed: same body pose, new centre of mass.
  void RebuildShapes(BodyRec& b) {
    // Bullet holds com = pose * principal. The pose is recovered with the old frame, BuildRoot
    // replaces the frame, and the same pose is multiplied by the new one. The body stays out of
    // the world meanwhile.
    btRigidBody* rb = b.rb.get();
    RemoveFromWorld(rb);
    // Must be read before BuildRoot overwrites the frame.
    const btTransform oldPrincipalInv = b.frame.principal.inverse();
    const btTransform pose = rb->getWorldTransform() * oldPrincipalInv;
    const btTransform interp = rb->getInterpolationWorldTransform() * oldPrincipalInv;
    // Needed for the velocity correction v + w x (new - old). With w = (0, 0, 2) and the centre
    // shifted by (1, 0, 0), the linear velocity gains (0, 2, 0), so the body's points keep the
    // motion they had.
    const btVector3 oldCom = rb->getWorldTransform().getOrigin();
    auto keepCompound = std::move(b.compound);  // Bullet may still point at it until re-added
    BuildRoot(b);
    const btTransform com = pose * b.frame.principal;
    rb->setWorldTransform(com);
    // The frame has changed, so SetKinematicTarget may not reuse the basis already in Bullet.
    b.basisSent = false;
    rb->setInterpolationWorldTransform(interp * b.frame.principal);
    // The new centre moves with the old one's velocity field.
    rb->setLinearVelocity(rb->getLinearVelocity() + rb->getAngularVelocity().cross(com.getOrigin() - oldCom));
    // These three build on each other: inertia needs the new frame and transform, the sweep radius
    // needs the new shape, and adding the body reads the finished flags.
    ApplyKindFlags(b);
    ApplyCcd(b);
    AddToWorld(b);
    keepCompound.reset();
  }

};

// ---------------------------------------------------------------------------------------------

World::World(const glm::vec3& gravity) : impl_(std::make_unique<Impl>()) {
  CheckFinite(gravity, "gravity", "World");
  impl_->gravity = gravity;
  impl_->world.setGravity(ToBt(gravity));
}

// Defined here because destroying the unique_ptr needs the complete Impl.
World::~World() = default;

// The returned list is reused: the next Step clears it, so callers must copy what they want to
// keep.
const std::vector<ContactEvent>& World::Step(float dt) {
  if (!(std::isfinite(dt) && dt > 0.f)) Fail("Step", "dt must be positive and finite, got " + std::to_string(dt));
  Impl& m = *impl_;
  m.pairs.events.clear();
  // Events queued between steps open the new list. The swap also leaves pending empty, as events
  // was cleared just before.
  m.pairs.events.swap(m.pairs.pending);
  // With 0 substeps Bullet advances once by exactly dt, without splitting or interpolating.
  // Choosing a steady dt is up to the caller.
  m.world.stepSimulation(dt, 0);
  m.pairs.CollectContacts();
  return m.pairs.events;
}

const std::vector<Contact>& World::Contacts() const {
  // Contacts are produced on request, which is why even this const method calls into the pairs.
  impl_->pairs.MakeContacts();
  return impl_->pairs.contacts;
}

// Sleeping bodies receive the new value but are not woken, so they react only once something
// activates them.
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
  // An unchanged setting returns early, since reinserting bodies drops their manifolds and wakes
  // the dynamic ones.
  if (impl_->layers.Collide(a, b) == collide) return;
  impl_->layers.Set(a, b, collide);
  for (BodyRec& r : impl_->bodies)
    if (r.alive && (r.layer == a || r.layer == b)) impl_->Reinsert(r);
}

bool World::LayersCollide(int a, int b) const { return impl_->layers.Collide(a, b); }

void World::SetLayerMatrix(const LayerMatrix& matrix) {
  // The old masks are kept for comparison: if only those of layers 2 and 5 differ, bodies on other
  // layers stay in the world untouched.
  const LayerMatrix old = impl_->layers;
  impl_->layers = matrix;
  for (BodyRec& r : impl_->bodies)
    if (r.alive && old.Mask(r.layer) != matrix.Mask(r.layer)) impl_->Reinsert(r);
}

const LayerMatrix& World::Layers() const { return impl_->layers; }

// All checks and shape builds come before a slot is taken, so rejected input leaves the slots and
// the free list as they were.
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
    // Ids follow the order of the description, starting at 0 for each body.
    shapes.push_back({ShapeId(i), desc.shapes[i].userId, m.cache.Build(desc.shapes[i], at)});
  }

  uint32_t slot;
  if (!m.freeSlots.empty()) {
    // The slot's generation was already raised by DestroyBody, so handles to its former body do
    // not match the new one.
    slot = m.freeSlots.back();
    m.freeSlots.pop_back();
  } else {
    slot = uint32_t(m.bodies.size());
    m.bodies.emplace_back();
  }
  // Taken after emplace_back, which may move all the records.
  BodyRec& b = m.bodies[slot];
  b.alive = true;
  b.shapes = std::move(shapes);
  // Counts upwards and is not lowered by RemoveShape, so an id is not given out twice within a
  // body. Three initial shapes take 0, 1 and 2, and the next one added gets 3.
  b.nextShape = ShapeId(b.shapes.size());
  b.kind = desc.kind;
  b.layer = desc.layer;
  b.gravity = desc.gravity;
  b.trigger = desc.trigger;
  b.ccd = desc.ccd;
  b.mass = desc.mass;
  b.userId = desc.userId;
  b.basisSent = false;  // a reused slot

  // Starts with mass 0, the empty shape and no motion state. BuildRoot and ApplyKindFlags supply
  // the real shape and mass, and transforms are read from and written to the body directly.
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &m.empty);
  info.m_friction = desc.friction;
  info.m_restitution = desc.restitution;
  info.m_linearDamping = desc.linearDamping;
  info.m_angularDamping = desc.angularDamping;
  info.m_linearSleepingThreshold = desc.sleepLinear;
  info.m_angularSleepingThreshold = desc.sleepAngular;
  b.rb = std::make_unique<btRigidBody>(info);
  // Lets query callbacks get from a Bullet object back to its record. They skip objects with a
  // negative index, which is Bullet's default.
  b.rb->setUserIndex(int(slot));
  // The order is fixed: BuildRoot computes the frame ToCom uses, the transform must be set before
  // the inertia is derived, and the body enters the world last because flags and filters are read
  // on entry.
  m.BuildRoot(b);
  const btTransform com = b.ToCom(pose);
  b.rb->setWorldTransform(com);
  // Equal to the world transform, so the first step sees no motion from the origin to the start
  // pose.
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
  // Pairs are ended while the record and its shapes still exist.
  m.pairs.EndPairs([slot](const PairKey& k) { return k.slotA() == slot || k.slotB() == slot; });
  m.RemoveFromWorld(b.rb.get());
  // The Bullet body goes first, since it points at the compound, which in turn points at the
  // shapes.
  b.rb.reset();
  b.compound.reset();
  b.shapes.clear();
  b.alive = false;
  ++b.generation;
  ++m.pairs.shapesEpoch;
  m.freeSlots.push_back(slot);
  --m.live;
}

// Same test as Impl::Get, but it answers instead of throwing.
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
  // Build throws on a bad shape before the body is touched, and the id counter moves only
  // afterwards, so a failed call uses up no id.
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
  // Matches the body and shape on either side of the pair, leaving pairs of the body's other
  // shapes open.
  m.pairs.EndPairs([slot, shape](const PairKey& k) {
    return (k.slotA() == slot && k.shapeA() == shape) || (k.slotB() == slot && k.shapeB() == shape);
  });
  b.shapes.erase(b.shapes.begin() + std::ptrdiff_t(i));
  // Removing the last shape is allowed: the body stays in the world with the empty shape.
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
  // Uses the stored mass, which non-dynamic bodies keep too. A static body created with mass 5 can
  // turn dynamic directly, one created with 0 cannot.
  if (kind == BodyKind::Dynamic && b.mass <= 0.f) Fail("SetKind", "a dynamic body needs a positive mass (SetMass first)");
  btRigidBody* rb = b.rb.get();
  // Bullet sorts bodies into its list of non-static ones when they are added, so the kind flags
  // may change only while the body is out.
  m.RemoveFromWorld(rb);
  b.basisSent = false;  // a dynamic body is moved by Bullet
  b.kind = kind;
  m.ApplyKindFlags(b);
  // A static body must not keep a velocity, or contacts would treat its surface as moving. Between
  // kinematic and dynamic the velocity is carried over.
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
  // A sleeping body would otherwise stay where it is despite the new gravity.
  if (b.kind == BodyKind::Dynamic) b.rb->activate(true);
}

float World::Mass(BodyId id) const { return impl_->Get(id, "Mass").mass; }

void World::SetMass(BodyId id, float mass) {
  BodyRec& b = impl_->Get(id, "SetMass");
  if (!(std::isfinite(mass) && mass > 0.f)) Fail("SetMass", "mass must be positive and finite, got " + std::to_string(mass));
  b.mass = mass;
  // Other kinds run with mass 0 in Bullet, so for them the value is only stored until SetKind
  // makes them dynamic. Here inertia and gravity force are recomputed along with the mass.
  if (b.kind == BodyKind::Dynamic) impl_->ApplyKindFlags(b);
}

bool World::IsTrigger(BodyId id) const { return impl_->Get(id, "IsTrigger").trigger; }

void World::SetTrigger(BodyId id, bool trigger) {
  BodyRec& b = impl_->Get(id, "SetTrigger");
  b.trigger = trigger;
  // The body is not reinserted, since LayerFilter does not look at the trigger flag; the pairs are
  // told of the change instead.
  impl_->pairs.triggersChanged = true;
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
  // Bullet scales velocity by (1 - damping)^dt, so 0.5 halves it over one second and 1 stops the
  // body in a single step.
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
  // Undoes ToCom: with the centre offset by (0, 1, 0) and no rotation, a centre at (5, 3, 0) gives
  // a pose at (5, 2, 0). For a centred frame both transforms are the same.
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
    // The interpolation velocities are kept equal to the real ones, so no trace of the motion
    // before the jump remains.
    rb->setInterpolationLinearVelocity(rb->getLinearVelocity());
    rb->setInterpolationAngularVelocity(rb->getAngularVelocity());
    rb->updateInertiaTensor();
    rb->activate(true);
  }
  // Moves the broadphase box now, so that rays and overlaps made before the next Step find the
  // body at its new place.
  impl_->world.updateSingleAabb(rb);
}

// Leaves the interpolation transform alone on purpose: the next Step derives the body's velocity
// from the difference. A target 0.1 away with dt 0.02 gives a speed of 5, which contacts then pass
// on to other bodies.
void World::SetKinematicTarget(BodyId id, const Pose& pose) {
  BodyRec& b = impl_->Get(id, "SetKinematicTarget");
  if (b.kind != BodyKind::Kinematic) Fail("SetKinematicTarget", "the body is not kinematic (use Teleport)");
  detail::ValidatePose(pose, "physics::World::SetKinematicTarget");
  // A body that only moves (a flying ball) keeps the basis Bullet already has.
  if (b.basisSent && std::memcmp(&pose.rotation, &b.basisOf, sizeof b.basisOf) == 0) {
    // Valid because basisSent is set only for centred frames, where the centre of mass is the body
    // position.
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
  // Other kinds ignore the call, but only after the checks, so a stale handle or a NaN throws for
  // them as well.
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
  // Force and Acceleration act over the next step, the other two change velocity at once. For mass
  // 2, a vector of length 10 and dt 0.1, the speed gained is 0.5 for Force, 1 for Acceleration, 5
  // for Impulse and 10 for VelocityChange.
  switch (mode) {
    case ForceMode::Force: rb->applyCentralForce(v); break;
    case ForceMode::Acceleration: rb->applyCentralForce(v * b.mass); break;
    case ForceMode::Impulse: rb->applyCentralImpulse(v); break;
    // The linear factor keeps locked axes still, as Bullet does itself for impulses.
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
  // Bullet expects the lever arm from the centre of mass, in world axes.
  const btVector3 rel = ToBt(worldPoint) - rb->getCenterOfMassPosition();
  const btVector3 v = ToBt(f);
  switch (mode) {
    case ForceMode::Force: rb->applyForce(v, rel); break;
    case ForceMode::Acceleration: rb->applyForce(v * b.mass, rel); break;
    case ForceMode::Impulse: rb->applyImpulse(v, rel); break;
    // Multiplying by mass cancels Bullet's division, so the centre gains exactly v; the spin still
    // depends on the inertia.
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
      // Bullet stores the inverse, where 0 marks an axis that cannot turn. It stays 0 here instead
      // of dividing by zero.
      const btVector3 inertia(inv.x() != 0 ? 1 / inv.x() : 0, inv.y() != 0 ? 1 / inv.y() : 0, inv.z() != 0 ? 1 / inv.z() : 0);
      const btMatrix3x3& r = rb->getWorldTransform().getBasis();
      // Turns v into body axes, scales it per axis and turns it back. With inertia (1, 2, 4) and
      // no rotation, (0, 3, 0) needs a torque of (0, 6, 0).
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
  // Radius 0 is accepted and means no limit and no falloff.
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
    // Distance to the farther side of the box on each axis. For x from 1 to 3, y and z from -1 to
    // 1 and the centre at the origin this is (3, 1, 1), so the query radius becomes about 3.32 +
    // 0.1.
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
        // Penetration is negative, so adding the radius leaves the distance from the centre to the
        // surface: a face 1 away under a sphere of 3.42 reports -2.42, which gives 1.
        const btScalar surface = cp.getDistance() + radius;  // below 0: the centre is inside
        if (surface < best) {
          best = surface;
          // Takes the contact point on the body, not the one on the query sphere, whichever side
          // Bullet put the body on.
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
    // With no contact, or with the centre inside the body, the centre of mass stays as the point,
    // and the push has no lever arm.
    if (cb.best < std::numeric_limits<btScalar>::max() && cb.best > 0) point = cb.point;
  }

  const glm::vec3 p = ToGlm(point);
  const float dist = glm::length(p - centre);
  if (radius > 0.f && dist > radius) return;
  // Linear falloff: radius 10, distance 4 and strength 100 give 60.
  const float falloff = radius > 0.f ? 1.f - dist / radius : 1.f;
  // The modifier lowers the apparent centre for the direction only, not for the falloff. A point
  // at (3, 0, 0) from the centre with modifier 4 is pushed along (0.6, 0.8, 0).
  glm::vec3 dir = p - (centre - glm::vec3(0.f, upwardsModifier, 0.f));
  const float len = glm::length(dir);
  // When the point and the lowered centre coincide there is no direction to normalise, so the push
  // goes straight up.
  dir = len > 1e-6f ? dir / len : glm::vec3(0.f, 1.f, 0.f);
  AddForceAtPosition(id, dir * (strength * falloff), p, mode);
}

void World::WakeUp(BodyId id) {
  BodyRec& b = impl_->Get(id, "WakeUp");
  if (b.kind == BodyKind::Dynamic) b.rb->activate(true);
}

bool World::IsSleeping(BodyId id) const {
  // True for static bodies as well, since AddToWorld puts them into this state.
  return impl_->Get(id, "IsSleeping").rb->getActivationState() == ISLAND_SLEEPING;
}

std::vector<OverlapHit> World::OverlapSphere(const glm::vec3& centre, float radius, uint32_t layerMask,
                                             bool includeTriggers) const {
  const char* where = "OverlapSphere";
  CheckFinite(centre, "centre", where);
  if (!(std::isfinite(radius) && radius > 0.f)) Fail(where, "radius must be positive and finite, got " + std::to_string(radius));
  Impl& m = *impl_;
  btSphereShape sphere(radius);
  // Lives on the stack and is not added to the world, so it leaves no pairs or contacts behind.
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
      // Bullet may also report points that are close but still apart; a positive distance means no
      // overlap.
      if (cp.getDistance() > 0) return 0;
      const bool queryFirst = w0->getCollisionObject() == query;
      const btCollisionObject* hit = queryFirst ? w1->getCollisionObject() : w0->getCollisionObject();
      const int slot = hit->getUserIndex();
      if (slot < 0) return 0;
      // The index on the body's side names the compound child, which the record translates into a
      // shape id.
      const ShapeId shape = impl->bodies[size_t(slot)].ShapeOfChild(queryFirst ? i1 : i0);
      const btScalar surface = cp.getDistance() + radius;
      const btVector3 point = queryFirst ? cp.m_positionWorldOnB : cp.m_positionWorldOnA;
      // Bullet can report several points for one shape. They are merged into one hit that keeps
      // the point nearest the centre.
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
  // Opened fully, because needsCollision above decides by layer mask alone and does not consult
  // these two fields.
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
    // The surface value is the signed distance from the centre: radius 2 with a contact distance
    // of -0.5 gives 1.5, so the centre is outside. If it is inside, the centre itself is the
    // closest point.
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
  // The direction need not have unit length: (0, 0, 5) with a maximum of 10 ends the ray 10 along
  // z, not 50.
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
      // For a compound Bullet passes the child's index as the triangle index; a plain convex shape
      // comes without shape info and gives -1. Bullet calls this only for hits closer than the
      // last, so the final value belongs to the reported hit.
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
  h.shape = b.ShapeOfChild(cb.child);
  h.bodyUserId = b.userId;
  for (const ShapeRec& s : b.shapes)
    if (s.id == h.shape) h.shapeUserId = s.userId;
  h.point = ToGlm(cb.m_hitPointWorld);
  h.normal = glm::normalize(ToGlm(cb.m_hitNormalWorld));
  // The fraction runs from 0 to 1 along the ray: 0.25 of a maximum of 20 is a distance of 5.
  h.distance = cb.m_closestHitFraction * maxDistance;
  return h;
}

}  // namespace gf::physics
