#pragma once
// One Bullet world per scene. Knows nothing of the scene graph: the glue creates a body per
// rigid body (or per static collider group), drives kinematic bodies before Step, reads dynamic
// poses after it and delivers the events Step returns.
//
// Errors: a stale BodyId, an unknown ShapeId, a layer outside 0-31, a non-finite or
// non-positive size or a bad call for the body's kind throw std::invalid_argument naming the
// call and the value. Forces and velocity changes on a static or kinematic body are ignored.
#include <memory>
#include <optional>
#include <vector>

#include "platform/physics/LayerMatrix.h"
#include "platform/physics/PhysicsTypes.h"

namespace gf::physics {

class World {
 public:
  explicit World(const glm::vec3& gravity = {0.f, -9.81f, 0.f});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // One stepSimulation(dt, 0): no substeps, no interpolation. Returns the events of this step,
  // led by the End/Exit events of bodies and shapes removed since the last step. Valid until
  // the next Step; bodies named in it may be destroyed by the time an event is read (IsValid).
  const std::vector<ContactEvent>& Step(float dt);
  // Every pair of shapes touching after the last step (points at distance <= 0).
  const std::vector<Contact>& Contacts() const;

  void SetGravity(const glm::vec3& g);
  glm::vec3 Gravity() const;

  // Layers. A change takes effect at the next step: the bodies on the layers involved are
  // taken out and put back with their new masks.
  void SetLayerCollision(int a, int b, bool collide);
  bool LayersCollide(int a, int b) const;
  void SetLayerMatrix(const LayerMatrix& m);
  const LayerMatrix& Layers() const;

  // Bodies.
  BodyId CreateBody(const BodyDesc& desc);
  // Pairs it was part of are ended: their End/Exit events lead the next Step's events.
  void DestroyBody(BodyId body);
  bool IsValid(BodyId body) const;
  size_t BodyCount() const;
  uint64_t UserId(BodyId body) const;

  ShapeId AddShape(BodyId body, const ShapeDesc& shape);
  // Its pairs end like those of a destroyed body. The last shape may go too.
  void RemoveShape(BodyId body, ShapeId shape);
  std::vector<ShapeId> Shapes(BodyId body) const;
  uint64_t ShapeUserId(BodyId body, ShapeId shape) const;

  BodyKind Kind(BodyId body) const;
  // Kinematic -> dynamic keeps the velocity Bullet derived from the kinematic motion.
  void SetKind(BodyId body, BodyKind kind);
  int Layer(BodyId body) const;
  void SetLayer(BodyId body, int layer);
  bool GravityEnabled(BodyId body) const;
  void SetGravityEnabled(BodyId body, bool on);
  float Mass(BodyId body) const;
  void SetMass(BodyId body, float mass);
  bool IsTrigger(BodyId body) const;
  void SetTrigger(BodyId body, bool trigger);
  void SetMaterial(BodyId body, float friction, float restitution);
  void SetDamping(BodyId body, float linear, float angular);
  void SetCcd(BodyId body, bool on);

  // Pose of the body's frame (the node it stands for).
  Pose GetPose(BodyId body) const;
  glm::vec3 CenterOfMass(BodyId body) const;  // world space
  // Moves the body outright: no velocity is derived from the jump. keepVelocity = false also
  // zeroes the velocities of a dynamic body.
  void Teleport(BodyId body, const Pose& pose, bool keepVelocity = false);
  // Kinematic bodies only: the pose for the coming step; Bullet derives the velocity from it.
  void SetKinematicTarget(BodyId body, const Pose& pose);

  // Velocities of the centre of mass (a kinematic body reports its derived velocity).
  glm::vec3 Velocity(BodyId body) const;
  void SetVelocity(BodyId body, const glm::vec3& v);
  glm::vec3 AngularVelocity(BodyId body) const;  // rad/s
  void SetAngularVelocity(BodyId body, const glm::vec3& w);

  void AddForce(BodyId body, const glm::vec3& f, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(BodyId body, const glm::vec3& f, const glm::vec3& worldPoint,
                          ForceMode mode = ForceMode::Force);
  // Force: dw = I^-1*t*dt; Acceleration: dw = t*dt; Impulse: dw = I^-1*t; VelocityChange: dw = t.
  void AddTorque(BodyId body, const glm::vec3& t, ForceMode mode = ForceMode::Force);
  // Pushes from the body's surface point nearest the centre (its centre of mass when the centre
  // is inside), along the direction from the centre lowered by upwardsModifier to that point;
  // the strength falls linearly to 0 at the radius (radius 0: full strength at any distance).
  // Acting at that point, it also turns the body.
  void AddExplosionForce(BodyId body, float strength, const glm::vec3& centre, float radius,
                         float upwardsModifier = 0.f, ForceMode mode = ForceMode::Force);
  void WakeUp(BodyId body);
  bool IsSleeping(BodyId body) const;

  // Queries. Every shape within the sphere, each once, in the broadphase's order.
  std::vector<OverlapHit> OverlapSphere(const glm::vec3& centre, float radius, uint32_t layerMask = kAllLayers,
                                        bool includeTriggers = true) const;
  // Closest hit along the ray; shapes that contain the origin are not hit.
  std::optional<RayHit> Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                uint32_t layerMask = kAllLayers, bool hitTriggers = false) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace gf::physics
