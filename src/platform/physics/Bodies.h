#pragma once
// The world's record of a body and its shapes (shared by World.cpp and the contact pairs).
#include <btBulletDynamicsCommon.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Shapes.h"

namespace gf::physics {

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

  // The shape a compound's child index stands for (the only shape without a compound).
  ShapeId ShapeOfChild(int child) const {
    if (shapes.empty()) return 0;
    if (!compound || child < 0 || size_t(child) >= shapes.size()) return shapes[0].id;
    return shapes[size_t(child)].id;
  }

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

}  // namespace gf::physics
