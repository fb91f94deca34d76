// Forces, torques and explosions: the velocity change each mode promises.
#include "PhysicsTestUtil.h"

namespace gf::physics::test {
namespace {

// A free sphere (no gravity, no damping): radius 0.5, mass 2, so I = 2/5 m r^2 = 0.2.
struct FreeBody {
  World w{{0.f, 0.f, 0.f}};
  BodyId b;
  explicit FreeBody(ShapeDesc shape = ShapeDesc::Sphere(0.5f), glm::vec3 pos = {0.f, 0.f, 0.f}) {
    BodyDesc d = Body(BodyKind::Dynamic, std::move(shape), pos);
    d.mass = 2.f;
    d.angularDamping = 0.f;
    b = w.CreateBody(d);
  }
};

struct ModeCase {
  ForceMode mode;
  float atOnce;     // dv (or dw) before any step
  float afterStep;  // dv (or dw) after one step
};

class PhysicsForceModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(PhysicsForceModes, AddForceGivesThePromisedVelocityChange) {
  const ModeCase& c = GetParam();
  FreeBody f;
  f.w.SetVelocity(f.b, {0.f, 0.f, 1.f});
  f.w.AddForce(f.b, {4.f, 0.f, 0.f}, c.mode);
  EXPECT_NEAR(f.w.Velocity(f.b).x, c.atOnce, 1e-5f);
  f.w.Step(kDt);
  EXPECT_NEAR(f.w.Velocity(f.b).x, c.afterStep, 1e-5f);
  f.w.Step(kDt);  // a continuous force lasts exactly one step
  EXPECT_NEAR(f.w.Velocity(f.b).x, c.afterStep, 1e-5f);
  EXPECT_NEAR(f.w.Velocity(f.b).z, 1.f, 1e-6f);
}

TEST_P(PhysicsForceModes, AddTorqueGivesThePromisedSpin) {
  const ModeCase& c = GetParam();
  FreeBody f;
  // The same table scaled for I = 0.2 against m = 2: Force and Impulse spin 10x as much.
  const float scale = (c.mode == ForceMode::Force || c.mode == ForceMode::Impulse) ? 2.f / 0.2f : 1.f;
  f.w.AddTorque(f.b, {0.f, 4.f, 0.f}, c.mode);
  EXPECT_NEAR(f.w.AngularVelocity(f.b).y, c.atOnce * scale, 1e-4f);
  f.w.Step(kDt);
  EXPECT_NEAR(f.w.AngularVelocity(f.b).y, c.afterStep * scale, 1e-4f);
  f.w.Step(kDt);
  EXPECT_NEAR(f.w.AngularVelocity(f.b).y, c.afterStep * scale, 1e-4f);
}

// Force 4 on mass 2 over 0.02 s: 0.04; acceleration 4: 0.08; impulse 4: 2; velocity change 4: 4.
INSTANTIATE_TEST_SUITE_P(Modes, PhysicsForceModes,
                         ::testing::Values(ModeCase{ForceMode::Force, 0.f, 0.04f},
                                           ModeCase{ForceMode::Acceleration, 0.f, 0.08f},
                                           ModeCase{ForceMode::Impulse, 2.f, 2.f},
                                           ModeCase{ForceMode::VelocityChange, 4.f, 4.f}));

TEST(PhysicsForces, ForceAtAPointAlsoTurns) {
  FreeBody f;
  // Impulse (0,0,1) one unit right of the centre: dv = J/m, dw = I^-1 (r x J) = (0,-1,0)/0.2.
  f.w.AddForceAtPosition(f.b, {0.f, 0.f, 1.f}, {1.f, 0.f, 0.f}, ForceMode::Impulse);
  EXPECT_NEAR(f.w.Velocity(f.b).z, 0.5f, 1e-5f);
  EXPECT_NEAR(f.w.AngularVelocity(f.b).y, -5.f, 1e-4f);
  // A velocity change at a point moves the centre by exactly that much.
  FreeBody g;
  g.w.AddForceAtPosition(g.b, {0.f, 0.f, 3.f}, {1.f, 0.f, 0.f}, ForceMode::VelocityChange);
  EXPECT_NEAR(g.w.Velocity(g.b).z, 3.f, 1e-5f);
}

TEST(PhysicsForces, SleepingBodyWakesForAForceAndStaticOnesIgnoreIt) {
  World w;
  w.CreateBody(Floor());
  const BodyId b = w.CreateBody(Body(BodyKind::Dynamic, ShapeDesc::Box({0.5f, 0.5f, 0.5f}), {0.f, 0.5f, 0.f}));
  StepN(w, 200);
  ASSERT_TRUE(w.IsSleeping(b));
  w.AddForce(b, {0.f, 10.f, 0.f}, ForceMode::Impulse);
  EXPECT_FALSE(w.IsSleeping(b));
  EXPECT_NEAR(w.Velocity(b).y, 10.f, 1e-4f);

  const BodyId s = w.CreateBody(Body(BodyKind::Static, ShapeDesc::Sphere(1.f), {5.f, 1.f, 0.f}));
  w.AddForce(s, {0.f, 10.f, 0.f}, ForceMode::VelocityChange);
  w.AddExplosionForce(s, 100.f, {5.f, 0.f, 0.f}, 5.f);
  EXPECT_EQ(w.Velocity(s), glm::vec3(0.f));
}

// A unit box (mass 2) at distance d along +x from an explosion at the origin: the nearest
// surface point is d - 0.5 away; strength 10 as an impulse, radius 4.
struct ExplosionCase {
  float d;
  float radius;
  float expectedDv;
};

class PhysicsExplosionFalloff : public ::testing::TestWithParam<ExplosionCase> {};

TEST_P(PhysicsExplosionFalloff, StrengthFallsLinearlyFromTheNearestSurfacePoint) {
  const ExplosionCase& c = GetParam();
  FreeBody f(ShapeDesc::Box({0.5f, 0.5f, 0.5f}), {c.d, 0.f, 0.f});
  f.w.AddExplosionForce(f.b, 10.f, {0.f, 0.f, 0.f}, c.radius, 0.f, ForceMode::Impulse);
  const glm::vec3 v = f.w.Velocity(f.b);
  EXPECT_NEAR(v.x, c.expectedDv, 1e-3f);
  EXPECT_NEAR(v.y, 0.f, 1e-5f);
  EXPECT_NEAR(v.z, 0.f, 1e-5f);
  EXPECT_NEAR(glm::length(f.w.AngularVelocity(f.b)), 0.f, 1e-3f) << "pushed through its centre";
}

INSTANTIATE_TEST_SUITE_P(Falloff, PhysicsExplosionFalloff,
                         ::testing::Values(ExplosionCase{1.5f, 4.f, 10.f * 0.75f / 2.f},  // 1 m away
                                           ExplosionCase{3.5f, 4.f, 10.f * 0.25f / 2.f},  // 3 m away
                                           ExplosionCase{4.6f, 4.f, 0.f},                 // beyond the radius
                                           ExplosionCase{0.2f, 4.f, 10.f * 0.95f / 2.f},  // centre inside: at the COM
                                           ExplosionCase{20.f, 0.f, 10.f / 2.f}));        // radius 0: full strength

TEST(PhysicsExplosion, UpwardModifierLiftsTheDirectionButNotTheFalloff) {
  FreeBody f(ShapeDesc::Box({0.5f, 0.5f, 0.5f}), {2.f, 0.f, 0.f});
  f.w.AddExplosionForce(f.b, 10.f, {0.f, 0.f, 0.f}, 4.f, 1.f, ForceMode::Impulse);
  // From (0,-1,0) to the nearest point (1.5,0,0); strength from the true distance 1.5.
  const glm::vec3 expected = glm::normalize(glm::vec3(1.5f, 1.f, 0.f)) * (10.f * (1.f - 1.5f / 4.f) / 2.f);
  EXPECT_NEAR(glm::length(f.w.Velocity(f.b) - expected), 0.f, 1e-3f);
}

TEST(PhysicsExplosion, ActingOffCentreItTurnsTheBody) {
  // Box spanning x 1.5..2.5, y -0.2..0.8: the nearest point to the origin is (1.5,0,0) on its
  // face, 0.3 below the centre, so the push along +x turns it about +z.
  FreeBody f(ShapeDesc::Box({0.5f, 0.5f, 0.5f}), {2.f, 0.3f, 0.f});
  f.w.AddExplosionForce(f.b, 10.f, {0.f, 0.f, 0.f}, 4.f, 0.f, ForceMode::Impulse);
  const glm::vec3 j(10.f * (1.f - 1.5f / 4.f), 0.f, 0.f);
  const glm::vec3 r = glm::vec3(1.5f, 0.f, 0.f) - glm::vec3(2.f, 0.3f, 0.f);
  const float inertia = 2.f / 12.f * (1.f + 1.f);
  EXPECT_NEAR(glm::length(f.w.Velocity(f.b) - j / 2.f), 0.f, 1e-3f);
  const glm::vec3 expected = glm::cross(r, j) / inertia;
  EXPECT_NEAR(glm::length(f.w.AngularVelocity(f.b) - expected), 0.f, 1e-3f);
  EXPECT_GT(expected.z, 5.f);
}

TEST(PhysicsExplosion, ContinuousForceActsOverOneStep) {
  FreeBody f(ShapeDesc::Sphere(0.5f), {0.f, 0.f, 3.f});
  // Sphere surface 2.5 from the centre; radius 5: half strength, 5000 N for 0.02 s on 2 kg.
  f.w.AddExplosionForce(f.b, 10000.f, {0.f, 0.f, 0.f}, 5.f);
  EXPECT_NEAR(f.w.Velocity(f.b).z, 0.f, 1e-6f);
  f.w.Step(kDt);
  EXPECT_NEAR(f.w.Velocity(f.b).z, 5000.f * kDt / 2.f, 0.05f);
}

}  // namespace
}  // namespace gf::physics::test
