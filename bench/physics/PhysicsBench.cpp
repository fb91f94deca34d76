// Wall milliseconds per simulated second of the stress scene, built from bare Bullet calls
// and through the physics World, for cylinder counts x ball counts.
#include <benchmark/benchmark.h>

#include <vector>

#include "BareStress.h"
#include "StressRun.h"
#include "platform/physics/World.h"

namespace gf::bench {
namespace {

// The same scene through physics::World, events collected as the game would.
class WorldStress {
 public:
  explicit WorldStress(const StressScene& s) : scene_(s) {
    using namespace physics;
    auto body = [](BodyKind kind, ShapeDesc shape, const glm::vec3& pos) {
      BodyDesc d;
      d.kind = kind;
      d.shapes.push_back(std::move(shape));
      d.pose.position = pos;
      return d;
    };
    world_.CreateBody(body(BodyKind::Static, ShapeDesc::Box(s.floorHalfExtents), s.floorPosition));
    platform_ = world_.CreateBody(body(BodyKind::Kinematic, ShapeDesc::Cylinder(s.platformRadius, s.platformHeight), s.platformPosition));
    for (const glm::vec3& p : s.CylinderPositions()) {
      BodyDesc d = body(BodyKind::Dynamic, ShapeDesc::Cylinder(s.cylinderRadius, s.cylinderHeight), p);
      d.mass = s.cylinderMass;
      d.angularDamping = 0.f;  // as bare Bullet's default
      world_.CreateBody(d);
    }
    ballPos_ = s.BallStarts();
    for (const glm::vec3& p : ballPos_) balls_.push_back(world_.CreateBody(body(BodyKind::Kinematic, ShapeDesc::Sphere(s.ballRadius), p)));
  }

  size_t Step() {
    ++step_;
    world_.SetKinematicTarget(platform_, {scene_.platformPosition, scene_.PlatformRotation(step_)});
    for (size_t i = 0; i < balls_.size(); ++i) {
      const bool wrapped = scene_.AdvanceBall(ballPos_[i]);
      const physics::Pose p{ballPos_[i], glm::quat(1.f, 0.f, 0.f, 0.f)};
      if (wrapped)
        world_.Teleport(balls_[i], p);
      else
        world_.SetKinematicTarget(balls_[i], p);
    }
    return world_.Step(scene_.dt).size();
  }

 private:
  StressScene scene_;
  physics::World world_;
  physics::BodyId platform_;
  std::vector<physics::BodyId> balls_;
  std::vector<glm::vec3> ballPos_;
  int step_ = 0;
};

void BM_StressBareBullet(benchmark::State& state) { RunStress<BareStress>(state); }
void BM_StressWorld(benchmark::State& state) { RunStress<WorldStress>(state); }
BENCHMARK(BM_StressBareBullet)->Apply(StressArgs);
BENCHMARK(BM_StressWorld)->Apply(StressArgs);

}  // namespace
}  // namespace gf::bench
