// Two worlds built the same way step to bitwise equal states.
#include <cstring>

#include "PhysicsTestUtil.h"

namespace gf::physics::test {
namespace {

// A turning platform with glass cylinders and a row of balls flying through them.
struct Scene {
  World w;
  BodyId platform;
  std::vector<BodyId> cylinders, balls;
  std::vector<ContactEvent> events;
  // Angle and step carry over between Run calls, so a split run follows the same path as one long
  // run.
  float angle = 0.f;
  int step = 0;

  Scene() {
    w.CreateBody(Floor());
    platform = w.CreateBody(Body(BodyKind::Kinematic, ShapeDesc::Cylinder(3.f, 0.4f), {0.f, 1.f, 8.f}));
    // A 4 by 4 grid with centres 0.6 apart: i = 5 stands at x -0.3, z 7.7.
    for (int i = 0; i < 16; ++i)
      cylinders.push_back(w.CreateBody(Body(BodyKind::Dynamic, ShapeDesc::Cylinder(0.25f, 1.f, uint64_t(i)),
                                            {-0.9f + 0.6f * float(i % 4), 1.71f, 7.1f + 0.6f * float(i / 4)})));
    for (int i = 0; i < 5; ++i)
      balls.push_back(w.CreateBody(Body(BodyKind::Kinematic, ShapeDesc::Sphere(0.2f), {-0.6f + 0.3f * float(i), 1.5f, 0.f})));
  }
  void Run(int steps) {
    for (int s = 0; s < steps; ++s, ++step) {
      angle += glm::radians(56.f) * kDt;
      w.SetKinematicTarget(platform, {{0.f, 1.f, 8.f}, glm::angleAxis(angle, glm::vec3(0, 1, 0))});
      // Computed from the step count, not summed up: at 0.02 s per step a ball advances 0.5, so
      // the 18th step aims at z 7.0, just before the first row at 7.1.
      for (size_t i = 0; i < balls.size(); ++i)
        w.SetKinematicTarget(balls[i], At({-0.6f + 0.3f * float(i), 1.5f, 25.f * kDt * float(step + 1) - 2.f}));
      for (const ContactEvent& e : w.Step(kDt)) events.push_back(e);
    }
  }
};

template <class T>
bool SameBits(const T& a, const T& b) {
  // Stricter than ==, since 0 and -0 differ here. T must have no padding, whose bytes could differ
  // between equal values.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST(PhysicsDeterminism, IdenticalWorldsStayBitwiseEqual) {
  Scene a, b;
  a.Run(150);
  b.Run(150);
  int moved = 0;
  for (size_t i = 0; i < a.cylinders.size(); ++i) {
    const Pose pa = a.w.GetPose(a.cylinders[i]);
    const Pose pb = b.w.GetPose(b.cylinders[i]);
    EXPECT_TRUE(SameBits(pa.position, pb.position)) << "cylinder " << i;
    EXPECT_TRUE(SameBits(pa.rotation, pb.rotation)) << "cylinder " << i;
    const glm::vec3 va = a.w.Velocity(a.cylinders[i]), vb = b.w.Velocity(b.cylinders[i]);
    EXPECT_TRUE(SameBits(va, vb)) << "cylinder " << i;
    // The length of a single float is its absolute value, so this counts a shift in z either way.
    if (glm::length(pa.position.z - 7.1f - 0.6f * float(i / 4)) > 0.5f) ++moved;
  }
  // Without movement and events, the equality checks would prove little.
  EXPECT_GT(moved, 0) << "the balls should have knocked some cylinders about";
  // Must stop the test on a mismatch, because the loop below indexes both lists by a's size.
  ASSERT_EQ(a.events.size(), b.events.size());
  ASSERT_GT(a.events.size(), 20u);
  for (size_t i = 0; i < a.events.size(); ++i) {
    const ContactEvent &x = a.events[i], &y = b.events[i];
    EXPECT_TRUE(x.type == y.type && x.bodyA == y.bodyA && x.bodyB == y.bodyB && x.shapeA == y.shapeA &&
                x.shapeB == y.shapeB && x.points.size() == y.points.size())
        << "event " << i;
    // A differing point count above doesn't end the test, so the shorter list sets the bound.
    for (size_t k = 0; k < std::min(x.points.size(), y.points.size()); ++k)
      EXPECT_TRUE(SameBits(x.points[k].point, y.points[k].point)) << "event " << i;
  }
}

}  // namespace
}  // namespace gf::physics::test
