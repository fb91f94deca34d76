#pragma once
// Internal to the physics folder: Bullet shapes built from descriptions, shared between
// bodies when their sizes match, and the mass properties of a set of shapes.
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/physics/PhysicsTypes.h"

namespace gf::physics::detail {

inline btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }
inline btTransform ToBt(const Pose& p) { return btTransform(ToBt(p.rotation), ToBt(p.position)); }
inline Pose ToPose(const btTransform& t) { return {ToGlm(t.getOrigin()), ToGlm(t.getRotation())}; }

// A shape ready to go into a body: `local` places it in the body frame (a hull's points are
// moved so that its own origin is its centroid, and `local` makes up for it).
struct BuiltShape {
  std::shared_ptr<btCollisionShape> shape;
  btTransform local;
  float volume = 0.f;
};

// Throws std::invalid_argument naming `where` on a bad size, point list or pose.
void ValidateShape(const ShapeDesc& d, const std::string& where);
// Throws on a zero or non-finite quaternion or position. A rotation of any length is kept as
// it is: Bullet's matrix from a quaternion divides by its length. Inline: it runs for every
// moved body every step.
[[noreturn]] void FailPose(const char* where, bool position);
inline const Pose& ValidatePose(const Pose& p, const char* where) {
  const glm::vec3& v = p.position;
  if (!(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))) FailPose(where, true);
  const float len2 = glm::dot(p.rotation, p.rotation);
  if (!(std::isfinite(len2) && len2 >= 1e-12f)) FailPose(where, false);
  return p;
}
inline const Pose& ValidatePose(const Pose& p, const std::string& where) { return ValidatePose(p, where.c_str()); }

class ShapeCache {
 public:
  // Boxes, spheres, capsules and cylinders of equal size share one Bullet shape.
  BuiltShape Build(const ShapeDesc& d, const std::string& where);
  size_t SharedCount();  // live shared shapes

 private:
  using Key = std::tuple<int, float, float, float>;
  std::map<Key, std::weak_ptr<btCollisionShape>> shared_;
};

// Mass properties of shapes of uniform density: `principal` maps the centre-of-mass frame
// into the body frame (body-to-COM offset), `inertiaPerMass` is the diagonal inertia of a
// body of mass 1 in that frame.
struct MassFrame {
  btTransform principal = btTransform::getIdentity();
  bool centred = true;  // principal is the identity: poses go to Bullet as they are
  btVector3 inertiaPerMass{1.f / 6.f, 1.f / 6.f, 1.f / 6.f};
};
MassFrame ComputeMassFrame(const std::vector<const BuiltShape*>& shapes);

}  // namespace gf::physics::detail
