/*
 * Steps a floor, a turning platform, falling cylinders and flying balls directly in a Bullet
 * world. The constructor creates the bodies through Add, and each Step places the platform and
 * balls by hand before advancing the world once. Bodies of a kind share one collision shape, and
 * bodies_ owns every body while the other body pointers only refer to it.
 */
#pragma once
// The stress scene built from bare Bullet calls: the yardstick every other build of it is
// measured against.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "StressScene.h"

namespace gf::bench {

inline btVector3 Bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion Bt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }

// Plain Bullet, set up the way the engine notes say: explicit group/mask, kinematic bodies
// with mass 0 and no deactivation, one stepSimulation(dt, 0) per fixed step.
class BareStress {
 public:
  // Bullet's cylinder shape takes half extents, hence the halved heights beside full radii.
  explicit BareStress(const StressScene& s)
      : scene_(s),
        floorShape_(Bt(s.floorHalfExtents)),
        platformShape_(btVector3(s.platformRadius, 0.5f * s.platformHeight, s.platformRadius)),
        cylinderShape_(btVector3(s.cylinderRadius, 0.5f * s.cylinderHeight, s.cylinderRadius)),
        ballShape_(s.ballRadius) {
    world_.setGravity(btVector3(0, -9.81f, 0));
    Add(0, &floorShape_, s.floorPosition, false);
    platform_ = Add(0, &platformShape_, s.platformPosition, true);
    btVector3 inertia;
    // Computed once, since all cylinders share shape and mass. With zero inertia Bullet would not
    // let contacts turn them.
    cylinderShape_.calculateLocalInertia(s.cylinderMass, inertia);
    for (const glm::vec3& p : s.CylinderPositions()) {
      btRigidBody* b = Add(s.cylinderMass, &cylinderShape_, p, false, inertia);
      // Lower than Bullet's defaults of 0.8 and 1.0, so slow cylinders stay simulated for longer.
      b->setSleepingThresholds(0.1f, 0.1f);
      cylinders_.push_back(b);
    }
    ballPos_ = s.BallStarts();
    for (const glm::vec3& p : ballPos_) balls_.push_back(Add(0, &ballShape_, p, true));
  }
  ~BareStress() {
    // bodies_ is declared after world_ and so is destroyed first; without this the world's
    // destructor would reach freed bodies.
    for (auto& b : bodies_) world_.removeRigidBody(b.get());
  }

  // Where each cylinder is now, in creation order.
  std::vector<glm::vec3> CylinderPositions() const {
    std::vector<glm::vec3> out;
    for (const btRigidBody* b : cylinders_) {
      const btVector3& o = b->getWorldTransform().getOrigin();
      out.push_back({o.x(), o.y(), o.z()});
    }
    return out;
  }

  void Step() {
    ++step_;
    platform_->setWorldTransform(btTransform(Bt(scene_.PlatformRotation(step_)), Bt(scene_.platformPosition)));
    for (size_t i = 0; i < balls_.size(); ++i) {
      const bool wrapped = scene_.AdvanceBall(ballPos_[i]);
      const btTransform t(btQuaternion::getIdentity(), Bt(ballPos_[i]));
      balls_[i]->setWorldTransform(t);
      // Bullet derives a kinematic body's velocity from the change since its interpolation
      // transform. Moving both on a wrap gives zero velocity; otherwise a jump of 20 units in 1/60
      // s would count as 1200 units/s and fling whatever the ball touched.
      if (wrapped) balls_[i]->setInterpolationWorldTransform(t);
    }
    // Zero substeps makes Bullet advance by exactly dt, with no time carried over between calls.
    world_.stepSimulation(scene_.dt, 0);
  }

 private:
  btRigidBody* Add(float mass, btCollisionShape* shape, const glm::vec3& pos, bool kinematic,
                   const btVector3& inertia = btVector3(0, 0, 0)) {
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), Bt(pos));
    auto body = std::make_unique<btRigidBody>(info);
    if (kinematic) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    world_.addRigidBody(body.get(), 1, -1);
    // Adding a mass-0 body puts it to sleep, and Bullet computes no velocity for a sleeping
    // kinematic body.
    if (kinematic) body->forceActivationState(DISABLE_DEACTIVATION);
    bodies_.push_back(std::move(body));
    return bodies_.back().get();
  }

  StressScene scene_;
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  // Keeps pointers to the four members above, so they must be declared before it and outlive it.
  btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
  btBoxShape floorShape_;
  btCylinderShape platformShape_, cylinderShape_;
  btSphereShape ballShape_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  btRigidBody* platform_ = nullptr;
  std::vector<btRigidBody*> cylinders_, balls_;
  std::vector<glm::vec3> ballPos_;
  int step_ = 0;
};

}  // namespace gf::bench
