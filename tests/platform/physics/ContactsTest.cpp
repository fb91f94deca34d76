// Contacts, triggers and layers: which pairs meet, and the events that say so.
#include "PhysicsTestUtil.h"

namespace gf::physics::test {
namespace {

constexpr int kBallLayer = 8;      // the game's choice; the tests only need some layer
constexpr int kNoBallsLayer = 11;

// A kinematic ball flying +z at 25 m/s, its pose set every step like the game's ball.
struct FlyingBall {
  BodyId id;
  glm::vec3 pos;
  FlyingBall(World& w, glm::vec3 start, uint64_t userId = 99) : pos(start) {
    id = w.CreateBody(Body(BodyKind::Kinematic, ShapeDesc::Sphere(0.2f, userId * 10), start, userId, kBallLayer));
  }
  std::vector<Tagged> Fly(World& w, int steps, float speed = 25.f) {
    std::vector<Tagged> out;
    for (int i = 1; i <= steps; ++i) {
      pos.z += speed * kDt;
      w.SetKinematicTarget(id, At(pos));
      for (const ContactEvent& e : w.Step(kDt)) out.push_back({i, e});
    }
    return out;
  }
};

struct LayerCase {
  int layer;
  bool meets;
};

class PhysicsLayers : public ::testing::TestWithParam<LayerCase> {};

TEST_P(PhysicsLayers, BallPassesObstaclesOnTheLayerThatDoesNotMeetBalls) {
  World w;
  w.SetLayerCollision(kNoBallsLayer, kBallLayer, false);
  const BodyId obstacle = w.CreateBody(Body(BodyKind::Kinematic, ShapeDesc::Box({1.f, 1.f, 0.5f}), {0.f, 0.f, 5.f}, 1, GetParam().layer));
  FlyingBall ball(w, {0.f, 0.f, 0.f});
  const auto ev = ball.Fly(w, 20);
  EXPECT_EQ(Count(ev, ContactEventType::Begin), GetParam().meets ? 1 : 0);
  EXPECT_EQ(Count(ev, ContactEventType::End), GetParam().meets ? 1 : 0);
  for (const Tagged& t : ev) EXPECT_TRUE(Involves(t.event, obstacle, ball.id));
}

TEST_P(PhysicsLayers, DynamicBallFallsThroughAFloorOnTheLayerThatDoesNotMeetBalls) {
  World w;
  w.SetLayerCollision(kNoBallsLayer, kBallLayer, false);
  BodyDesc floor = Floor();
  floor.layer = GetParam().layer;
  w.CreateBody(floor);
  const BodyId ball = w.CreateBody(Body(BodyKind::Dynamic, ShapeDesc::Sphere(0.2f), {0.f, 1.f, 0.f}, 2, kBallLayer));
  StepN(w, 60);
  if (GetParam().meets)
    EXPECT_NEAR(w.GetPose(ball).position.y, 0.2f, 0.02f);
  else
    EXPECT_LT(w.GetPose(ball).position.y, -2.f);
}

INSTANTIATE_TEST_SUITE_P(ZeroAndEleven, PhysicsLayers,
                         ::testing::Values(LayerCase{0, true}, LayerCase{kNoBallsLayer, false}));

TEST(PhysicsLayers, ChangesAtRunTimeTakeEffectAtTheNextStep) {
  World w;
  w.SetLayerCollision(kNoBallsLayer, kBallLayer, false);
  const BodyId obstacle = w.CreateBody(Body(BodyKind::Kinematic, ShapeDesc::Box({1.f, 1.f, 1.f}), {0.f, 0.f, 0.f}, 1, 0));
  w.CreateBody(Body(BodyKind::Kinematic, ShapeDesc::Sphere(0.2f), {0.f, 0.f, 0.f}, 2, kBallLayer));
  auto types = [&] {
    std::vector<ContactEventType> t;
    for (const ContactEvent& e : w.Step(kDt)) t.push_back(e.type);
    return t;
  };
  using T = std::vector<ContactEventType>;
  EXPECT_EQ(types(), T{ContactEventType::Begin});
  w.SetLayer(obstacle, kNoBallsLayer);
  EXPECT_EQ(w.Layer(obstacle), kNoBallsLayer);
  EXPECT_EQ(types(), T{ContactEventType::End});
  EXPECT_EQ(types(), T{});
  w.SetLayer(obstacle, 0);
  EXPECT_EQ(types(), T{ContactEventType::Begin});
  // Moving to another layer that still meets balls keeps the contact going without a blink.
  w.SetLayer(obstacle, 5);
  EXPECT_EQ(types(), T{});
  EXPECT_EQ(w.Contacts().size(), 1u);
  // The matrix itself changed at run time.
  w.SetLayerCollision(5, kBallLayer, false);
  EXPECT_FALSE(w.LayersCollide(kBallLayer, 5));
  EXPECT_EQ(types(), T{ContactEventType::End});
  LayerMatrix all;
  w.SetLayerMatrix(all);
  EXPECT_EQ(types(), T{ContactEventType::Begin});
}

TEST(PhysicsLayerMatrix, IsSymmetricAndMasksFollow) {
  LayerMatrix m;
  EXPECT_EQ(m.Mask(3), kAllLayers);
  m.Set(kNoBallsLayer, kBallLayer, false);
  EXPECT_FALSE(m.Collide(kBallLayer, kNoBallsLayer));
  EXPECT_FALSE(m.Collide(kNoBallsLayer, kBallLayer));
  EXPECT_TRUE(m.Collide(kNoBallsLayer, kNoBallsLayer));
  EXPECT_EQ(m.Mask(kBallLayer), kAllLayers & ~LayerBit(kNoBallsLayer));
  m.Set(31, 31, false);
  EXPECT_EQ(m.Mask(31) & LayerBit(31), 0u);
  EXPECT_THROW(m.Set(-1, 0, true), std::invalid_argument);
}

// Obstacle kind x creation order: A is the body in the lower slot, which a later body can
// take over from a destroyed one (Bullet then holds the pair the other way round).
struct PairCase {
  BodyKind obstacleKind;
  bool obstacleFirst;
  bool reuseSlot = false;  // the obstacle comes last but takes slot 0
};

class PhysicsContactEvents : public ::testing::TestWithParam<PairCase> {};

TEST_P(PhysicsContactEvents, BeginAndEndOnceEachWithPointsAndNormals) {
  const PairCase& c = GetParam();
  World w;
  auto makeBox = [&] { return w.CreateBody(Body(c.obstacleKind, ShapeDesc::Box({0.5f, 0.5f, 0.5f}, 10), {0.f, 0.f, 0.f}, 1)); };
  BodyId box{};
  BodyId placeholder{};
  if (c.obstacleFirst) box = makeBox();
  if (c.reuseSlot) placeholder = w.CreateBody(Body(BodyKind::Static, ShapeDesc::Sphere(1.f), {50.f, 0.f, 0.f}));
  FlyingBall ball(w, {0.f, 0.f, -2.05f}, 2);  // first touch 0.05 deep
  if (c.reuseSlot) w.DestroyBody(placeholder);
  if (!c.obstacleFirst) box = makeBox();
  ASSERT_EQ(box.index < ball.id.index, c.obstacleFirst || c.reuseSlot);

  const auto ev = ball.Fly(w, 40, 5.f);  // 0.1 per step, through the box and out
  ASSERT_EQ(ev.size(), 2u);
  const ContactEvent& begin = ev[0].event;
  EXPECT_EQ(begin.type, ContactEventType::Begin);
  EXPECT_EQ(ev[1].event.type, ContactEventType::End);
  EXPECT_TRUE(ev[1].event.points.empty());
  EXPECT_GT(ev[1].step, ev[0].step + 5);

  const bool boxIsA = c.obstacleFirst || c.reuseSlot;
  EXPECT_EQ(begin.bodyA, boxIsA ? box : ball.id);
  EXPECT_EQ(begin.bodyUserA, boxIsA ? 1u : 2u);
  EXPECT_EQ(begin.shapeUserA, boxIsA ? 10u : 20u);
  EXPECT_EQ(begin.shapeUserB, boxIsA ? 20u : 10u);
  ASSERT_FALSE(begin.points.empty());
  // The ball comes from -z: the box lies along +z from it.
  const glm::vec3 towardsA = boxIsA ? glm::vec3(0, 0, 1) : glm::vec3(0, 0, -1);
  const float ballZ = -2.05f + 0.1f * float(ev[0].step);
  EXPECT_NEAR(ballZ, -0.65f, 1e-4f);
  for (const ContactPoint& p : begin.points) {
    EXPECT_NEAR(glm::length(p.normal - towardsA), 0.f, 1e-3f);
    EXPECT_LE(p.separation, 0.f);
    // On B's surface: the ball's front, or the box's near face.
    EXPECT_NEAR(p.point.z, boxIsA ? ballZ + 0.2f : -0.5f, 1e-3f);
  }
}

INSTANTIATE_TEST_SUITE_P(KinematicBall, PhysicsContactEvents,
                         ::testing::Values(PairCase{BodyKind::Static, true}, PairCase{BodyKind::Static, false},
                                           PairCase{BodyKind::Static, false, true}, PairCase{BodyKind::Kinematic, true},
                                           PairCase{BodyKind::Kinematic, false, true}));

TEST(PhysicsContactEvents, ANearMissWithinBulletsMarginIsNoContact) {
  World w;
  w.CreateBody(Body(BodyKind::Static, ShapeDesc::Box({0.5f, 0.5f, 0.5f}), {0.f, 0.f, 0.f}));
  const BodyId ball = w.CreateBody(Body(BodyKind::Kinematic, ShapeDesc::Sphere(0.2f), {0.f, 0.f, -0.704f}));
  EXPECT_TRUE(StepN(w, 5).empty());  // 4 mm apart: Bullet keeps a point at +0.004
  EXPECT_TRUE(w.Contacts().empty());
  w.SetKinematicTarget(ball, At({0.f, 0.f, -0.69f}));
  EXPECT_EQ(Count(StepN(w, 1), ContactEventType::Begin), 1);
}

TEST(PhysicsContactEvents, ContactsNameTheChildShapeOfACompound) {
  World w;
  BodyDesc d = Body(BodyKind::Static, ShapeDesc::Box({0.5f, 0.5f, 0.5f}, 11, At({-2.f, 0.f, 0.f})), {0.f, 0.f, 0.f}, 1);
  d.shapes.push_back(ShapeDesc::Box({0.5f, 0.5f, 0.5f}, 12, At({2.f, 0.f, 0.f})));
  const BodyId compound = w.CreateBody(d);
  FlyingBall ball(w, {2.f, 0.f, -2.f});
  const auto ev = ball.Fly(w, 40, 5.f);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].event.bodyA, compound);
  EXPECT_EQ(ev[0].event.shapeA, 1u);
  EXPECT_EQ(ev[0].event.shapeUserA, 12u);
  EXPECT_EQ(ev[1].event.shapeUserA, 12u);
}

struct TriggerCase {
  const char* name;
  BodyKind mover;
};

class PhysicsTriggers : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(PhysicsTriggers, EnterAndExitOnceWithoutAPush) {
  World w;
  BodyDesc volume = Body(BodyKind::Static, ShapeDesc::Box({1.f, 1.f, 1.f}, 30), {0.f, 5.f, 0.f}, 3);
  volume.trigger = true;
  const BodyId trigger = w.CreateBody(volume);
  EXPECT_TRUE(w.IsTrigger(trigger));

  std::vector<Tagged> ev;
  BodyId mover;
  if (GetParam().mover == BodyKind::Dynamic) {
    mover = w.CreateBody(Body(BodyKind::Dynamic, ShapeDesc::Sphere(0.3f), {0.f, 7.f, 0.f}, 4));
    ev = StepN(w, 60);
    // Nothing slowed it down: free fall all the way.
    EXPECT_NEAR(w.Velocity(mover).y, -9.81f * 60 * kDt, 1e-3f);
  } else {
    FlyingBall ball(w, {0.f, 5.f, -3.f}, 4);
    mover = ball.id;
    ev = ball.Fly(w, 30, 10.f);
  }
  ASSERT_EQ(ev.size(), 2u) << GetParam().name;
  EXPECT_EQ(ev[0].event.type, ContactEventType::TriggerEnter);
  EXPECT_EQ(ev[1].event.type, ContactEventType::TriggerExit);
  EXPECT_TRUE(Involves(ev[0].event, trigger, mover));
  EXPECT_EQ(ev[0].event.shapeUserA, 30u);
}

INSTANTIATE_TEST_SUITE_P(Movers, PhysicsTriggers,
                         ::testing::Values(TriggerCase{"dynamic", BodyKind::Dynamic}, TriggerCase{"kinematic", BodyKind::Kinematic}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsContactEvents, DestroyedBodyEndsItsPairsAtTheNextStep) {
  World w;
  const BodyId floor = w.CreateBody(Floor(1));
  BodyDesc volume = Body(BodyKind::Static, ShapeDesc::Box({1.f, 1.f, 1.f}), {0.f, 0.5f, 0.f}, 3);
  volume.trigger = true;
  w.CreateBody(volume);
  const BodyId ball = w.CreateBody(Body(BodyKind::Dynamic, ShapeDesc::Sphere(0.5f, 40), {0.f, 0.6f, 0.f}, 4));
  auto ev = StepN(w, 30);
  ASSERT_EQ(Count(ev, ContactEventType::Begin), 1);
  ASSERT_EQ(Count(ev, ContactEventType::TriggerEnter), 1);

  // Destroyed while its own events are being read: the list being read does not change.
  const std::vector<ContactEvent>& current = w.Step(kDt);
  EXPECT_TRUE(current.empty());
  w.DestroyBody(ball);
  EXPECT_TRUE(current.empty());
  EXPECT_TRUE(w.Contacts().empty());

  ev = StepN(w, 2);
  ASSERT_EQ(ev.size(), 2u);
  for (const Tagged& t : ev) {
    EXPECT_EQ(t.step, 1);
    EXPECT_EQ(t.event.bodyUserB, 4u);
    EXPECT_EQ(t.event.shapeUserB, 40u);
    EXPECT_FALSE(w.IsValid(t.event.bodyB));
  }
  EXPECT_EQ(Count(ev, ContactEventType::End), 1);
  EXPECT_EQ(Count(ev, ContactEventType::TriggerExit), 1);
  EXPECT_TRUE(w.IsValid(floor));
}

// Pairs that go on from step to step report nothing more while others begin, end or turn into
// trigger pairs around them; two shapes of one body under another make two pairs.
TEST(PhysicsContactEvents, PairsThatGoOnStayQuietWhileOthersChangeAroundThem) {
  World w;
  const BodyId floor = w.CreateBody(Floor(1));
  BodyDesc stand = Body(BodyKind::Static, ShapeDesc::Box({0.5f, 0.5f, 0.5f}, 11, At({-1.f, 0.f, 0.f})), {0.f, 0.5f, 0.f}, 2);
  stand.shapes.push_back(ShapeDesc::Box({0.5f, 0.5f, 0.5f}, 12, At({1.f, 0.f, 0.f})));
  w.CreateBody(stand);
  w.CreateBody(Body(BodyKind::Dynamic, ShapeDesc::Box({2.f, 0.1f, 0.5f}, 30), {0.f, 1.12f, 0.f}, 3));
  auto ev = StepN(w, 60);
  EXPECT_EQ(Count(ev, ContactEventType::Begin), 2) << "the plank lies on both boxes of the stand";
  EXPECT_EQ(Count(ev, ContactEventType::End), 0);
  ASSERT_EQ(w.Contacts().size(), 2u);
  EXPECT_NE(w.Contacts()[0].shapeA, w.Contacts()[1].shapeA);
  for (const Contact& c : w.Contacts()) EXPECT_FALSE(c.points.empty());

  const BodyId ball = w.CreateBody(Body(BodyKind::Dynamic, ShapeDesc::Sphere(0.3f, 40), {5.f, 2.f, 0.f}, 4));
  ev = StepN(w, 60);
  ASSERT_EQ(ev.size(), 1u) << "only the ball's landing is new";
  EXPECT_EQ(ev[0].event.type, ContactEventType::Begin);
  EXPECT_TRUE(Involves(ev[0].event, ball, floor));
  EXPECT_EQ(w.Contacts().size(), 3u);

  // The floor turns into a trigger under the ball: its contact ends and a trigger pair begins,
  // in that order, in the same step; the plank's pairs are untouched.
  w.SetTrigger(floor, true);
  ev = StepN(w, 1);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].event.type, ContactEventType::End);
  EXPECT_EQ(ev[1].event.type, ContactEventType::TriggerEnter);
  EXPECT_TRUE(Involves(ev[1].event, ball, floor));
  EXPECT_EQ(w.Contacts().size(), 3u);

  // And back, the ball still in it: the trigger pair ends and the contact begins again with
  // the points it has now.
  w.SetTrigger(floor, false);
  ev = StepN(w, 1);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].event.type, ContactEventType::TriggerExit);
  EXPECT_EQ(ev[1].event.type, ContactEventType::Begin);
  EXPECT_TRUE(Involves(ev[1].event, ball, floor));
  EXPECT_FALSE(ev[1].event.points.empty());
  EXPECT_EQ(w.Contacts().size(), 3u);
}

// The points of a pair that goes on follow its bodies, and a pair whose manifold Bullet drops
// with a change of one of its bodies keeps the points of the last step until the next.
TEST(PhysicsContactEvents, PointsOfPairsThatGoOnAreThoseOfTheLastStep) {
  World w;
  w.CreateBody(Floor(1));
  FlyingBall ball(w, {0.f, 0.1f, -3.f});  // sinks 0.1 into the floor as it flies
  const BodyId box = w.CreateBody(Body(BodyKind::Dynamic, ShapeDesc::Box({0.5f, 0.5f, 0.5f}, 20), {4.f, 0.5f, 0.f}, 2));
  StepN(w, 30);
  for (int round = 0; round < 3; ++round) {
    ball.Fly(w, 5);
    if (round == 1) w.SetLayer(box, 3);  // Bullet drops the box's manifolds until the next step
    if (round == 2) w.DestroyBody(box);
    ASSERT_EQ(w.Contacts().size(), round == 2 ? 1u : 2u) << "round " << round;
    for (const Contact& c : w.Contacts()) {
      ASSERT_FALSE(c.points.empty()) << "round " << round;
      if (c.bodyA != ball.id && c.bodyB != ball.id) continue;
      for (const ContactPoint& p : c.points) EXPECT_NEAR(p.point.z, ball.pos.z, 0.25f) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace gf::physics::test
