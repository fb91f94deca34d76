/*
 * These tests fire the cannon in a running level, or hand a ball a made-up collision, and check
 * how the ball flies, looks, hits cylinders and meets obstacles. The fixtures choose cannon, level
 * layout, perks or stored values before the base Prepare runs; a test then calls StartPlay, steps
 * the clock and fires. ShootingFixture collects the fired balls in spawns, and the helpers in
 * BallTest step frame by frame and record the flight. Health, the game condition, the temporary
 * perks and the current ball are static state that the game and the tests share. Balls are held by
 * Ref where they may disappear during a test, because a Ref turns false once its object is gone.
 */
#include <cmath>

#include "game/ShootingFixture.h"
#include "level/Health.h"
#include "level/ReviveWindow.h"
#include "platform/anim/AnimatorComponent.h"
#include "platform/physics/Components.h"
#include "world/Cylinder.h"
#include "level/UpgradeOffer.h"

using namespace gf;

namespace {
// At 60 frames a second a frame lasts about 0.0167 s, shorter than the 0.02 s fixed step. Some
// frames therefore run no fixed step, and a ball's position can be the same in two samples in a
// row.
constexpr double kFrame = 1.0 / 60.0;

// The ball's state at the start of a frame, copied by value so that it can be read after the ball
// has been removed.
struct Sample {
  double time;
  glm::vec3 position;
  glm::quat rotation;
};
}  // namespace

class BallTest : public ShootingFixture {
 protected:
  // Steps until the ball is gone or `seconds` have passed, recording it after every frame.
  std::vector<Sample> Follow(const Ref<GameObject>& ball, double seconds) {
    std::vector<Sample> out;
    double end = Time::time + seconds;
    // The ball is tested before it is read, so the last sample is the last place where it was
    // still alive. A ball that is already gone gives an empty path, on which front() and back()
    // must not be called.
    while (ball && Time::time < end) {
      out.push_back({Time::time, ball->transform().position(), ball->transform().rotation()});
      Step();
    }
    return out;
  }
  // at() throws on an index with no spawn instead of reading past the end. The pointer is good
  // only as long as the ball lives.
  Ball* BallOf(size_t i) { return spawns.at(i).ball->GetComponent<Ball>(); }
  // The index of the ball's one active trail; -1 when none or more than one is active.
  static int ActiveTrail(GameObject* ball) {
    Transform* trails = ball->transform().Find("Trails");
    // A ball without a "Trails" child also ends up with -1, since the loop then never starts.
    int active = -1;
    for (int i = 0; trails && i < trails->childCount(); ++i) {
      if (!trails->GetChild(i)->gameObject()->activeSelf()) continue;
      if (active >= 0) return -1;
      active = i;
    }
    return active;
  }
  // Returns the newest spawn, which is the last ball of a volley. If the tap fires nothing but an
  // earlier ball was recorded, that earlier one comes back, so tests that need to be sure count
  // the spawns.
  GameObject* Fire() {
    Tap();
    return spawns.empty() ? nullptr : spawns.back().ball.Get();
  }
  // Steps until the next fixed step has run.
  void OneFixedStep() {
    // Comparing fixedTime rather than counting frames is needed because a frame may pass without a
    // fixed step. As a frame is shorter than a step, the loop ends after exactly one.
    double before = Time::fixedTime;
    while (Time::fixedTime == before) Step();
  }
};

struct FlightCase {
  int cannon;
  size_t ball;  // which ball of the volley
  // x stays constant over the flight, startZ is where the height curve begins, heightOffset is
  // added to the curve's value, and speed is in units per second.
  float x, startZ, heightOffset, speed;
};

class BallFlightTest : public BallTest, public ::testing::WithParamInterface<FlightCase> {
 protected:
  void Prepare() override {
    // Set before the base Prepare is called, so that the base already sees the chosen cannon.
    cannon = GetParam().cannon;
    BallTest::Prepare();
  }
};

TEST_P(BallFlightTest, ABallFollowsItsHeightCurveToZ20AndLeavesWithItsEffect) {
  const FlightCase& c = GetParam();
  StartPlay();
  StepUntil(0.5);
  Tap();
  // An ASSERT, because the next line indexes the volley with c.ball.
  ASSERT_GT(spawns.size(), c.ball);
  Ref<GameObject> ball = spawns[c.ball].ball;
  // A copy, not a reference: the ball that owns the curve is gone by the time the samples are
  // compared with it.
  const AnimationCurve curve = BallOf(c.ball)->AC;
  auto path = Follow(ball, 3.0);
  ASSERT_FALSE(ball) << "the ball should be gone by now";
  for (const Sample& s : path) {
    EXPECT_FLOAT_EQ(s.position.x, c.x);
    EXPECT_LE(s.position.z, 20.f);
    // The curve is laid over 26.95 units whatever the start. From z -6.95 it reaches 1 exactly at
    // z 20; from -8 it ends at 28 / 26.95 = 1.04, and from -6.216 at 0.97.
    float along = (s.position.z - c.startZ) / 26.95f;
    EXPECT_NEAR(s.position.y, curve.Evaluate(along) + c.heightOffset, 1e-5f) << "at z " << s.position.z;
  }
  // 26.95 at 25 per second from the usual depth; the first step comes a frame after the ball appears.
  double flight = Time::time - spawns[c.ball].time;
  // For the first case this is 26.95 / 25 = 1.078 s, so the flight must last between 1.058 and
  // about 1.131 s. The upper margin allows for one fixed step and two frames.
  double expected = (20.f - c.startZ) / c.speed;
  EXPECT_GT(flight, expected - 0.02);
  EXPECT_LT(flight, expected + 0.02 + 2 * kFrame);
  GameObject* leave = app->scene().Find("BallLeave");
  ASSERT_NE(leave, nullptr);
  EXPECT_FLOAT_EQ(leave->transform().position().x, c.x);
  // The effect appears where the ball crossed the limit, at most one fixed step beyond it: 25 *
  // 0.02 = 0.5, so between z 20 and 20.5. The ball is removed in that same frame, which is why no
  // sample lies past 20.
  EXPECT_GT(leave->transform().position().z, 20.f);
  EXPECT_LE(leave->transform().position().z, 20.f + c.speed * 0.02f);
  // The other balls of the volley have to be gone too before the cannon is the current ball again.
  for (const Spawn& s : spawns) Follow(s.ball, 2.0);
  EXPECT_EQ(Cannon::CurBall(), TheCannon()->gameObject());
}

INSTANTIATE_TEST_SUITE_P(BallFlights, BallFlightTest,
                         ::testing::Values(FlightCase{0, 0, 0.f, -6.95f, 0.f, 25.f},
                                           FlightCase{11, 1, 0.f, -8.f, 0.5f, 37.5f},  // the upper point
                                           FlightCase{1, 0, 0.f, -6.216f, 0.062f, 25.f}),
                         [](const auto& info) {
                           // Test names must be unique within the suite, so two cases may not
                           // share both cannon and ball.
                           return "Cannon" + std::to_string(info.param.cannon) + "Ball" + std::to_string(info.param.ball);
                         });

struct SpeedCase {
  // Becomes the test's name, so it must be unique and hold only letters, digits and underscores.
  const char* name;
  int cannon;
  bool temporaryBallSpeed;
  float speed;
};

class BallSpeedTest : public BallTest, public ::testing::WithParamInterface<SpeedCase> {
 protected:
  void Prepare() override {
    cannon = GetParam().cannon;
    BallTest::Prepare();
  }
};

TEST_P(BallSpeedTest, TheForwardSpeedFollowsTheBallSpeedPerks) {
  StartPlay();
  // Added before the shot. The expected speeds show the entry multiplying what the cannon's own
  // perk leaves by 1.5: 25 becomes 37.5, and 12.5 becomes 18.75.
  if (GetParam().temporaryBallSpeed) UpgradeOffer::temporaryPerks.push_back({5, 100.f});
  StepUntil(0.5);
  Ref<GameObject> ball = Fire();
  ASSERT_TRUE(ball);
  auto path = Follow(ball, 0.5);
  int steps = 0;
  for (size_t i = 1; i < path.size(); ++i) {
    float dz = path[i].position.z - path[i - 1].position.z;
    if (dz == 0) continue;  // a frame without a fixed step
    // A frame holds at most one fixed step, so a change in z is always one whole step, such as 25
    // * 0.02 = 0.5.
    EXPECT_NEAR(dz, GetParam().speed * 0.02f, 1e-4f);
    ++steps;
  }
  // Half a second holds 25 fixed steps. The lower bound leaves room at both ends, and keeps the
  // test from passing when the ball hardly moved.
  EXPECT_GE(steps, 20);
}

INSTANTIATE_TEST_SUITE_P(BallSpeeds, BallSpeedTest,
                         ::testing::Values(SpeedCase{"NoPerk", 0, false, 25.f}, SpeedCase{"Plus55", 3, false, 38.75f},
                                           SpeedCase{"Minus50", 5, false, 12.5f},
                                           SpeedCase{"Temporary", 0, true, 37.5f},
                                           SpeedCase{"Minus50Temporary", 16, true, 18.75f}),
                         [](const auto& info) { return std::string(info.param.name); });

class BallTwoBarrelTest : public BallTest {
 protected:
  void Prepare() override {
    cannon = 10;
    BallTest::Prepare();
  }
};

TEST_F(BallTwoBarrelTest, BallsOfBothBarrelsKeepTheirXForTheWholeFlight) {
  StartPlay();
  StepUntil(0.5);
  Tap();
  // The pause between the taps is 17 frames, about 0.28 s. The size check below makes sure that
  // the second tap fired as well, one ball per barrel.
  Steps(17);
  Tap();
  ASSERT_EQ(spawns.size(), 2u);
  Ref<GameObject> left = spawns[0].ball, right = spawns[1].ball;
  int samples = 0;
  // Runs until both balls are gone. Each is tested separately because the left one, fired first,
  // disappears first.
  while (left || right) {
    if (left) {
      EXPECT_FLOAT_EQ(left->transform().position().x, -0.3f);
    }
    if (right) {
      EXPECT_FLOAT_EQ(right->transform().position().x, 0.3f);
    }
    Step();
    // Ends the loop after 200 frames, about 3.3 s, should a ball never be removed.
    ASSERT_LT(++samples, 200);
  }
}

class BallTrailTest : public BallTest {
 protected:
  void Prepare() override {
    ints["CurTrail"] = 3;
    BallTest::Prepare();
  }
};

TEST_F(BallTrailTest, TheChosenTrailShowsAndKeepsItsOrientationWhileTheBallSpins) {
  StartPlay();
  StepUntil(0.5);
  Ref<GameObject> ball = Fire();
  ASSERT_TRUE(ball);
  EXPECT_EQ(ActiveTrail(ball.Get()), 3);
  Transform* trail = ball->transform().Find("Trails")->GetChild(3);
  Steps(2);
  const glm::quat start = trail->rotation();
  auto path = Follow(ball, 0.5);
  ASSERT_TRUE(ball);
  // The dot product of two unit quaternions is the cosine of half the angle between them, and abs
  // is needed because q and -q are the same rotation. Below 0.99 means a turn of more than about
  // 16 degrees; above 0.99999 on the trail means less than about half a degree.
  EXPECT_LT(std::abs(glm::dot(path.front().rotation, ball->transform().rotation())), 0.99f) << "the ball spins";
  EXPECT_GT(std::abs(glm::dot(start, trail->rotation())), 0.99999f);
}

class BallTrailIndexTest : public BallTest, public ::testing::WithParamInterface<int> {
 protected:
  void Prepare() override {
    ints["CurTrail"] = GetParam();
    BallTest::Prepare();
    // Created after the base Prepare and before StartPlay, so it holds what is logged from the
    // start of play on. It is a member because it must outlive this method.
    capture = std::make_unique<log::Capture>();
  }
  std::unique_ptr<log::Capture> capture;
};

TEST_P(BallTrailIndexTest, AStoredTrailOutsideTheTableFallsBackToTrailZero) {
  StartPlay();
  StepUntil(0.5);
  Ref<GameObject> ball = Fire();
  ASSERT_TRUE(ball);
  EXPECT_EQ(ActiveTrail(ball.Get()), 0);
  EXPECT_TRUE(capture->Has("CurTrail " + std::to_string(GetParam()) + " is not a trail; using 0"));
}

INSTANTIATE_TEST_SUITE_P(TrailOutOfRange, BallTrailIndexTest, ::testing::Values(9, -1, 500),
                         [](const auto& info) {
                           // A test name may not contain a minus sign, so -1 becomes "Minus1".
                           return info.param < 0 ? "Minus" + std::to_string(-info.param) : std::to_string(info.param);
                         });

// Cannon 11's small ball (0.08 across with its size perk) at one and a half times its fast
// speed moves 1.125 a step, more than it and a cylinder are wide together.
class BallFastSmallTest : public BallTest {
 protected:
  void Prepare() override {
    cannon = 11;
    layout = 153;  // a cylinder standing in the line of fire at z 5
    BallTest::Prepare();
  }
};

TEST_F(BallFastSmallTest, AFastSmallBallStillMeetsTheCylinderInItsWay) {
  StartPlay();
  // The perk lifts the cannon's 37.5 to 56.25 per second, and 56.25 * 0.02 gives the 1.125 units a
  // step.
  UpgradeOffer::temporaryPerks.push_back({5, 100.f});
  StepUntil(0.5);
  GameObject* hit = Object("Hit");
  ASSERT_NE(hit, nullptr);
  const glm::vec3 before = hit->transform().position();
  Ref<GameObject> ball = Fire();
  ASSERT_TRUE(ball);
  Follow(ball, 1.0);
  // The cylinder's movement is measured, not the ball's: at this speed a contact missed between
  // two steps would leave the cylinder where it stood.
  EXPECT_GT(glm::length(hit->transform().position() - before), 0.2f) << "the ball passed through the glass";
}

class BallObstacleTest : public BallTest {
 protected:
  // Set in the constructor so that a derived fixture can replace it in its own constructor, which
  // runs later, before Prepare is called.
  BallObstacleTest() { layout = 151; }  // a wall across the line of fire at z 3
  // Steps until the ball stops flying forward, at most `seconds`.
  void UntilThrownBack(Ball* b, double seconds = 1.0) {
    double end = Time::time + seconds;
    while (b->moving() && Time::time < end) Step();
  }
};

class BallObstacleNoAdsTest : public BallObstacleTest {
 protected:
  BallObstacleNoAdsTest() { adFill = "none"; }
};

TEST_F(BallObstacleNoAdsTest, TheLastLifeGoesAndWithNoAdReadyTheLevelFails) {
  StartPlay();
  log::Capture cap;
  StepUntil(0.5);
  Ref<GameObject> first = Fire();
  // The second ball must be in the air before the first one hits. The first covers about 10 units
  // to the wall at 25 per second, roughly 0.4 s, so a shot 0.3 s later is still in time.
  StepUntil(0.8);
  Ref<GameObject> second = Fire();
  ASSERT_TRUE(first && second);
  Ball* b = first->GetComponent<Ball>();
  UntilThrownBack(b);
  ASSERT_FALSE(b->moving());
  EXPECT_LT(first->transform().position().z, 3.2f);  // stopped inside the wall, not past it
  EXPECT_EQ(Health::Value, 0);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Failed);
  EXPECT_EQ(cap.Count("GameFailed"), 1);
  EXPECT_EQ(Cannon::CurBall(), second.Get()) << "only the current ball hands the watch back";
  EXPECT_EQ(wallHitSound.Count(), 1);
  Steps(3);
  EXPECT_EQ(Object("Main Camera")->GetComponent<AnimatorComponent>()->CurrentState(), "Shake");

  // Thrown back: 40 per second towards the camera, rising faster and faster.
  auto path = Follow(first, 0.3);
  // Starts at 2 because each check compares two neighbouring differences. Pairs with a frame that
  // ran no fixed step are skipped; in the others z changes by -40 * 0.02 = -0.8.
  for (size_t i = 2; i < path.size(); ++i) {
    float dz0 = path[i - 1].position.z - path[i - 2].position.z;
    float dz1 = path[i].position.z - path[i - 1].position.z;
    if (dz0 == 0 || dz1 == 0) continue;
    EXPECT_NEAR(dz1, -0.8f, 1e-4f);
    EXPECT_GT(path[i].position.y - path[i - 1].position.y, path[i - 1].position.y - path[i - 2].position.y);
  }
  // The second ball meets the wall after the failure: no life, no sound, it flies on.
  Follow(second, 2.0);
  EXPECT_FALSE(second);
  EXPECT_EQ(cap.Count("GameFailed"), 1);
  EXPECT_EQ(wallHitSound.Count(), 1);
  EXPECT_EQ(Cannon::CurBall(), TheCannon()->gameObject());
  EXPECT_TRUE(first) << "a thrown-back ball is not removed";
}

TEST_F(BallObstacleTest, WithAnAdReadyTheLastLifeOpensTheReviveOfferInsteadOfFailing) {
  StartPlay();
  ReadyRewardedAd();
  log::Capture cap;
  StepUntil(Time::time + 0.3);
  Ref<GameObject> ball = Fire();
  ASSERT_TRUE(ball);
  UntilThrownBack(ball->GetComponent<Ball>());
  EXPECT_EQ(Health::Value, 0);
  EXPECT_TRUE(ReviveWindow::Instance->Opened());
  // The condition stays Started although no life is left: with an ad ready, the failure waits for
  // the answer to the offer.
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Started);
  EXPECT_EQ(cap.Count("GameFailed"), 0);
  EXPECT_EQ(wallHitSound.Count(), 1);
}

TEST_F(BallObstacleTest, NoLifeIsLostWhileTheReviveOfferIsOpen) {
  StartPlay();
  StepUntil(0.5);
  Ref<GameObject> ball = Fire();
  ASSERT_TRUE(ball);
  // Opened with the ball in flight: the open window takes every tap, so none would fire.
  ReviveWindow::Instance->Show([](bool) {});
  auto path = Follow(ball, 2.0);
  EXPECT_FALSE(ball) << "it flew through the wall to the far end";
  // The last sample lies within one step of 0.5 before z 20, so a value above 19 shows a full
  // flight and not a removal at the wall.
  EXPECT_GT(path.back().position.z, 19.f);
  EXPECT_EQ(Health::Value, 1);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Started);
  EXPECT_EQ(wallHitSound.Count(), 0);
}

// A big ball swells wider than any gap a guard leaves, and its booster runs on into the next
// levels: it goes through the wall rather than taking the level's one life.
TEST_F(BallObstacleTest, ABigBallGoesThroughAGuardAndTakesNoLife) {
  StartPlay();
  RunBooster(Boosters::BoosterType::BallSize);
  StepUntil(0.5);
  Ref<GameObject> ball = Fire();
  ASSERT_TRUE(ball);
  ASSERT_EQ(ball->GetComponent<Ball>()->MyType, Boosters::BoosterType::BallSize);
  auto path = Follow(ball, 2.0);
  EXPECT_FALSE(ball) << "swelled, shrank and gone";
  // Only passing the wall at z 3 is required here, not reaching z 20, because a big ball ends by
  // shrinking away.
  EXPECT_GT(path.back().position.z, 3.5f) << "it passed the wall";
  EXPECT_EQ(Health::Value, 1);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Started);
  EXPECT_EQ(wallHitSound.Count(), 0);
}

class BallHiddenObstacleTest : public BallObstacleTest {
 protected:
  BallHiddenObstacleTest() { layout = 156; }  // the same wall on layer 11
};

TEST_F(BallHiddenObstacleTest, AnObstacleOnLayer11IsNotMetByBalls) {
  StartPlay();
  StepUntil(0.5);
  Ref<GameObject> ball = Fire();
  Follow(ball, 2.0);
  EXPECT_FALSE(ball);
  EXPECT_EQ(Health::Value, 1);
  EXPECT_EQ(wallHitSound.Count(), 0);
}

class BallShieldTest : public BallObstacleTest {
 protected:
  void Prepare() override {
    floats["Cannon0Perk8"] = 1.f;  // the shield always holds
    BallObstacleTest::Prepare();
  }
};

TEST_F(BallShieldTest, TheShieldSavesTheLifeButTheBallIsStillThrownBack) {
  StartPlay();
  StepUntil(0.5);
  Ref<GameObject> ball = Fire();
  Ball* b = ball->GetComponent<Ball>();
  UntilThrownBack(b);
  EXPECT_FALSE(b->moving());
  EXPECT_EQ(Health::Value, 1);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Started);
  EXPECT_TRUE(Object("ShieldSafeAnim")->activeSelf());
  EXPECT_EQ(wallHitSound.Count(), 1);
}

class BallTwoContactsTest : public BallObstacleTest {
 protected:
  BallTwoContactsTest() { layout = 152; }  // the wall, and a beam over the cannon that a thrown-back ball rises into
};

TEST_F(BallTwoContactsTest, TwoObstacleContactsOfOneBallCostOneLife) {
  StartPlay();
  // With three lives a second loss would show as 1. With a single life the first contact would
  // already use up the last one.
  Health::Value = 3;
  StepUntil(0.5);
  Ref<GameObject> ball = Fire();
  auto path = Follow(ball, 1.0);
  bool inBeam = false;  // the beam spans x -1.5..1.5, y 2.1..3.1, z -5.5..-2.5
  // The samples are ball centres, so the beam's y and z ranges are widened by 0.2 to count a ball
  // that touches it with its edge. Without this check the test would also pass if the second
  // contact never happened.
  for (const Sample& s : path)
    inBeam = inBeam || (s.position.y > 1.9f && s.position.y < 3.3f && s.position.z > -5.7f && s.position.z < -2.3f);
  ASSERT_TRUE(inBeam) << "the ball should reach the beam on its way back";
  EXPECT_EQ(Health::Value, 2);
  EXPECT_EQ(wallHitSound.Count(), 1);
}

class BallTwoBarrelObstacleTest : public BallObstacleTest {
 protected:
  void Prepare() override {
    cannon = 10;
    BallObstacleTest::Prepare();
  }
};

TEST_F(BallTwoBarrelObstacleTest, AThrownBackBallDriftsSidewaysByItsStartXPerSecondAndKeepsSpinning) {
  StartPlay();
  StepUntil(0.5);
  Ref<GameObject> ball = Fire();
  ASSERT_TRUE(ball);
  UntilThrownBack(ball->GetComponent<Ball>());
  auto path = Follow(ball, 0.3);
  int steps = 0;
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i].position.z == path[i - 1].position.z) continue;
    // The ball's start x serves as its sideways speed: from the left barrel at -0.3 it moves -0.3
    // * 0.02 = -0.006 a step.
    EXPECT_NEAR(path[i].position.x - path[i - 1].position.x, -0.3f * 0.02f, 1e-5f);
    EXPECT_LT(std::abs(glm::dot(path[i].rotation, path[i - 1].rotation)), 0.99999f) << "step " << i;
    ++steps;
  }
  // 0.3 s holds 15 fixed steps, so at least 10 must have been compared.
  EXPECT_GE(steps, 10);
}

class BallGrenadeObstacleTest : public BallObstacleTest {
 protected:
  void Prepare() override {
    floats["Cannon0Perk7"] = 1.f;  // every volley a grenade
    BallObstacleTest::Prepare();
  }
};

TEST_F(BallGrenadeObstacleTest, AGrenadeThrownBackByAnObstacleExplodesOnlyAtACylinder) {
  StartPlay();
  Health::Value = 3;
  StepUntil(0.5);
  Ref<GameObject> ball = Fire();
  ASSERT_EQ(spawns[0].type, Boosters::BoosterType::Bomb);
  Ball* b = ball->GetComponent<Ball>();
  UntilThrownBack(b);
  // Gives a blast wrongly set off by the wall a few frames to show before its absence is checked.
  Steps(5);
  EXPECT_EQ(Health::Value, 2);
  ASSERT_TRUE(ball);
  EXPECT_EQ(app->scene().Find("Explosion"), nullptr);
  // A thrown-back ball still meets cylinders.
  Collision c;
  // The contact is made by hand and carries no contact points; the touched object alone has to set
  // off the grenade.
  c.gameObject = Object("Keeper");
  b->OnCollisionEnter(c);
  // The ball is removed at the end of the frame, so its Ref turns false only after this step.
  Step();
  EXPECT_FALSE(ball);
  EXPECT_NE(app->scene().Find("Explosion"), nullptr);
}

class BallGrenadeTest : public BallTest {
 protected:
  void Prepare() override {
    layout = 153;
    floats["Cannon0Perk7"] = 1.f;
    BallTest::Prepare();
  }
};

TEST_F(BallGrenadeTest, TheBlastSoundsOncePerPlainCylinderInReachAndNotForWatchingOnes) {
  StartPlay();
  StepUntil(0.5);
  Ref<GameObject> ball = Fire();
  double end = Time::time + 1.0;
  while (ball && Time::time < end) Step();
  ASSERT_FALSE(ball) << "the grenade goes off at the first cylinder";
  auto cyl = [this](const char* name) { return Object(name)->GetComponent<CylinderBase>(); };
  EXPECT_EQ(explosionSound.Count(), 2);  // "Hit" and "Near"; "Watching" is silent, "Far" out of reach
  EXPECT_TRUE(cyl("Hit")->ForceAdded);
  EXPECT_TRUE(cyl("Near")->ForceAdded);
  EXPECT_TRUE(cyl("Watching")->ForceAdded);
  EXPECT_FALSE(cyl("Far")->ForceAdded);
  // ForceAdded is set at the blast itself, but a velocity needs a fixed step to build up. Three
  // frames last 0.05 s and hold at least two.
  Steps(3);
  EXPECT_GT(glm::length(cyl("Near")->MyRigidbody()->velocity()), 1.f);
  EXPECT_GT(glm::length(cyl("Watching")->MyRigidbody()->velocity()), 1.f);
  EXPECT_LT(glm::length(cyl("Far")->MyRigidbody()->velocity()), 0.1f);
  ASSERT_NE(app->scene().Find("Explosion"), nullptr);
  // The effect removes itself; about two seconds after the blast it must be gone.
  StepUntil(Time::time + 2.1);
  EXPECT_EQ(app->scene().Find("Explosion"), nullptr);
}

TEST_F(BallGrenadeTest, AGrenadeTouchingTwoCylindersInOneStepGoesOffOnce) {
  StartPlay();
  GameObject* grenade = Cannon::SpawnProjectile("Prefabs/Projectiles/Ball_Bomb", Object("Hit")->transform().position());
  Ball* b = grenade->GetComponent<Ball>();
  ASSERT_EQ(b->MyType, Boosters::BoosterType::Bomb);
  // Both contacts of one step reach the ball before its removal at the end of the frame.
  for (const char* name : {"Hit", "Near"}) {
    Collision col;
    col.gameObject = Object(name);
    col.contacts.push_back({Object(name)->transform().position(), glm::vec3(0, 0, -1)});
    b->OnCollisionEnter(col);
  }
  EXPECT_EQ(explosionSound.Count(), 2) << "one blast: a sound for each of the two plain cylinders in reach";
  Step();
  // Counts the scene's root objects by name, because Find returns a single object and would hide a
  // second blast.
  int blasts = 0;
  for (GameObject* g : app->scene().Roots()) blasts += g->name == "Explosion";
  EXPECT_EQ(blasts, 1);
}

TEST_F(BallGrenadeTest, TheBlastReachesACylinderWhoseNearestPointIsWithinThreeUnits) {
  StartPlay();
  Cannon::OnShoot.Invoke();  // the cylinders come alive as at a shot
  // 2.25 from "Far"'s surface (its centre is at x 4.5, its radius 0.25): in reach of a blast of 3.
  GameObject* grenade = Cannon::SpawnProjectile("Prefabs/Projectiles/Ball_Bomb", {2.f, 0.5f, 5.f});
  Collision col;
  col.gameObject = Object("Hit");
  // The contact is at x 0.25, 4 units from the surface of "Far" and out of reach. "Far" is pushed
  // because the blast is centred on the ball at x 2.
  col.contacts.push_back({{0.25f, 0.5f, 5.f}, glm::vec3(-1, 0, 0)});
  grenade->GetComponent<Ball>()->OnCollisionEnter(col);
  auto* far = Object("Far")->GetComponent<CylinderBase>();
  EXPECT_TRUE(far->ForceAdded);
  Steps(3);
  EXPECT_GT(glm::length(far->MyRigidbody()->velocity()), 1.f);
}

class BallPushTest : public BallTest {
 protected:
  void Prepare() override {
    layout = 155;  // two cylinders hanging in the air, far apart
    BallTest::Prepare();
  }
};

TEST_F(BallPushTest, APushHasAnUpAndForwardPartOf4000AndASidewaysPartFromTheAngle) {
  StartPlay();
  CylinderBase* a = Object("AirA")->GetComponent<CylinderBase>();
  CylinderBase* b = Object("AirB")->GetComponent<CylinderBase>();
  // Both bodies have to leave the kinematic state first, as a kinematic body does not react to
  // forces.
  a->DisableKinematic();
  b->DisableKinematic();
  GameObject* holder = app->scene().CreateObject("Holder");
  // The second argument keeps the world position, so riding the holder does not move the cylinder.
  a->transform().SetParent(&holder->transform(), true);
  // A is touched on its left, B on its right, at mirrored angles.
  struct Hit {
    CylinderBase* cyl;
    // Both offsets are measured from the cylinder's centre. The ball lies farther out than the
    // point, so point minus ball aims at the centre.
    glm::vec3 ballOffset, pointOffset;
  };
  const Hit hits[] = {{a, {-0.6f, 0, -0.6f}, {-0.18f, 0, -0.18f}}, {b, {0.6f, 0, -0.6f}, {0.18f, 0, -0.18f}}};
  // The same normal goes to both contacts although they are mirrored. The sideways push still
  // comes out mirrored, as it depends on point minus ball and not on the normal.
  const glm::vec3 normal = glm::normalize(glm::vec3(-1, 0, -1));
  for (const Hit& h : hits) {
    glm::vec3 c = h.cyl->transform().position();
    GameObject* ball = Cannon::SpawnProjectile("Prefabs/Projectiles/Ball_Cannon0", c + h.ballOffset);
    Collision col;
    col.gameObject = h.cyl->gameObject();
    col.contacts.push_back({c + h.pointOffset, normal});
    ball->GetComponent<Ball>()->OnCollisionEnter(col);
    Destroy(ball);
  }
  EXPECT_EQ(a->gameObject()->parent(), nullptr) << "a touched cylinder leaves what it rides";
  OneFixedStep();
  // Mass and step length turn the force into a speed after one fixed step: 4000 / 20 * 0.02 = 4
  // upward and forward, with one step of gravity added to y.
  const float m = 20.f, h = 0.02f;
  const float g = Physics::gravity().y;
  glm::vec3 va = a->MyRigidbody()->velocity(), vb = b->MyRigidbody()->velocity();
  // d = normalize(point - ball) = (±0.707, 0, 0.707); v = normalize((0, 2, 4) - d).
  float side = glm::normalize(glm::vec3(0, 2, 4) - glm::normalize(glm::vec3(1, 0, 1))).x;
  // (0, 2, 4) - (0.707, 0, 0.707) has length 3.917, so side is -0.707 / 3.917 = -0.18 and A's
  // sideways speed is about -0.72. Only x uses the normalized vector; y and z get the full 4000.
  EXPECT_NEAR(va.x, side * 4000.f / m * h, 1e-3f);
  EXPECT_NEAR(vb.x, -side * 4000.f / m * h, 1e-3f);
  EXPECT_LT(va.x, 0.f) << "a touch on the left side pushes to the left";
  for (const glm::vec3& v : {va, vb}) {
    EXPECT_NEAR(v.y, 4000.f / m * h + g * h, 1e-3f);
    EXPECT_NEAR(v.z, 4000.f / m * h, 1e-3f);
  }
  EXPECT_TRUE(a->ForceAdded);
  StepUntil(Time::time + 0.55);
  EXPECT_FALSE(a->ForceAdded);
}

TEST_F(BallPushTest, HitEffectsAreTakenFromThePoolInTurnAtTheContact) {
  StartPlay();
  GameObject* cylinder = Object("AirA");
  Transform& pool = Object("HitEffect0")->transform();
  ASSERT_EQ(pool.childCount(), 4);
  const glm::vec3 n = glm::normalize(glm::vec3(0.3f, 0, -1));
  // Five hits on a pool of four: the last one comes back to child 0. Each ball is shifted by 0.1
  // in x, so the reused effect must also have moved.
  for (int i = 0; i < 5; ++i) {
    glm::vec3 bp = cylinder->transform().position() + glm::vec3(0.1f * i, 0, -2);
    GameObject* ball = Cannon::SpawnProjectile("Prefabs/Projectiles/Ball_Cannon0", bp);
    Collision col;
    col.gameObject = cylinder;
    col.contacts.push_back({bp + glm::vec3(0, 0, 0.3f), n});
    ball->GetComponent<Ball>()->OnCollisionEnter(col);
    Destroy(ball);
    GameObject* fx = pool.GetChild(i % 4)->gameObject();
    EXPECT_TRUE(fx->activeSelf()) << "hit " << i;
    // The effect is placed at the ball's centre, moved 0.01 against the normal, and not at the
    // contact point 0.3 further on.
    glm::vec3 at = bp - 0.01f * n;
    EXPECT_NEAR(glm::distance(fx->transform().position(), at), 0.f, 1e-5f) << "hit " << i;
    // It looks at the point -n taken as a position.
    glm::vec3 look = glm::normalize(-n - at);
    EXPECT_NEAR(glm::dot(fx->transform().forward(), look), 1.f, 1e-4f) << "hit " << i;
    Step();
  }
}

class BallSideBySideTest : public BallTest {
 protected:
  void Prepare() override {
    layout = 154;  // two cylinders 0.3 left and right of the line of fire
    BallTest::Prepare();
  }
};

TEST_F(BallSideBySideTest, CylindersHitOnTheLeftAndOnTheRightMoveApart) {
  StartPlay();
  StepUntil(0.5);
  Ref<GameObject> ball = Fire();
  CylinderBase* left = Object("Left")->GetComponent<CylinderBase>();
  CylinderBase* right = Object("Right")->GetComponent<CylinderBase>();
  double end = Time::time + 1.0;
  while (!left->ForceAdded && Time::time < end) Step();
  ASSERT_TRUE(left->ForceAdded);
  // Checked in the very frame in which the left one was touched, so both contacts must come from
  // the same ball at the same time.
  EXPECT_TRUE(right->ForceAdded);
  EXPECT_TRUE(ball) << "only a grenade ends its flight at a cylinder";
  Steps(3);
  glm::vec3 vl = left->MyRigidbody()->velocity(), vr = right->MyRigidbody()->velocity();
  EXPECT_LT(vl.x * vr.x, 0.f) << "opposite sideways";
  // The contacts come from the physics engine here and are not exactly mirrored, so 10 percent
  // plus 0.05 is allowed. The check on z below rules out a match of two cylinders that barely
  // moved.
  EXPECT_NEAR(vl.x, -vr.x, 0.1f * std::abs(vl.x) + 0.05f);
  EXPECT_NEAR(vl.y, vr.y, 0.1f * std::abs(vl.y) + 0.05f);
  EXPECT_NEAR(vl.z, vr.z, 0.1f * std::abs(vl.z) + 0.05f);
  EXPECT_GT(vl.z, 1.f);
}
