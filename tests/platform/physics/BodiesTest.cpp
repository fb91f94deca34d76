// Bodies: falling and resting, shapes and their sizes, kind switches, teleports, run-time shape
// changes and the errors of bad input.
#include <stdexcept>
#include <string>

#include "PhysicsTestUtil.h"

namespace gf::physics::test {
namespace {

TEST(PhysicsBodies, DroppedSphereLandsOnStaticBoxAndStaysInContactWhileAsleep) {
  World w;
  const BodyId floor = w.CreateBody(Floor(1));
  // The centre starts at 2.5 and rests one radius above the floor, at 0.5, which makes the 2 m
  // fall.
  const BodyId ball = w.CreateBody(Body(BodyKind::Dynamic, ShapeDesc::Sphere(0.5f, 20), {0.f, 2.5f, 0.f}, 2));

  // Free fall of 2 m takes sqrt(2 * 2 / 9.81) = 0.64 s: about 32 steps.
  auto ev = StepN(w, 150);
  // Exactly one Begin and no End: a bounce that broke contact would add a pair and fail here.
  ASSERT_EQ(Count(ev, ContactEventType::Begin), 1);
  EXPECT_EQ(Count(ev, ContactEventType::End), 0);
  EXPECT_NEAR(ev[0].step, 32, 2);
  EXPECT_TRUE(Involves(ev[0].event, floor, ball));

  const Pose p = w.GetPose(ball);
  EXPECT_NEAR(p.position.y, 0.5f, 0.02f);
  EXPECT_NEAR(p.position.x, 0.f, 1e-4f);
  EXPECT_NEAR(p.position.z, 0.f, 1e-4f);
  EXPECT_LT(glm::length(w.Velocity(ball)), 0.05f);

  // Resting, then asleep: the contact goes on without a flicker of End/Begin.
  ev = StepN(w, 200);
  EXPECT_TRUE(ev.empty());
  EXPECT_TRUE(w.IsSleeping(ball));
  // Contacts() must go on listing the pair while the ball sleeps, even though no events are sent
  // for it.
  ASSERT_EQ(w.Contacts().size(), 1u);
}

struct RestCase {
  const char* name;
  ShapeDesc shape;
  glm::quat rotation;
  float restHeight;  // centre above the floor's top
};

class PhysicsRestHeight : public ::testing::TestWithParam<RestCase> {};

// Drops the shape from 0.3 above its expected height and gives it 150 steps (3 s) to settle. A
// collision margin added around the shape would make it rest too high.
TEST_P(PhysicsRestHeight, ShapeRestsAtItsAuthoredSize) {
  const RestCase& c = GetParam();
  World w;
  w.CreateBody(Floor());
  BodyDesc d = Body(BodyKind::Dynamic, c.shape, {0.f, c.restHeight + 0.3f, 0.f});
  d.pose.rotation = c.rotation;
  const BodyId b = w.CreateBody(d);
  StepN(w, 150);
  EXPECT_NEAR(w.GetPose(b).position.y, c.restHeight, 0.02f) << c.name;
}

const glm::quat kUpright(1.f, 0.f, 0.f, 0.f);
// A quarter turn about z lays the long y axis along x.
const glm::quat kLying = glm::angleAxis(glm::radians(90.f), glm::vec3(0.f, 0.f, 1.f));

// Boxes take half extents but cylinders and capsules full heights: an upright cylinder of height 1
// rests at 0.5, and a lying capsule at its radius, 0.2. The cube hull carries an extra point in
// its middle, which must not change its size.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PhysicsRestHeight,
    ::testing::Values(RestCase{"box", ShapeDesc::Box({0.4f, 0.3f, 0.2f}), kUpright, 0.3f},
                      RestCase{"sphere", ShapeDesc::Sphere(0.25f), kUpright, 0.25f},
                      RestCase{"cylinder upright", ShapeDesc::Cylinder(0.25f, 1.f), kUpright, 0.5f},
                      RestCase{"capsule lying", ShapeDesc::Capsule(0.2f, 1.f), kLying, 0.2f},
                      RestCase{"hull cube", ShapeDesc::ConvexHull({{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {-.5f, .5f, -.5f}, {.5f, .5f, -.5f}, {-.5f, -.5f, .5f}, {.5f, -.5f, .5f}, {-.5f, .5f, .5f}, {.5f, .5f, .5f}, {0.f, 0.f, 0.f}}), kUpright, 0.5f},
                      // Hull points off-centre: the body frame stays where the points say.
                      RestCase{"hull offset", ShapeDesc::ConvexHull({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}), kUpright, 0.0f}),
    [](const auto& info) {
      std::string n = info.param.name;
      // GoogleTest does not accept spaces in the names of test instances.
      std::replace(n.begin(), n.end(), ' ', '_');
      return n;
    });

TEST(PhysicsBodies, CentreOfMassFollowsTheShapesAndThePoseStaysTheBodyFrame) {
  World w({0.f, 0.f, 0.f});
  BodyDesc d = Body(BodyKind::Dynamic, ShapeDesc::Box({0.5f, 0.5f, 0.5f}, 1), {3.f, 0.f, 0.f});
  // Two equal cubes at 0 and 2 put the centre of mass 1 along x in the body frame, so a body
  // placed at 3 has it at 4.
  d.shapes.push_back(ShapeDesc::Box({0.5f, 0.5f, 0.5f}, 2, At({2.f, 0.f, 0.f})));
  const BodyId b = w.CreateBody(d);
  EXPECT_NEAR(w.CenterOfMass(b).x, 4.f, 1e-5f);
  EXPECT_NEAR(w.GetPose(b).position.x, 3.f, 1e-5f);

  // A spin about the centre of mass carries the body frame round it.
  w.SetAngularVelocity(b, {0.f, glm::radians(90.f) / (50 * kDt), 0.f});
  // 50 steps make a quarter turn. The frame's origin swings round at radius 1 while the centre of
  // mass, free of forces, stays where it was.
  StepN(w, 50);
  const Pose p = w.GetPose(b);
  EXPECT_NEAR(glm::length(p.position - glm::vec3(4.f, 0.f, 0.f)), 1.f, 1e-3f);
  EXPECT_NEAR(glm::length(w.CenterOfMass(b) - glm::vec3(4.f, 0.f, 0.f)), 0.f, 1e-3f);

  // A lone shape set off inside its body puts the centre of mass on the shape.
  BodyDesc c = Body(BodyKind::Dynamic, ShapeDesc::Cylinder(0.25f, 1.f, 0, At({0.f, 0.5f, 0.f})), {0.f, 0.f, 0.f});
  // The cylinder's middle is 0.5 above the body origin, and that is where its mass is centred.
  EXPECT_NEAR(w.CenterOfMass(w.CreateBody(c)).y, 0.5f, 1e-6f);
}

TEST(PhysicsBodies, KinematicToDynamicKeepsTheKinematicVelocity) {
  World w;
  BodyDesc d = Body(BodyKind::Kinematic, ShapeDesc::Box({0.2f, 0.2f, 0.2f}), {0.f, 5.f, 0.f});
  d.gravity = false;
  const BodyId b = w.CreateBody(d);
  for (int i = 1; i <= 10; ++i) {
    // The world derives a kinematic body's speed from the distance to its target: 2 * kDt in one
    // step is 2 m/s.
    w.SetKinematicTarget(b, At({2.f * kDt * float(i), 5.f, 0.f}));
    w.Step(kDt);
  }
  EXPECT_NEAR(w.Velocity(b).x, 2.f, 1e-3f);

  w.SetKind(b, BodyKind::Dynamic);
  EXPECT_EQ(w.Kind(b), BodyKind::Dynamic);
  StepN(w, 10);
  EXPECT_NEAR(w.Velocity(b).x, 2.f, 1e-3f);
  // 10 steps of 0.04 as a kinematic body and 10 more coasting as a dynamic one.
  EXPECT_NEAR(w.GetPose(b).position.x, 0.4f + 0.4f, 1e-3f);
  EXPECT_NEAR(w.GetPose(b).position.y, 5.f, 1e-4f) << "gravity stays off";

  // Back to kinematic: it holds still where it is told to.
  w.SetKind(b, BodyKind::Kinematic);
  const glm::vec3 here = w.GetPose(b).position;
  // The target is set explicitly so that the step sees no distance to cover and the old 2 m/s is
  // gone.
  w.SetKinematicTarget(b, At(here));
  StepN(w, 5);
  EXPECT_NEAR(glm::length(w.GetPose(b).position - here), 0.f, 1e-5f);
  EXPECT_NEAR(glm::length(w.Velocity(b)), 0.f, 1e-4f);
}

TEST(PhysicsBodies, DynamicTurnedKinematicIsNoLongerMovedByGravityOrContacts) {
  World w;
  const BodyId b = w.CreateBody(Body(BodyKind::Dynamic, ShapeDesc::Sphere(0.3f), {0.f, 2.f, 0.f}));
  // The ball must be falling when it is switched, so that leftover speed would show as drift from
  // the target.
  StepN(w, 10);
  w.SetKind(b, BodyKind::Kinematic);
  w.SetKinematicTarget(b, At({0.f, 2.f, 0.f}));
  StepN(w, 20);
  EXPECT_NEAR(w.GetPose(b).position.y, 2.f, 1e-5f);
  w.AddForce(b, {0.f, 1000.f, 0.f}, ForceMode::Impulse);  // ignored: not dynamic
  StepN(w, 1);
  EXPECT_NEAR(w.GetPose(b).position.y, 2.f, 1e-5f);
}

TEST(PhysicsBodies, TeleportMakesNoVelocityWhileATargetJumpDoes) {
  World w;
  const BodyId k = w.CreateBody(Body(BodyKind::Kinematic, ShapeDesc::Sphere(0.2f), {0.f, 0.f, 0.f}));
  // As a target this jump would mean 100 / 0.02 = 5000 m/s; a teleport must not count as movement.
  w.Teleport(k, At({100.f, 0.f, 0.f}));
  w.Step(kDt);
  EXPECT_LT(glm::length(w.Velocity(k)), 1e-3f);
  EXPECT_NEAR(w.GetPose(k).position.x, 100.f, 1e-4f);
  w.SetKinematicTarget(k, At({110.f, 0.f, 0.f}));  // 10 m in one step: 500 m/s
  w.Step(kDt);
  EXPECT_NEAR(w.Velocity(k).x, 500.f, 0.1f);

  BodyDesc d = Body(BodyKind::Dynamic, ShapeDesc::Sphere(0.2f), {0.f, 0.f, 0.f});
  d.gravity = false;
  const BodyId dyn = w.CreateBody(d);
  w.SetVelocity(dyn, {1.f, 0.f, 0.f});
  w.Teleport(dyn, At({0.f, 0.f, 50.f}), /*keepVelocity=*/true);
  w.Step(kDt);
  EXPECT_NEAR(w.Velocity(dyn).x, 1.f, 1e-5f);
  // Only z is checked against the teleport; x has moved a little with the kept velocity.
  EXPECT_NEAR(w.GetPose(dyn).position.z, 50.f, 1e-5f);
  // Without keepVelocity a teleport also brings a dynamic body to rest.
  w.Teleport(dyn, At({0.f, 0.f, 60.f}));
  w.Step(kDt);
  EXPECT_LT(glm::length(w.Velocity(dyn)), 1e-6f);
}

TEST(PhysicsBodies, GravitySwitchAtRunTime) {
  World w;
  BodyDesc d = Body(BodyKind::Dynamic, ShapeDesc::Sphere(0.2f), {0.f, 10.f, 0.f});
  d.gravity = false;
  const BodyId b = w.CreateBody(d);
  StepN(w, 10);
  EXPECT_NEAR(w.GetPose(b).position.y, 10.f, 1e-6f);
  w.SetGravityEnabled(b, true);
  StepN(w, 10);
  // 10 steps are 0.2 s, so the speed is -9.81 * 0.2 = -1.962 m/s.
  EXPECT_NEAR(w.Velocity(b).y, -9.81f * 10 * kDt, 1e-4f);
  w.SetGravityEnabled(b, false);
  // Switching gravity off does not brake the body; it keeps the speed gained so far.
  const float vy = w.Velocity(b).y;
  StepN(w, 10);
  EXPECT_NEAR(w.Velocity(b).y, vy, 1e-6f);

  // A new world gravity reaches sleeping bodies too.
  w.SetGravityEnabled(b, true);
  w.SetGravity({0.f, 0.f, 5.f});
  // Clears the earlier fall, so the speed along z comes from the new gravity alone: 5 * 0.2 = 1
  // m/s.
  w.SetVelocity(b, {0.f, 0.f, 0.f});
  StepN(w, 10);
  EXPECT_NEAR(w.Velocity(b).z, 5.f * 10 * kDt, 1e-4f);
}

TEST(PhysicsBodies, ShapesAddedAndRemovedAtRunTimeCollideAndEnd) {
  World w({0.f, 0.f, 0.f});
  // A static body with one box; a kinematic probe sits where a second shape will go.
  const BodyId wall = w.CreateBody(Body(BodyKind::Static, ShapeDesc::Box({0.5f, 0.5f, 0.5f}, 100), {0.f, 0.f, 0.f}, 7));
  const BodyId probe = w.CreateBody(Body(BodyKind::Kinematic, ShapeDesc::Sphere(0.3f, 200), {3.f, 0.f, 0.f}, 8));
  // The probe at x = 3 is well clear of the box, which ends at 0.5, so there is nothing to report
  // yet.
  EXPECT_TRUE(StepN(w, 2).empty());

  const ShapeId added = w.AddShape(wall, ShapeDesc::Box({0.5f, 0.5f, 0.5f}, 101, At({3.f, 0.f, 0.f})));
  // Shape ids are per body and start at 0; the box the body was made with has 0.
  EXPECT_EQ(added, 1u);
  EXPECT_EQ(w.Shapes(wall), (std::vector<ShapeId>{0, 1}));
  EXPECT_NEAR(w.GetPose(wall).position.x, 0.f, 1e-6f) << "the body frame does not move";
  auto ev = StepN(w, 1);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].event.type, ContactEventType::Begin);
  EXPECT_EQ(ev[0].event.shapeA, added);
  EXPECT_EQ(ev[0].event.shapeUserA, 101u);
  EXPECT_EQ(ev[0].event.shapeUserB, 200u);

  // Removing it ends the pair at once (reported with the next step) and only once.
  w.RemoveShape(wall, added);
  // Three steps are run to show that the End comes in the first and is not repeated. It still
  // carries the user id of the shape that is gone.
  ev = StepN(w, 3);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].step, 1);
  EXPECT_EQ(ev[0].event.type, ContactEventType::End);
  EXPECT_EQ(ev[0].event.shapeUserA, 101u);
  EXPECT_THROW(w.RemoveShape(wall, added), std::invalid_argument);

  // The last shape may go: the body stays, touching nothing.
  w.Teleport(probe, At({0.f, 0.f, 0.f}));
  ASSERT_EQ(Count(StepN(w, 1), ContactEventType::Begin), 1);
  w.RemoveShape(wall, 0);
  EXPECT_EQ(Count(StepN(w, 2), ContactEventType::End), 1);
  EXPECT_TRUE(w.Contacts().empty());
  EXPECT_TRUE(w.IsValid(wall));
}

class PhysicsCcd : public ::testing::TestWithParam<bool> {};

TEST_P(PhysicsCcd, SmallFastBodyStopsAtAThinWallOnlyWithContinuousDetection) {
  const bool ccd = GetParam();
  World w({0.f, 0.f, 0.f});
  w.CreateBody(Body(BodyKind::Static, ShapeDesc::Box({2.f, 2.f, 0.05f}), {0.f, 0.f, 0.f}));
  // At 2 m a step the ball would stand at z = -1.03, 0.97 and 2.97. Wall and ball touch only
  // within 0.1 of zero, so no step ends in contact and only the swept test can find the wall.
  BodyDesc d = Body(BodyKind::Dynamic, ShapeDesc::Sphere(0.05f), {0.f, 0.f, -1.03f});
  d.ccd = ccd;
  const BodyId b = w.CreateBody(d);
  w.SetVelocity(b, {0.f, 0.f, 100.f});  // 2 m a step: the wall is 0.1 thick
  StepN(w, 3);
  if (ccd)
    EXPECT_LT(w.GetPose(b).position.z, 0.f);
  else
    EXPECT_GT(w.GetPose(b).position.z, 1.f);
}

INSTANTIATE_TEST_SUITE_P(OnOff, PhysicsCcd, ::testing::Bool());

TEST(PhysicsBodies, DestroyedHandlesGoStaleAndSlotsAreReused) {
  World w;
  const BodyId a = w.CreateBody(Body(BodyKind::Dynamic, ShapeDesc::Sphere(0.5f), {0.f, 0.f, 0.f}, 5));
  EXPECT_EQ(w.UserId(a), 5u);
  w.DestroyBody(a);
  EXPECT_FALSE(w.IsValid(a));
  EXPECT_EQ(w.BodyCount(), 0u);
  const BodyId b = w.CreateBody(Body(BodyKind::Dynamic, ShapeDesc::Sphere(0.5f), {0.f, 0.f, 0.f}, 6));
  // A handle is a slot index plus a generation. The slot comes back for the new body, and the
  // changed generation is what keeps the old handle from reaching it.
  EXPECT_EQ(b.index, a.index);
  EXPECT_NE(b.generation, a.generation);
  EXPECT_FALSE(w.IsValid(a));
  EXPECT_THROW(w.AddForce(a, {1.f, 0.f, 0.f}), std::invalid_argument);
  EXPECT_THROW(w.DestroyBody(a), std::invalid_argument);
  // A default handle names no body and is refused like a stale one.
  EXPECT_THROW(w.GetPose(BodyId{}), std::invalid_argument);
  // The refused calls above used the same slot index, so this checks that they left the new body
  // alone.
  EXPECT_EQ(w.UserId(b), 6u);
}

struct BadCase {
  const char* name;
  BodyDesc desc;
  const char* message;  // part of the error text
};

BodyDesc WithShape(ShapeDesc s) { return Body(BodyKind::Dynamic, std::move(s), {0.f, 0.f, 0.f}); }
// Takes the description by value and returns the changed copy, which lets a case in the table be
// written as one expression. Lambdas without captures convert to the function pointer.
BodyDesc Edited(BodyDesc d, void (*edit)(BodyDesc&)) {
  edit(d);
  return d;
}

class PhysicsBadInput : public ::testing::TestWithParam<BadCase> {};

// A kinematic body that only moves keeps the basis it has in Bullet; a body made in a reused
// slot, here with its centre of mass off its frame, must not inherit that of the body before.
TEST(PhysicsBodies, KinematicTargetPlacesABodyInAReusedSlot) {
  World w;
  const BodyId first = w.CreateBody(Body(BodyKind::Kinematic, ShapeDesc::Box({1.f, 0.2f, 0.2f}), {0.f, 0.f, 0.f}));
  // Two targets that only move bring the first body into the state where its basis is left as it
  // is.
  w.SetKinematicTarget(first, At({0.f, 0.f, 1.f}));
  w.SetKinematicTarget(first, At({0.f, 0.f, 2.f}));
  w.DestroyBody(first);
  BodyDesc d = Body(BodyKind::Kinematic, ShapeDesc::Box({0.5f, 0.5f, 0.5f}, 0, At({2.f, 0.f, 0.f})), {0.f, 0.f, 0.f});
  const BodyId second = w.CreateBody(d);
  ASSERT_EQ(second.index, first.index);
  for (float z : {3.f, 4.f}) {
    w.SetKinematicTarget(second, At({0.f, 0.f, z}));
    EXPECT_NEAR(w.GetPose(second).position.x, 0.f, 1e-5f);
    // The box sits 2 along x from the frame, so the centre of mass must be at 2 while the frame
    // stays at 0; mixing them up would shift one of them.
    EXPECT_NEAR(w.CenterOfMass(second).x, 2.f, 1e-5f);
    EXPECT_FLOAT_EQ(w.GetPose(second).position.z, z);
  }
  const glm::quat quarter = glm::angleAxis(glm::radians(90.f), glm::vec3(0.f, 1.f, 0.f));
  w.SetKinematicTarget(second, {{0.f, 0.f, 5.f}, quarter});
  // q and -q are the same rotation, hence the absolute value.
  EXPECT_NEAR(std::abs(glm::dot(w.GetPose(second).rotation, quarter)), 1.f, 1e-6f);
  // A quarter turn about y takes the offset from +x to -z: 5 - 2 = 3.
  EXPECT_NEAR(w.CenterOfMass(second).z, 3.f, 1e-5f);
}

TEST_P(PhysicsBadInput, CreateBodyNamesWhatIsWrongAndAddsNothing) {
  World w;
  try {
    w.CreateBody(GetParam().desc);
    // Reached only if nothing was thrown; the test then goes on to the body count.
    ADD_FAILURE() << "no error for " << GetParam().name;
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("CreateBody"), std::string::npos) << e.what();
  }
  // The error must come before the body is registered, or a half-made one would be left in the
  // world.
  EXPECT_EQ(w.BodyCount(), 0u);
}

// Each message is a part of the expected text; the first also checks that the shape's index and
// user id are given. NaN needs its own case, because it compares false with everything and slips
// past a plain "<= 0" test. The capsule's height includes its round ends, so 0.5 is too short for
// a radius of 0.5.
INSTANTIATE_TEST_SUITE_P(
    Errors, PhysicsBadInput,
    ::testing::Values(
        BadCase{"negative radius", WithShape(ShapeDesc::Sphere(-1.f, 42)), "shape 0 (user id 42): sphere radius must be positive"},
        BadCase{"zero box", WithShape(ShapeDesc::Box({1.f, 0.f, 1.f})), "box half extent y"},
        BadCase{"nan cylinder", WithShape(ShapeDesc::Cylinder(0.5f, NAN)), "cylinder height"},
        BadCase{"short capsule", WithShape(ShapeDesc::Capsule(0.5f, 0.5f)), "less than twice its radius"},
        BadCase{"few hull points", WithShape(ShapeDesc::ConvexHull({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})), "at least 4 points"},
        BadCase{"flat hull", WithShape(ShapeDesc::ConvexHull({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}})), "flat"},
        BadCase{"zero quaternion", WithShape(ShapeDesc::Box({1, 1, 1}, 0, Pose{{0, 0, 0}, glm::quat(0, 0, 0, 0)})), "rotation"},
        BadCase{"layer", Edited(WithShape(ShapeDesc::Sphere(1)), [](BodyDesc& d) { d.layer = 32; }), "layer 32 is outside 0-31"},
        BadCase{"dynamic massless", Edited(WithShape(ShapeDesc::Sphere(1)), [](BodyDesc& d) { d.mass = 0; }), "positive mass"},
        BadCase{"damping", Edited(WithShape(ShapeDesc::Sphere(1)), [](BodyDesc& d) { d.linearDamping = 2; }), "linear damping"},
        BadCase{"pose", Edited(WithShape(ShapeDesc::Sphere(1)), [](BodyDesc& d) { d.pose.position.x = INFINITY; }), "body pose"}),
    [](const auto& info) {
      std::string n = info.param.name;
      std::replace(n.begin(), n.end(), ' ', '_');
      return n;
    });

TEST(PhysicsBodies, RunTimeCallsRejectBadValues) {
  World w;
  const BodyId s = w.CreateBody(Body(BodyKind::Static, ShapeDesc::Sphere(1.f), {0.f, 0.f, 0.f}));
  EXPECT_THROW(w.SetLayer(s, -1), std::invalid_argument);
  // Targets are for kinematic bodies, and this one is static.
  EXPECT_THROW(w.SetKinematicTarget(s, At({1.f, 0.f, 0.f})), std::invalid_argument);
  EXPECT_THROW(w.SetMass(s, 0.f), std::invalid_argument);
  EXPECT_THROW(w.Step(0.f), std::invalid_argument);
  EXPECT_THROW(w.SetLayerCollision(0, 40, false), std::invalid_argument);
  EXPECT_THROW(w.AddShape(s, ShapeDesc::Box({-1.f, 1.f, 1.f})), std::invalid_argument);
  // The refused box must not leave an entry in the body's shape list.
  EXPECT_EQ(w.Shapes(s).size(), 1u);
  // A zero vector has no direction to cast along.
  EXPECT_THROW(w.Raycast({0, 0, 0}, {0, 0, 0}, 10.f), std::invalid_argument);
  EXPECT_THROW(w.OverlapSphere({0, 0, 0}, 0.f), std::invalid_argument);
  EXPECT_THROW(w.AddExplosionForce(s, 1.f, {0, 0, 0}, -1.f), std::invalid_argument);
}

}  // namespace
}  // namespace gf::physics::test
