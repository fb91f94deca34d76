#pragma once
// The bare-Bullet build of the stress scene and the loop that times a build of it; shared by
// every benchmark that compares itself with plain Bullet.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <memory>
#include <type_traits>
#include <vector>

#include "StressScene.h"

namespace gf::bench {

constexpr int kSimSteps = 150;  // 3 simulated seconds per iteration

inline btVector3 Bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion Bt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }

// Plain Bullet, set up the way the engine notes say: explicit group/mask, kinematic bodies
// with mass 0 and no deactivation, one stepSimulation(dt, 0) per fixed step.
class BareStress {
 public:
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
    cylinderShape_.calculateLocalInertia(s.cylinderMass, inertia);
    for (const glm::vec3& p : s.CylinderPositions()) {
      btRigidBody* b = Add(s.cylinderMass, &cylinderShape_, p, false, inertia);
      b->setSleepingThresholds(0.1f, 0.1f);
    }
    ballPos_ = s.BallStarts();
    for (const glm::vec3& p : ballPos_) balls_.push_back(Add(0, &ballShape_, p, true));
  }
  ~BareStress() {
    for (auto& b : bodies_) world_.removeRigidBody(b.get());
  }

  void Step() {
    ++step_;
    platform_->setWorldTransform(btTransform(Bt(scene_.PlatformRotation(step_)), Bt(scene_.platformPosition)));
    for (size_t i = 0; i < balls_.size(); ++i) {
      const bool wrapped = scene_.AdvanceBall(ballPos_[i]);
      const btTransform t(btQuaternion::getIdentity(), Bt(ballPos_[i]));
      balls_[i]->setWorldTransform(t);
      if (wrapped) balls_[i]->setInterpolationWorldTransform(t);
    }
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
    if (kinematic) body->forceActivationState(DISABLE_DEACTIVATION);
    bodies_.push_back(std::move(body));
    return bodies_.back().get();
  }

  StressScene scene_;
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
  btBoxShape floorShape_;
  btCylinderShape platformShape_, cylinderShape_;
  btSphereShape ballShape_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  btRigidBody* platform_ = nullptr;
  std::vector<btRigidBody*> balls_;
  std::vector<glm::vec3> ballPos_;
  int step_ = 0;
};

template <class Sim>
void RunStress(benchmark::State& state) {
  StressScene scene;
  scene.cylinders = int(state.range(0));
  scene.balls = int(state.range(1));
  double msPerSimSecond = 0;
  size_t events = 0;
  for (auto _ : state) {
    Sim sim(scene);  // building is not timed
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSimSteps; ++i) {
      if constexpr (std::is_same_v<decltype(sim.Step()), void>)
        sim.Step();
      else
        events += sim.Step();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    msPerSimSecond += seconds * 1000.0 / (kSimSteps * double(scene.dt));
  }
  state.counters["ms_per_sim_s"] = benchmark::Counter(msPerSimSecond, benchmark::Counter::kAvgIterations);
  if (events) state.counters["events_per_sim_s"] = benchmark::Counter(double(events) / (kSimSteps * double(scene.dt)), benchmark::Counter::kAvgIterations);
}

inline void StressArgs(benchmark::internal::Benchmark* b) {
  for (int n : {10, 30, 100})
    for (int m : {0, 20, 100}) b->Args({n, m});
  b->ArgNames({"cylinders", "balls"})->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace gf::bench
