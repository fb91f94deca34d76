/*
 * Presses a simulated screen and checks what the cannon sends out: how many volleys, which balls,
 * where from, when and how big. The tests compare two records, shots for accepted volleys and
 * spawns for single balls, so a three-ball row adds one to the first and three to the second. The
 * derived fixtures choose a cannon, stored numbers or a layout in Prepare, before the base version
 * runs and long before StartPlay. A typical test then steps past the start delay to 0.5 s,
 * presses, and steps on until the last ball of the volley has left. Cannon choice, boosters,
 * temporary perks and game condition are varied one at a time against that path.
 */
#include <cmath>

#include "game/ShootingFixture.h"
#include "platform/anim/AnimatorComponent.h"
#include "platform/fx/ParticleSystem.h"
#include "level/UpgradeOffer.h"

using namespace gf;
using BoosterType = Boosters::BoosterType;

namespace {
// One frame at 60 per second. Shots can leave only on a frame, so timing checks allow one frame of
// lateness.
constexpr double kFrame = 1.0 / 60.0;

// The time from one ball to the next of a row: 0.05 s, reached on the first frame at or after it.
void ExpectRowGap(double gap) {
  // Three frames make exactly 0.05 s, so rounding decides whether a ball leaves on the third frame
  // or on the fourth, at 0.0667 s. The 1e-6 accepts either.
  EXPECT_GE(gap, 0.05 - 1e-6);
  EXPECT_LE(gap, 0.05 + kFrame + 1e-6);
}
}  // namespace

class CannonTest : public ShootingFixture {};

// The press comes at 0.15 s, inside the 0.2 s start delay, and stays down until 0.8 s. A cannon
// that looked at the held state rather than at the moment of pressing would fire at 0.2 s and fail
// here.
TEST_F(CannonTest, APressInTheFirstFifthOfASecondFiresNothingAndIsForgotten) {
  StartPlay();
  StepUntil(0.15);
  Hold(true);
  StepUntil(0.8);  // held on past the start delay: a held press is not a new one
  EXPECT_EQ(shots, 0);
  EXPECT_TRUE(spawns.empty());
  // The release gets a frame of its own, so that the tap after it counts as a new press.
  Hold(false);
  Step();
  Tap();
  EXPECT_EQ(shots, 1);
  EXPECT_EQ(spawns.size(), 1u);
}

// The condition is set back to NotStarted by hand once play has begun. Stepping to 0.5 s takes the
// start delay out of the question, so the condition alone explains the missing shots. Both a
// finished tap and a press still held when the level starts must be lost.
TEST_F(CannonTest, PressesBeforeTheLevelHasStartedAreNotRemembered) {
  StartPlay();
  UiManager::gameCondition = GameCondition::NotStarted;
  StepUntil(0.5);
  Tap();
  Hold(true);
  Step();
  UiManager::gameCondition = GameCondition::Started;
  Steps(30);
  EXPECT_EQ(shots, 0);
  Hold(false);
  Step();
  Tap();
  EXPECT_EQ(shots, 1);
}

// Runs without StartPlay, because the tap-to-start overlay has to be up still for the first tap to
// land on it.
TEST_F(CannonTest, APressOverUiFiresNothing) {
  Step();
  StepUntil(0.5);
  Tap();  // lands on the tap-to-start overlay, which it dismisses
  EXPECT_EQ(shots, 0);
  EXPECT_FALSE(Object("TapToStart")->activeSelf());
  // "x2 5m": no ad is ready, so it does nothing else.
  const glm::vec2 multiplierButton = Object("multiplier5minBut")->GetComponent<RectTransform>()->ScreenRect().center();
  // Shows that the point really lies over UI; otherwise zero shots below would prove nothing.
  ASSERT_TRUE(UiInput::IsOverUi(app->scene(), multiplierButton));
  Hold(true, multiplierButton);
  Step();
  Hold(false, multiplierButton);
  Step();
  EXPECT_EQ(shots, 0);
  Tap();
  EXPECT_EQ(shots, 1);
}

struct PressCase {
  const char* name;
  int cannon;
  float shootDelay;
  bool temporaryFireRate;
  int spacingFrames;
  int expectedShots;  // of six presses
};

class CannonPressTimingTest : public CannonTest, public ::testing::WithParamInterface<PressCase> {
 protected:
  // The values are set first and the base Prepare is called after them; the other overrides here
  // keep the same order.
  void Prepare() override {
    cannon = GetParam().cannon;
    floats["ShootDelay"] = GetParam().shootDelay;
    CannonTest::Prepare();
  }
};

// A press inside the interval is lost and does not restart the wait. With 0.25 s and a press each
// 0.2 s, those at 0, 0.4 and 0.8 s fire while those at 0.2, 0.6 and 1.0 s are dropped, which makes
// 3. A queue would turn the dropped ones into later shots and raise the count.
TEST_P(CannonPressTimingTest, AnEarlyPressIsDroppedNotQueued) {
  const PressCase& c = GetParam();
  StartPlay();
  // Kind 1 is the fire-rate perk. It halves the interval, from 0.25 to 0.125 s in the cases that
  // use it.
  if (c.temporaryFireRate) UpgradeOffer::temporaryPerks.push_back({1, 100.f});
  StepUntil(0.5);
  TapEvery(c.spacingFrames, 6);
  EXPECT_EQ(shots, c.expectedShots);
}

// The interval is ShootDelay x F: F is 1 without perks, 1.6 for cannon 3 (fire rate -0.6),
// 0.45 for cannon 1 (+0.55), halved by a temporary fire-rate perk.
INSTANTIATE_TEST_SUITE_P(
    CannonPresses, CannonPressTimingTest,
    ::testing::Values(PressCase{"Delay025Every02s", 0, 0.25f, false, 12, 3},
                      PressCase{"Delay025Every03s", 0, 0.25f, false, 18, 6},
                      PressCase{"Delay05Every04s", 0, 0.5f, false, 24, 3},
                      PressCase{"Cannon3Every035s", 3, 0.25f, false, 21, 3},
                      PressCase{"Cannon3Every045s", 3, 0.25f, false, 27, 6},
                      PressCase{"Cannon1Every01s", 1, 0.25f, false, 6, 3},
                      PressCase{"Cannon1Every015s", 1, 0.25f, false, 9, 6},
                      PressCase{"TemporaryPerkEvery01s", 0, 0.25f, true, 6, 3},
                      PressCase{"TemporaryPerkEvery015s", 0, 0.25f, true, 9, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// A cannon and the length of the row that one press of it sends.
struct RowCase {
  int cannon;
  int balls;
};

class CannonRowTest : public CannonTest, public ::testing::WithParamInterface<RowCase> {
 protected:
  void Prepare() override {
    cannon = GetParam().cannon;
    CannonTest::Prepare();
  }
};

// Ties the whole press together: one shot counted, n balls from the same point, one sound for the
// row rather than one a ball, and a muzzle effect that starts when the last ball is out.
TEST_P(CannonRowTest, APressFiresTheRowFiftyMillisecondsApartThenTheMuzzleEffect) {
  const int n = GetParam().balls;
  StartPlay();
  auto* muzzle = Object("CannonPS" + std::to_string(cannon))->GetComponent<ParticleSystem>();
  StepUntil(0.5);
  Tap();
  // Zero stands for "not seen playing yet", so the count is taken on the first frame that shows
  // the effect with balls already out.
  size_t ballsWhenMuzzlePlayed = 0;
  // Thirty frames are half a second. The longest row here has three balls, whose two gaps take at
  // most 4 frames each, so there is ample room.
  for (int i = 0; i < 30; ++i) {
    // Looked at before stepping, so that the state right after the tap is seen too.
    if (muzzle->isPlaying() && ballsWhenMuzzlePlayed == 0) ballsWhenMuzzlePlayed = spawns.size();
    Step();
  }
  EXPECT_EQ(shots, 1);
  // Stops the test on a wrong count, since the loop below indexes up to n - 1.
  ASSERT_EQ(spawns.size(), static_cast<size_t>(n));
  for (int i = 1; i < n; ++i) ExpectRowGap(spawns[i].time - spawns[i - 1].time);
  for (const Spawn& s : spawns) {
    EXPECT_NEAR(s.position.x, 0.f, 1e-5f);
    EXPECT_NEAR(s.position.y, 0.8f, 1e-5f);
    EXPECT_NEAR(s.position.z, -6.95f, 1e-5f);
  }
  EXPECT_EQ(ballsWhenMuzzlePlayed, static_cast<size_t>(n));
  EXPECT_EQ(cannonSound.Count(), 1);
}

INSTANTIATE_TEST_SUITE_P(CannonRows, CannonRowTest,
                         ::testing::Values(RowCase{0, 1}, RowCase{3, 2}, RowCase{6, 3}, RowCase{7, 2}),
                         [](const auto& info) { return "Cannon" + std::to_string(info.param.cannon); });

// The two points one press fires from. The test expects the ball from low to be recorded before
// the one from high.
struct TwoPointCase {
  int cannon;
  glm::vec3 low, high;
};

class CannonTwoPointTest : public CannonTest, public ::testing::WithParamInterface<TwoPointCase> {
 protected:
  void Prepare() override {
    cannon = GetParam().cannon;
    CannonTest::Prepare();
  }
};

// Two volleys are fired to show that the pair of points stays the same from one press to the next,
// unlike the alternating barrels of cannon 10.
TEST_P(CannonTwoPointTest, EachPressFiresFromBothPointsAtOnce) {
  StartPlay();
  StepUntil(0.5);
  Tap();
  // 28 frames are 0.467 s, longer than the slowest wait of these cannons.
  Steps(28);  // cannon 15 waits 0.375 s between shots
  Tap();
  Steps(5);
  EXPECT_EQ(shots, 2);
  ASSERT_EQ(spawns.size(), 4u);
  // Volley v fills entries 2v and 2v + 1, low point first.
  for (size_t v = 0; v < 2; ++v) {
    const Spawn& a = spawns[2 * v];
    const Spawn& b = spawns[2 * v + 1];
    // Compared exactly: both balls leave in the same frame and so carry the same clock reading.
    EXPECT_EQ(a.time, b.time);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(a.position[k], GetParam().low[k], 1e-5f) << "volley " << v;
      EXPECT_NEAR(b.position[k], GetParam().high[k], 1e-5f) << "volley " << v;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CannonTwoVertical, CannonTwoPointTest,
                         ::testing::Values(TwoPointCase{1, {0, 0.862f, -6.216f}, {0, 1.377f, -7.602f}},
                                           TwoPointCase{11, {0, 0.8f, -6.95f}, {0, 1.3f, -8.f}},
                                           TwoPointCase{15, {0, 0.7f, -6.95f}, {0, 1.2f, -8.f}}),
                         [](const auto& info) { return "Cannon" + std::to_string(info.param.cannon); });

// The expected scale is the cannon's own size times 1.5 when the temporary perk runs: cannon 4 has
// 1.5, and 1.5 x 1.5 = 2.25 with the perk.
struct SizeCase {
  int cannon;
  bool temporarySize;
  float scale;
};

class CannonBallSizeTest : public CannonTest, public ::testing::WithParamInterface<SizeCase> {
 protected:
  void Prepare() override {
    cannon = GetParam().cannon;
    CannonTest::Prepare();
  }
};

TEST_P(CannonBallSizeTest, BallsAreScaledByTheSizePerkAndTheTemporaryPerk) {
  StartPlay();
  // Kind 2 is the size perk. It goes in before the shot, so the ball is spawned with it already
  // active.
  if (GetParam().temporarySize) UpgradeOffer::temporaryPerks.push_back({2, 100.f});
  StepUntil(0.5);
  Tap();
  ASSERT_FALSE(spawns.empty());
  // The three axes are checked one by one, so the ball has to stay round.
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(spawns[0].scale[k], GetParam().scale);
}

INSTANTIATE_TEST_SUITE_P(CannonSizes, CannonBallSizeTest,
                         ::testing::Values(SizeCase{0, false, 1.f}, SizeCase{4, false, 1.5f}, SizeCase{1, false, 0.5f},
                                           SizeCase{0, true, 1.5f}, SizeCase{4, true, 2.25f}),
                         [](const auto& info) {
                           return "Cannon" + std::to_string(info.param.cannon) +
                                  (info.param.temporarySize ? "Temporary" : "");
                         });

// Reads the magazine through the labels and objects the player sees. The bullet counter and the
// reload countdown take turns: one is hidden while the other shows.
class CannonMachineGunTest : public CannonTest {
 protected:
  void Prepare() override {
    cannon = 5;  // machine-gun delay 3 s, no fire-rate perk
    CannonTest::Prepare();
  }
  std::string ReloadText() { return TextOf("MachineGunTypeReloadTime"); }
  bool CounterShown() { return Object("MachineGunTypeBulletsCount")->activeSelf(); }
  bool ReloadShown() { return Object("MachineGunTypeReloadRootGO")->activeSelf(); }
};

// Follows one magazine from full to empty to full again: five shots on a held press, a
// three-second countdown in tenths, then a sixth shot on a new press.
TEST_F(CannonMachineGunTest, HoldingEmptiesTheMagazineThenItReloadsInThreeSeconds) {
  StartPlay();
  EXPECT_TRUE(Object("MachineGunTypeCountRoot")->activeSelf());
  EXPECT_EQ(TextOf("MachineGunTypeBulletsCount"), "5");
  StepUntil(0.5);
  Hold(true);
  std::vector<double> shotTimes;
  std::vector<std::string> counter, reload;
  // Ends at five shots or at 2 s, so a gun that stops early fails the count below instead of
  // looping for ever. Five shots from 0.5 s on need less than half a second.
  while (shotTimes.size() < 5 && Time::time < 2) {
    int before = shots;
    Step();
    if (shots > before) {
      shotTimes.push_back(Time::time);
      counter.push_back(TextOf("MachineGunTypeBulletsCount"));
    }
  }
  ASSERT_EQ(shotTimes.size(), 5u);
  EXPECT_NEAR(shotTimes[0], 0.5 + kFrame, 1e-6);  // a fresh press fires at once
  for (size_t i = 1; i < shotTimes.size(); ++i) {
    EXPECT_GT(shotTimes[i] - shotTimes[i - 1], 0.1 - 1e-6) << "shot " << i;
    EXPECT_LE(shotTimes[i] - shotTimes[i - 1], 0.1 + kFrame + 1e-6) << "shot " << i;
  }
  // Four readings are compared. By the fifth shot the counter has given way to the reload display.
  EXPECT_EQ(counter[0], "4");
  EXPECT_EQ(counter[1], "3");
  EXPECT_EQ(counter[2], "2");
  EXPECT_EQ(counter[3], "1");
  EXPECT_FALSE(CounterShown());
  EXPECT_TRUE(ReloadShown());
  // Taken on the frame of the fifth shot. It gives the loop below a last text to compare with, and
  // it must already read 2.9.
  reload.push_back(ReloadText());

  // Still held through the reload, released half way: nothing fires while the magazine is empty.
  double refilledAt = -1;
  while (Time::time < shotTimes[4] + 3.5) {
    if (Time::time > shotTimes[4] + 1.5) Hold(false);
    Step();
    // A text is added when it differs from the last one. A tenth lasts about six frames, so each
    // value appears once, and a skipped or repeated tenth breaks the comparison.
    if (ReloadShown() && ReloadText() != reload.back()) reload.push_back(ReloadText());
    // Keeps the first frame on which the counter is back, which marks the refill.
    if (refilledAt < 0 && CounterShown()) refilledAt = Time::time;
  }
  EXPECT_EQ(shots, 5);
  std::vector<std::string> expected;
  // Builds 2.9, 2.8 and so on down to 0. Whole seconds are shown without a decimal: 29 gives
  // "2.9", 20 gives "2", 0 gives "0".
  for (int tenths = 29; tenths >= 0; --tenths)
    expected.push_back(tenths % 10 == 0 ? std::to_string(tenths / 10)
                                        : std::to_string(tenths / 10) + "." + std::to_string(tenths % 10));
  EXPECT_EQ(reload, expected);
  EXPECT_NEAR(refilledAt - shotTimes[4], 3.0, 1.5 * kFrame);
  EXPECT_FALSE(ReloadShown());
  EXPECT_EQ(TextOf("MachineGunTypeBulletsCount"), "5");
  EXPECT_EQ(TheCannon()->machineGunBullets(), 5);
  // The release was stepped through during the reload, so this is a new press, and it fires on the
  // next frame.
  Hold(true);
  Step();
  EXPECT_EQ(shots, 6);
  EXPECT_EQ(TextOf("MachineGunTypeBulletsCount"), "4");
}

// One second of firing at no more than 0.117 s a shot gives at least eight shots, more than the
// five in the magazine. Neither the count nor its label may move meanwhile.
TEST_F(CannonMachineGunTest, AMachineGunBoosterSpendsNoBullets) {
  StartPlay();
  RunBooster(BoosterType::MachineGun);
  StepUntil(0.5);
  Hold(true);
  StepUntil(1.5);
  EXPECT_GE(shots, 8);
  EXPECT_EQ(TheCannon()->machineGunBullets(), 5);
  EXPECT_EQ(TextOf("MachineGunTypeBulletsCount"), "5");
}

TEST_F(CannonTest, OnlyMachineGunCannonsShowTheMagazine) {
  StartPlay();
  EXPECT_FALSE(Object("MachineGunTypeCountRoot")->activeSelf());
  StepUntil(0.5);
  Hold(true);
  StepUntil(1.5);  // a normal cannon fires once per press, however long it is held
  EXPECT_EQ(shots, 1);
}

class CannonBoosterTest : public CannonTest {
 protected:
  void Prepare() override {
    cannon = 6;  // three balls in a row
    CannonTest::Prepare();
  }
};

// The booster takes the place of the cannon's own row: each shot sends one ball and costs one
// round, where cannon 6 would send three.
TEST_F(CannonBoosterTest, AMachineGunBoosterFiresSingleBallsWhileHeld) {
  StartPlay();
  RunBooster(BoosterType::MachineGun);
  // Set after the booster has started, so that 50 is the number the shots are taken from.
  Boosters::AmmoCount = 50;
  StepUntil(0.5);
  Hold(true);
  StepUntil(1.5);
  Hold(false);
  // Lets a ball still on its way out appear before balls and shots are compared.
  Steps(5);
  ASSERT_GE(shots, 8);
  // The first shot leaves at about 0.517 s and the tenth at 1.417 s at the earliest; an eleventh
  // would fall after the release at 1.5 s.
  EXPECT_LE(shots, 10);  // one every 0.1 s at most
  EXPECT_EQ(spawns.size(), static_cast<size_t>(shots));
  for (size_t i = 1; i < spawns.size(); ++i) {
    EXPECT_GT(spawns[i].time - spawns[i - 1].time, 0.1 - 1e-6);
    EXPECT_EQ(spawns[i].type, BoosterType::MachineGun);
  }
  EXPECT_EQ(Boosters::AmmoCount, 50 - shots);
}

// Twelve frames cover the whole row, whose two gaps take at most four frames each.
TEST_F(CannonBoosterTest, AVolleyLeavesItsBallsOneAfterAnotherAFixedSpellApart) {
  StartPlay();
  StepUntil(0.5);
  Tap();
  Steps(12);
  ASSERT_EQ(spawns.size(), 3u) << "one tap, the whole row";
  EXPECT_EQ(shots, 1);
  for (size_t i = 1; i < spawns.size(); ++i) {
    const double gap = spawns[i].time - spawns[i - 1].time;
    EXPECT_GE(gap, 0.05 - 1e-6) << i;  // apart, so they do not meet in the air
    EXPECT_LE(gap, 0.05 + 1.0 / 60 + 1e-6) << i;
  }
}

// The three balls are checked by name, since a booster applied to the first ball alone would still
// pass a look at spawns[0].
TEST_F(CannonBoosterTest, AnActiveBoosterFiresItsProjectileForTheWholeRow) {
  StartPlay();
  RunBooster(BoosterType::BallSize);
  StepUntil(0.5);
  Tap();
  Steps(10);
  ASSERT_EQ(spawns.size(), 3u);
  for (const Spawn& s : spawns) EXPECT_EQ(s.ball->name, "Ball_BallSize");
}

class CannonDrawTest : public CannonTest {
 protected:
  void Prepare() override {
    floats["Cannon0Perk6"] = 0.25f;  // magnet
    floats["Cannon0Perk7"] = 0.5f;   // grenade, when the magnet draw fails
    CannonTest::Prepare();
  }
};

TEST_F(CannonDrawTest, MagnetThenGrenadeDrawsOverrideTheBoostersProjectile) {
  StartPlay();
  RunBooster(BoosterType::MachineGun);  // fast single-ball volleys
  StepUntil(0.5);
  Hold(true);
  while (shots < 240) Step();
  Hold(false);
  int magnet = 0, grenade = 0, booster = 0;
  // Each comparison adds 0 or 1, so the three sums count the balls by kind.
  for (const Spawn& s : spawns) {
    magnet += s.type == BoosterType::Magnet;
    grenade += s.type == BoosterType::Bomb;
    booster += s.type == BoosterType::MachineGun;
  }
  // Also fails if a shot sent more than one ball or a ball of a fourth kind.
  EXPECT_EQ(magnet + grenade + booster, 240);
  // 1/4 magnets; of the rest half grenades: 60, 90 and 90 expected.
  EXPECT_NEAR(magnet, 60, 22);
  // The bounds leave room for chance. For 240 draws at 0.375 the standard deviation is 7.5, so 25
  // is a little over three of them; the 22 for magnets compares with 6.7 in the same way.
  EXPECT_NEAR(grenade, 90, 25);
  EXPECT_NEAR(booster, 90, 25);
}

class CannonTwoBarrelTest : public CannonTest {
 protected:
  void Prepare() override {
    cannon = 10;
    floats["Cannon10Perk6"] = 1.f;  // a magnet draw would always win, but two barrels make none
    CannonTest::Prepare();
  }
};

// Three volleys must go left, right, left, with flash and kick on the barrel that fired and no
// sign on the other. The names of the balls show that no magnet was drawn.
TEST_F(CannonTwoBarrelTest, VolleysAlternateBarrelsAndMakeNoMagnetDraw) {
  StartPlay();
  ASSERT_NE(TheCannon()->twoBarrels(), nullptr);
  auto* muzzle = Object("CannonPS10")->GetComponent<ParticleSystem>();
  // Each barrel has its own flash and kick, and only the barrel that fired shows them.
  ParticleSystem* flash[2] = {Object("FlashL")->GetComponent<ParticleSystem>(),
                              Object("FlashR")->GetComponent<ParticleSystem>()};
  AnimatorComponent* kick[2] = {Object("BarrelL")->GetComponent<AnimatorComponent>(),
                                Object("BarrelR")->GetComponent<AnimatorComponent>()};
  StepUntil(0.5);
  bool muzzlePlayed = false;
  for (int v = 0; v < 3; ++v) {
    Tap();
    bool flashed[2] = {false, false}, kicked[2] = {false, false};
    // 17 frames (0.283 s) are long enough to catch flash and kick and to let the next tap fire.
    for (int i = 0; i < 17; ++i) {
      // The three flags stay set once seen, so an effect that ends within the window still counts.
      // Sampling before Step includes the moment right after the tap.
      muzzlePlayed = muzzlePlayed || muzzle->isPlaying();
      for (int b = 0; b < 2; ++b) {
        flashed[b] = flashed[b] || flash[b]->isPlaying();
        kicked[b] = kicked[b] || kick[b]->animator()->CurrentState() == "Shoot";
      }
      Step();
    }
    const int fired = v % 2;  // left, right, left
    EXPECT_TRUE(flashed[fired] && kicked[fired]) << "volley " << v;
    EXPECT_FALSE(flashed[1 - fired] || kicked[1 - fired]) << "volley " << v;
  }
  ASSERT_EQ(spawns.size(), 3u);
  const float xs[] = {-0.3f, 0.3f, -0.3f};
  for (size_t v = 0; v < 3; ++v) {
    EXPECT_NEAR(spawns[v].position.x, xs[v], 1e-5f) << "volley " << v;
    EXPECT_NEAR(spawns[v].position.y, 0.8f, 1e-5f);
    EXPECT_NEAR(spawns[v].position.z, -6.95f, 1e-5f);
    EXPECT_EQ(spawns[v].ball->name, "Ball_Cannon10");
  }
  // The index switches after each volley: 0, 1, 0, and 1 after the third.
  EXPECT_EQ(TheCannon()->twoBarrels()->curBarrelIndex(), 1);
  EXPECT_FALSE(muzzlePlayed);  // the cannon's own muzzle effect belongs to one-barrel volleys
}

class CannonTwoBarrelRowTest : public CannonTest {
 protected:
  void Prepare() override {
    cannon = 10;
    floats["Cannon10Perk10"] = 3;   // rows of three
    floats["ShootDelay"] = 0.02f;  // so that a second volley starts while the first runs
    CannonTest::Prepare();
  }
};

// Each ball leaves from the barrel that is current at that moment, not from one fixed when its
// volley began. Both volleys start on the left. The first switches to the right with its third
// ball, so the last ball of the second leaves from the right, and the end of that volley switches
// back to 0.
TEST_F(CannonTwoBarrelRowTest, OverlappingVolleysEachSwitchTheBarrelWhenTheyEnd) {
  StartPlay();
  StepUntil(0.5);
  Tap();
  Tap();
  Steps(20);
  EXPECT_EQ(shots, 2);
  ASSERT_EQ(spawns.size(), 6u);
  // Balls in order: first, second, first, second, first (it ends), second from the other barrel.
  const float xs[] = {-0.3f, -0.3f, -0.3f, -0.3f, -0.3f, 0.3f};
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(spawns[i].position.x, xs[i], 1e-5f) << "ball " << i;
  EXPECT_EQ(TheCannon()->twoBarrels()->curBarrelIndex(), 0);
}

// The magnet chance of this fixture is 1, so a draw would replace the bomb. Ball name and type
// together show that the booster's projectile came through.
TEST_F(CannonTwoBarrelTest, ABoosterProjectileIsLoadedByItsTypeName) {
  StartPlay();
  RunBooster(BoosterType::Bomb);
  StepUntil(0.5);
  Tap();
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_EQ(spawns[0].ball->name, "Ball_Bomb");
  EXPECT_EQ(spawns[0].type, BoosterType::Bomb);
}

class CannonEmptyLayoutTest : public CannonTest {
 protected:
  void Prepare() override {
    layout = 0;  // no cylinder: won at the one-second mark
    CannonTest::Prepare();
  }
};

// The tap during Finished is what closes the cannon for good. The condition is then put back to
// Started, so a cannon that asked the condition anew at each press would fire on the second tap.
TEST_F(CannonEmptyLayoutTest, ShotsStopForGoodOnceAPressMeetsAFinishedLevel) {
  StartPlay();
  StepUntil(1.5);
  ASSERT_EQ(UiManager::gameCondition, GameCondition::Finished);
  Tap();
  EXPECT_TRUE(TheCannon()->finished());
  UiManager::gameCondition = GameCondition::Started;
  // Half a second of waiting, so that the interval between shots cannot be what stops the next
  // tap.
  Steps(30);
  Tap();
  EXPECT_EQ(shots, 0);
}

class CannonIndexTest : public CannonTest, public ::testing::WithParamInterface<int> {
 protected:
  void Prepare() override {
    cannon = GetParam();
    CannonTest::Prepare();
    // Created after the base Prepare and before StartPlay, so the warning has to be logged from
    // StartPlay on to be found.
    capture = std::make_unique<log::Capture>();
  }
  std::unique_ptr<log::Capture> capture;
};

// The bad index must be replaced everywhere it is used: in CurCannon, in the perk lookup, where a
// factor of 1 means no fire-rate perk, and in the name of the ball.
TEST_P(CannonIndexTest, AStoredCannonOutsideTheTableFallsBackToCannonZero) {
  StartPlay();
  EXPECT_TRUE(capture->Has("CurCannon " + std::to_string(GetParam()) + " is not a cannon; using 0"));
  EXPECT_EQ(TheCannon()->CurCannon, 0);
  EXPECT_FLOAT_EQ(TheCannon()->GetCurPerkBonus(Perk::fireRate), 1.f);
  StepUntil(0.5);
  Tap();
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_EQ(spawns[0].ball->name, "Ball_Cannon0");
}

INSTANTIATE_TEST_SUITE_P(CannonOutOfRange, CannonIndexTest, ::testing::Values(17, -1, -40, 1000),
                         [](const auto& info) {
                           // Test names may not hold a minus sign, so -40 becomes Minus40.
                           return info.param < 0 ? "Minus" + std::to_string(-info.param) : std::to_string(info.param);
                         });

class CannonHitEffectTest : public CannonTest {
 protected:
  void Prepare() override {
    ints["CurHit"] = 4;
    CannonTest::Prepare();
  }
};

// Goes through the nine groups, 0 to 8, so a group left on besides the chosen one is noticed as
// well.
TEST_F(CannonHitEffectTest, TheChosenHitEffectGroupIsTheOnlyOneActive) {
  StartPlay();
  for (int g = 0; g < 9; ++g)
    EXPECT_EQ(Object("HitEffect" + std::to_string(g))->activeSelf(), g == 4) << "group " << g;
}

TEST_F(CannonTest, TheLastBallSpawnedIsTheCurrentBall) {
  StartPlay();
  // Before the first shot the cannon's own object stands in, so CurBall has something to return.
  EXPECT_EQ(Cannon::CurBall(), TheCannon()->gameObject());
  StepUntil(0.5);
  Tap();
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_EQ(Cannon::CurBall(), spawns[0].ball.Get());
  // 18 frames are 0.3 s, enough for the second tap to be accepted.
  Steps(18);
  Tap();
  ASSERT_EQ(spawns.size(), 2u);
  EXPECT_EQ(Cannon::CurBall(), spawns[1].ball.Get());
}
