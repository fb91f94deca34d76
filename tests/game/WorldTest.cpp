// Rotating platforms and obstacles: what turns, what glides, when they stop, and which layer an
// obstacle's colliders are on.
#include <array>
#include <cmath>
#include <ostream>

#include "level/Health.h"
#include "platform/anim/AnimatorComponent.h"
#include "platform/ui/Ui.h"
#include "support/GameFixture.h"
#include "world/Cylinder.h"
#include "world/ObstacleLook.h"
#include "world/Platform.h"

using namespace gf;

namespace {
float Heading(const Transform& t) { return t.eulerAngles().y; }
// Signed shortest turn from a to b, in degrees.
float TurnBetween(float a, float b) { return std::fmod(b - a + 540.f, 360.f) - 180.f; }
}  // namespace

// Level 204 plays layout 203: a turning platform with a rider, a spinner (90 degrees per second
// about its local Z, which points up), a path mover on a unit square and an animated sweeper.
class WorldTest : public GameFixture {
 protected:
  void Prepare() override { Prefs().SetInt("CurLevel", 204); }
  Transform& PlatformNode() { return *Obj("Group0")->transform().Find("Platform"); }

  // A bare obstacle node with two children, made in the running scene.
  Obstacle* MakeObstacle(bool byAngle, bool byZ, float speed = 0) {
    GameObject* g = app->scene().CreateObject("TestObstacle");
    app->scene().CreateObject("Child0", g);
    app->scene().CreateObject("Child1", g);
    auto* o = g->AddComponent<Obstacle>();
    o->RotationSpeed = speed;
    o->DisableColliderByAngle = byAngle;
    o->DisableColliderByZ = byZ;
    return o;
  }
  static int ChildLayer(Obstacle* o, int i) { return o->transform().GetChild(i)->gameObject()->layer; }
};

TEST_F(WorldTest, ThePlatformTurnsClockwiseAt56DegreesPerSecondOfGameTimeCarryingItsRiders) {
  Frames(2);
  Transform& p = PlatformNode();
  GameObject* rider = Obj("C");
  ASSERT_EQ(rider->parent(), p.gameObject());
  float h0 = Heading(p);
  double f0 = Time::fixedTime;
  Frames(45);
  double steps = (Time::fixedTime - f0) / Time::fixedDeltaTime;
  ASSERT_GT(steps, 30);
  EXPECT_NEAR(TurnBetween(h0, Heading(p)), 56.f * (Time::fixedTime - f0), 1e-2);

  // Clockwise from above: the rider in front of the centre (+Z) swings towards +X.
  glm::vec3 rel = rider->transform().position() - p.position();
  float turned = glm::radians(Heading(p));
  EXPECT_NEAR(rel.x, 1.5f * std::sin(turned), 1e-3f);
  EXPECT_NEAR(rel.z, 1.5f * std::cos(turned), 1e-3f);
  EXPECT_GT(rel.x, 0.f);
}

TEST_F(WorldTest, AfterAFailurePlatformsAndSpinnersStandStillWhilePathsAndAnimationsGoOn) {
  Frames(10);
  Transform& platform = PlatformNode();
  Transform& spinner = Obj("Spinner")->transform();
  Transform& body = Obj("Mover")->transform().Find("Body")->gameObject()->transform();
  Transform& sweeper = Obj("Sweeper")->transform();

  auto snapshot = [&] {
    return std::array<glm::vec3, 4>{platform.eulerAngles(), spinner.eulerAngles(), body.position(),
                                    sweeper.position()};
  };
  auto before = snapshot();
  Frames(20);
  auto running = snapshot();
  for (int i = 0; i < 4; ++i) EXPECT_GT(glm::length(running[i] - before[i]), 1e-3f) << "part " << i << " moves";

  Ui()->StartRoutine("GameFailed");
  ASSERT_EQ(UiManager::gameCondition, GameCondition::Failed);
  auto failed = snapshot();
  Frames(30);
  auto after = snapshot();
  EXPECT_LT(glm::length(after[0] - failed[0]), 1e-5f) << "platform";
  EXPECT_LT(glm::length(after[1] - failed[1]), 1e-5f) << "spinner";
  EXPECT_GT(glm::length(after[2] - failed[2]), 0.1f) << "path mover";
  EXPECT_GT(glm::length(after[3] - failed[3]), 0.1f) << "animated sweeper";
}

TEST_F(WorldTest, AfterAWinEverythingMovesOnInHalfSpeedGameTime) {
  Frames(2);
  Destroy(Obj("C"));  // the only cylinder: the level is won at the one-second mark
  RunUntil(1.1);
  ASSERT_EQ(UiManager::gameCondition, GameCondition::Finished);
  ASSERT_FLOAT_EQ(Time::timeScale, 0.5f);
  Transform& platform = PlatformNode();
  Transform& spinner = Obj("Spinner")->transform();
  float p0 = Heading(platform), s0 = Heading(spinner);
  double f0 = Time::fixedTime, t0 = Time::time;
  Frames(60);  // one second of real time
  EXPECT_NEAR(Time::time - t0, 0.5, 1e-6);
  EXPECT_NEAR(TurnBetween(p0, Heading(platform)), 56.f * (Time::fixedTime - f0), 1e-2);
  EXPECT_NEAR(std::abs(TurnBetween(s0, Heading(spinner))), 90.f * 0.5f, 0.05f);
}

TEST_F(WorldTest, TheSpinnerTurnsAtItsSpeedAndItsArmSwitchesLayersOverATurn) {
  Frames(2);
  Obstacle* spinner = Obj("Spinner")->GetComponent<Obstacle>();
  EXPECT_FLOAT_EQ(spinner->currentSpeed(), 90.f);
  GameObject* arm = Obj("Arm");
  Transform& t = spinner->transform();
  bool seen[2] = {false, false};
  for (int i = 0; i < 240; ++i) {
    float h0 = Heading(t);
    Frames(1);
    float h = Heading(t);
    EXPECT_NEAR(std::abs(TurnBetween(h0, h)), 90.f / 60.f, 1e-3f);
    bool off = h > 270.f || h < 90.f;
    EXPECT_EQ(arm->layer, off ? 11 : 0) << "heading " << h;
    seen[off] = true;
    EXPECT_EQ(spinner->gameObject()->layer, 0) << "the angle rule leaves the obstacle's own object alone";
  }
  EXPECT_TRUE(seen[0] && seen[1]);
  EXPECT_FLOAT_EQ(spinner->currentSpeed(), 90.f);
}

TEST_F(WorldTest, TheSpeedEasingClosesAFixedShareOfTheGapEachFrame) {
  EXPECT_NEAR(Obstacle::Ease(0.f, 100.f), 1.726f, 1e-3f);
  EXPECT_NEAR(Obstacle::Ease(200.f, 100.f), 198.274f, 1e-3f);
  EXPECT_FLOAT_EQ(Obstacle::Ease(-40.f, -40.f), -40.f);
}

struct HeadingCase {
  float heading;
  int layer;
};
std::ostream& operator<<(std::ostream& o, const HeadingCase& c) {
  return o << "heading " << c.heading << " -> layer " << c.layer;
}
class ObstacleHeadingTest : public WorldTest, public ::testing::WithParamInterface<HeadingCase> {};

// Each case first puts the obstacle on the other layer, so that the case's layer must be written.
TEST_P(ObstacleHeadingTest, TheHeadingChoosesTheLayerOfTheChildren) {
  Frames(1);
  Obstacle* o = MakeObstacle(true, false);
  int other = GetParam().layer == 0 ? 11 : 0;
  o->transform().SetEulerAngles({0, other == 0 ? 180.f : 0.f, 0});
  Frames(2);
  ASSERT_EQ(ChildLayer(o, 0), other);
  o->transform().SetEulerAngles({0, GetParam().heading, 0});
  Frames(1);
  EXPECT_EQ(ChildLayer(o, 0), GetParam().layer);
  EXPECT_EQ(ChildLayer(o, 1), GetParam().layer);
  EXPECT_EQ(o->CurLayer, GetParam().layer);
  EXPECT_EQ(o->PrevLayer, GetParam().layer);
  EXPECT_EQ(o->gameObject()->layer, 0);
}
INSTANTIATE_TEST_SUITE_P(Headings, ObstacleHeadingTest,
                         ::testing::Values(HeadingCase{0, 11}, HeadingCase{45, 11}, HeadingCase{89.9f, 11},
                                           HeadingCase{90, 0}, HeadingCase{135, 0}, HeadingCase{180, 0},
                                           HeadingCase{269.9f, 0}, HeadingCase{270, 0}, HeadingCase{270.1f, 11},
                                           HeadingCase{315, 11}, HeadingCase{359.9f, 11}));

TEST_F(WorldTest, AnObstacleUpright90And270IsOnTheHitLayerWhateverItsTilt) {
  // The layouts' spinners stand on their side (X -90) and turn about their local Z.
  Frames(1);
  for (float h : {90.f, 270.f}) {
    SCOPED_TRACE(h);
    Obstacle* o = MakeObstacle(true, false);
    o->PrevLayer = 11;
    o->transform().SetEulerAngles({-90, h, 0});
    Frames(2);
    EXPECT_EQ(ChildLayer(o, 0), 0) << "heading read " << Heading(o->transform());
    Destroy(o->gameObject());
  }
}

TEST_F(WorldTest, TheDepthRuleSwitchesTheObstacleAndItsChildrenAtZeroDepth) {
  Frames(1);
  Obstacle* o = MakeObstacle(false, true);
  struct Step {
    float z;
    int layer;
  };
  for (Step s : {Step{2, 11}, Step{-0.01f, 0}, Step{0, 11}, Step{-3, 0}, Step{0.01f, 11}}) {
    SCOPED_TRACE(s.z);
    o->transform().SetPosition({1, 0.5f, s.z});
    Frames(1);
    EXPECT_EQ(ChildLayer(o, 0), s.layer);
    EXPECT_EQ(ChildLayer(o, 1), s.layer);
    EXPECT_EQ(o->gameObject()->layer, s.layer);
  }
}

TEST_F(WorldTest, WithBothRulesTheHeadingDecidesAndTheObstacleSwitchesToo) {
  Frames(1);
  Obstacle* o = MakeObstacle(true, true);
  o->transform().SetPosition({0, 0.5f, -2});  // in front: the depth rule alone would say 0
  o->transform().SetEulerAngles({0, 10, 0});
  Frames(1);
  EXPECT_EQ(ChildLayer(o, 0), 11);
  EXPECT_EQ(o->gameObject()->layer, 11);
  o->transform().SetPosition({0, 0.5f, 2});
  o->transform().SetEulerAngles({0, 200, 0});
  Frames(1);
  EXPECT_EQ(ChildLayer(o, 0), 0);
  EXPECT_EQ(o->gameObject()->layer, 0);
}

TEST_F(WorldTest, ALayerIsWrittenOnlyOnFramesWhereItChanges) {
  Frames(1);
  Obstacle* o = MakeObstacle(true, false);
  o->transform().Find("Child1")->gameObject()->layer = 4;
  o->transform().SetEulerAngles({0, 180, 0});
  Frames(2);
  // The first computed layer is the authored previous one: the layout's layers stay.
  EXPECT_EQ(ChildLayer(o, 0), 0);
  EXPECT_EQ(ChildLayer(o, 1), 4);

  o->transform().SetEulerAngles({0, 10, 0});
  Frames(1);
  EXPECT_EQ(ChildLayer(o, 1), 11);
  o->transform().GetChild(1)->gameObject()->layer = 4;  // changed behind the obstacle's back
  Frames(5);
  EXPECT_EQ(ChildLayer(o, 1), 4) << "same layer as last frame: nothing written";
  o->transform().SetEulerAngles({0, 100, 0});
  Frames(1);
  EXPECT_EQ(ChildLayer(o, 1), 0);
}

TEST_F(WorldTest, WithNeitherRuleTheAuthoredLayerIsAppliedOnce) {
  Frames(1);
  Obstacle* o = MakeObstacle(false, false);
  o->CurLayer = 11;
  o->PrevLayer = 0;
  o->transform().SetPosition({0, 0, -5});
  Frames(2);
  EXPECT_EQ(ChildLayer(o, 0), 11);
  EXPECT_EQ(o->gameObject()->layer, 0);
  o->transform().GetChild(0)->gameObject()->layer = 0;
  o->transform().SetEulerAngles({0, 180, 0});
  Frames(5);
  EXPECT_EQ(ChildLayer(o, 0), 0);
}

TEST_F(WorldTest, APathObstacleRidesItsLoopAboveThePathAndWrapsPastTheEnd) {
  Frames(1);
  GameObject* mover = Obj("Mover");
  auto* m = mover->GetComponent<Obstacle_Mover>();
  auto* path = mover->GetComponent<LoopingPathComponent>();
  Transform& body = mover->transform().Find("Body")->gameObject()->transform();
  const float length = path->Length();
  ASSERT_GT(length, 2.f);
  ASSERT_LT(length, 5.f);
  EXPECT_GE(m->pathDistance(), 0.f);
  EXPECT_LE(m->pathDistance(), 10.f + 30 * 0.02f);

  // Over more than a whole loop, one step at a time.
  const glm::vec3 lift{0, 0.57f, 0};
  const float first = m->pathDistance();
  for (int i = 0; i < 300; ++i) {
    float d = m->pathDistance();
    double f0 = Time::fixedTime;
    app->Frame();
    int steps = static_cast<int>(std::lround((Time::fixedTime - f0) / Time::fixedDeltaTime));
    if (steps == 0) continue;
    EXPECT_NEAR(m->pathDistance() - d, 0.02f * steps, 1e-4f);
    float at = d + 0.02f * (steps - 1);  // the body is placed, then the distance advances
    glm::vec3 expect = path->PointAtDistance(std::fmod(at, length)) + lift;
    EXPECT_LT(glm::length(body.position() - expect), 1e-3f) << "at distance " << at;
  }
  EXPECT_GT(std::floor(m->pathDistance() / length), std::floor(first / length)) << "went past the end";
  EXPECT_NEAR(body.position().y, 0.77f, 1e-4f);
}

TEST_F(WorldTest, TheAnimatedObstacleStandsAtItsHeightAndStartsItsAnimation) {
  Frames(1);  // the layout is created
  GameObject* sweeper = Obj("Sweeper");
  ASSERT_NE(sweeper, nullptr);
  EXPECT_FLOAT_EQ(sweeper->transform().position().y, 0.33f);  // the layout says 2
  Frames(1);
  auto* anim = sweeper->GetComponent<AnimatorComponent>();
  EXPECT_TRUE(anim->GetBool("Active"));
  Frames(30);
  EXPECT_EQ(anim->CurrentState(), "Sweep");
  EXPECT_NEAR(sweeper->transform().position().x, -6.f, 0.25f);  // half-way out at half a second
}

// Level 206 plays layout 205: a wall across the line of fire under an obstacle switched by depth.
class GateTest : public WorldTest {
 protected:
  GateTest() { adFill = "none"; }  // a lost life fails the level
  void Prepare() override { Prefs().SetInt("CurLevel", 206); }
  void Shoot() {
    if (app->scene().Find("TapToStart")) UiInput::FindButton(app->scene(), "TapToStart")->Click();
    RunUntil(Time::time + 0.4);
    app->SetScriptedPointer(true, {270, 600});
    app->Frame();
    app->SetScriptedPointer(false, {270, 600});
    RunUntil(Time::time + 1.2);  // past the wall and out of the level
  }
};

TEST_F(GateTest, ABallPassesAnObstacleBehindTheLineAndLosesALifeOnOneInFront) {
  Frames(2);
  GameObject* gate = Obj("Gate");
  ASSERT_EQ(Obj("Wall")->layer, 11);
  Shoot();
  EXPECT_EQ(Health::Value, 1) << "the wall on layer 11 lets the ball through";
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Started);

  gate->transform().SetPosition({0, 0.8f, -2});
  Frames(1);
  ASSERT_EQ(Obj("Wall")->layer, 0);
  ASSERT_EQ(gate->layer, 0);
  Shoot();
  EXPECT_EQ(Health::Value, 0);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Failed);
}

// The look follows the rule: ghosted while balls pass, filling in over the moment before the
// obstacle meets balls again, solid while it does; the rule itself is untouched.
TEST_F(WorldTest, AnObstacleLooksGhostedWhileBallsPassAndFillsInBeforeItTurnsDeadly) {
  Frames(2);
  Obstacle* o = MakeObstacle(true, false, 90);
  o->transform().SetLocalEulerAngles({-90, 0, 0});
  auto* r = o->transform().GetChild(0)->gameObject()->AddComponent<MeshRenderer>();
  r->material.color = glm::vec4(1, 0.7f, 0, 1);
  o->gameObject()->AddComponent<ObstacleLook>();
  bool ghost = false, filling = false, solid = false;
  float last = -1;
  for (int i = 0; i < 300; ++i) {
    Frames(1);
    float a = r->material.color.a;
    if (ChildLayer(o, 0) == Obstacle::kHitLayer) {
      EXPECT_FLOAT_EQ(a, 1.f) << "frame " << i;
      solid = true;
    } else if (a <= ObstacleLook::kGhostAlpha + 1e-4f) {
      ghost = true;
    } else {
      // Only on the way to deadly, and never fading while it does.
      EXPECT_GE(a, last - 1e-4f) << "frame " << i;
      filling = true;
    }
    last = a;
  }
  EXPECT_TRUE(ghost && filling && solid);
}
