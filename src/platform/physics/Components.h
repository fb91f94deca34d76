#pragma once
// Scene components of the physics layer: rigid bodies, colliders and the queries the game
// uses. They sit on top of the Bullet world of this folder; one world per scene.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Scene.h"

namespace gf {

using ForceMode = physics::ForceMode;

class Collider;
class PhysicsSystem;

// A body simulated by the physics world. Kinematic bodies follow their node; dynamic bodies own
// their node's world pose. Colliders on this node and below (down to the next body) are its
// shapes.
class Rigidbody : public Behaviour {
 public:
  // Designer values (read at Awake; use the setters at run time).
  float mass = 1.f;
  bool isKinematic = false;
  bool useGravity = true;
  float drag = 0.f;
  float angularDrag = 0.05f;
  float friction = 0.5f;
  float restitution = 0.f;
  bool continuousDetection = false;  // CCD for small fast bodies
  // Position and rotation set outright each fixed step from the node, never deflected,
  // still reporting contacts (the flying ball).
  bool driven = false;

  void SetKinematic(bool on);
  void SetUseGravity(bool on);
  void SetMass(float m);
  glm::vec3 velocity() const;
  void SetVelocity(const glm::vec3& v);
  glm::vec3 angularVelocity() const;
  void SetAngularVelocity(const glm::vec3& w);
  void AddForce(const glm::vec3& f, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const glm::vec3& f, const glm::vec3& worldPoint, ForceMode mode = ForceMode::Force);
  void AddTorque(const glm::vec3& t, ForceMode mode = ForceMode::Force);
  void AddExplosionForce(float force, const glm::vec3& centre, float radius, float upwardsModifier = 0.f,
                         ForceMode mode = ForceMode::Force);
  void WakeUp();
  bool IsSleeping() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnTransformParentChanged() override;
  static void Describe();

  // Engine internals: the body in the scene's physics world, kept by the physics system.
 private:
  friend class PhysicsSystem;
  physics::BodyId body;
  bool built = false;
  physics::BodyKind builtKind = physics::BodyKind::Dynamic;  // as the world has it
  int builtLayer = 0;
  unsigned long syncedVersion = 0;
  physics::Pose sentPose;  // the last kinematic target, while sentValid
  bool sentValid = false;
  PhysicsSystem* system = nullptr;
};

class Collider : public Behaviour {
 public:
  bool isTrigger = false;
  glm::vec3 center{0.f};
  glm::vec3 rotation{0.f};  // Euler degrees of the shape inside its node

  Rigidbody* attachedRigidbody() const;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnTransformParentChanged() override;

  // Call after changing the shape's size at run time.
  void Rebuild();
  // The shape as the physics world takes it, in the collider's own node frame, sizes scaled.
  virtual physics::ShapeDesc Shape(glm::vec3 scale) const = 0;

  // Engine internals, kept by the physics system.
 private:
  friend class PhysicsSystem;
  uint64_t serial = 0;             // the shape's user id in the world: its slot in the system
  physics::BodyId body;            // the body it is a shape of
  physics::ShapeId shape = 0;
  bool ownsBody = false;           // a body of its own (no rigid body above, or a trigger)
  // An own body is static while its node keeps still, kinematic for good once the node moves
  // or changes layer (and for its first step when made while some body sleeps).
  bool moves = false;
  bool settled = false;  // static now
  bool stepped = false;  // through a step since it was made
  bool built = false;
  // Scaled to (nearly) nothing on some axis, as an animation may do: out of the world, with
  // no shape, until its scale grows again.
  bool collapsed = false;
  Ref<Rigidbody> attached;
  glm::vec3 builtScale{1.f};
  unsigned long syncedVersion = 0;  // own body's pose taken from the node at this version
  unsigned long scaleVersion = 0;   // size checked against the node at this scale version
  physics::Pose sentPose;           // own body's pose in the world
  int builtLayer = 0;
  PhysicsSystem* system = nullptr;
};

class BoxCollider : public Collider {
 public:
  glm::vec3 size{1.f};
  physics::ShapeDesc Shape(glm::vec3 scale) const override;
  static void Describe();
};
class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  physics::ShapeDesc Shape(glm::vec3 scale) const override;
  static void Describe();
};
class CapsuleCollider : public Collider {  // along the node's Y axis
 public:
  float radius = 0.5f;
  float height = 2.f;  // total, including the caps
  physics::ShapeDesc Shape(glm::vec3 scale) const override;
  static void Describe();
};
class CylinderCollider : public Collider {  // along the node's Y axis
 public:
  float radius = 0.5f;
  float height = 1.f;
  physics::ShapeDesc Shape(glm::vec3 scale) const override;
  static void Describe();
};
class ConvexCollider : public Collider {
 public:
  std::vector<glm::vec3> points;
  physics::ShapeDesc Shape(glm::vec3 scale) const override;
  static void Describe();
};

struct RaycastHit {
  Collider* collider = nullptr;
  glm::vec3 point{0.f};
  glm::vec3 normal{0.f};
  float distance = 0.f;
};

// Scene-wide physics settings and queries.
class Physics {
 public:
  static glm::vec3 gravity();
  static void SetGravity(const glm::vec3& g);
  static void SetLayerCollision(int a, int b, bool collide);
  static bool LayersCollide(int a, int b);
  static void ResetLayerMatrix();  // every layer meets every layer
  // Every collider within the sphere (each once), on layers of the mask.
  static std::vector<Collider*> OverlapSphere(const glm::vec3& centre, float radius, uint32_t layerMask = 0xffffffffu);
  static bool Raycast(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, RaycastHit& hit,
                      uint32_t layerMask = 0xffffffffu, bool hitTriggers = false);
};

void RegisterPhysicsTypes();

}  // namespace gf
