/*
 * Plays a short stretch of a level and then checks what outlives it. Once the app is destroyed,
 * the cylinder lists, the shot callbacks and the instance pointers may hold nothing of the gone
 * scene, and after ResetRunState() the list from runstate::NotAtStart() must be empty. Both tests
 * go through PlayABit(), whose asserts on one shot and four cylinders make sure there is state to
 * leave behind.
 */
#include "base/RunState.h"
#include "game/Scenes.h"
#include "game/ShootingFixture.h"
#include "level/Health.h"
#include "world/Cylinder.h"
#include "level/UpgradeOffer.h"

using namespace gf;

// Layout 1: three plain cylinders and a watching one on a platform.
class RunStateTest : public ShootingFixture {
 protected:
  void Prepare() override {
    layout = 1;
    ShootingFixture::Prepare();
  }
  void PlayABit() {
    StartPlay();
    StepUntil(0.5);
    Tap();
    Steps(10);
    ASSERT_EQ(shots, 1);
    ASSERT_EQ(UiManager::CylindersCount(), 4);
  }
};

TEST_F(RunStateTest, TearingDownTheAppLeavesNoCylinderListedAndNoShotCallbackBoundToOne) {
  PlayABit();
  app.reset();
  EXPECT_EQ(UiManager::CylindersCount(), 0);
  EXPECT_TRUE(UiManager::AllCylinders.empty());
  EXPECT_TRUE(UiManager::AllCylindersWatching.empty());
  EXPECT_EQ(Cannon::OnShoot.size(), 1u);  // the fixture's own counter, bound to no object
  Cannon::OnShoot.Invoke();               // nothing of the gone scene may run
  EXPECT_EQ(shots, 2);
  EXPECT_EQ(Cannon::instance.Get(), nullptr);
  EXPECT_EQ(Cannon::CurBall(), nullptr);
  EXPECT_EQ(UiManager::instance.Get(), nullptr);
}

TEST_F(RunStateTest, NoStaticOfTheGameSurvivesAReset) {
  PlayABit();
  // Written directly, so that the reset is tried on these four whatever the short play happened to
  // touch.
  UpgradeOffer::temporaryPerks.push_back({1, 30.f});
  Health::Value = 3;
  Boosters::AmmoCount = 7;
  UpgradeOffer::CannonUpgDla = 12.f;
  std::vector<std::string> changed = runstate::NotAtStart();
  EXPECT_GE(changed.size(), 8u) << "the play must have changed the run state, or the reset shows nothing";
  app.reset();
  ResetRunState();
  EXPECT_EQ(runstate::NotAtStart(), std::vector<std::string>{}) << "declared there, not put back by ResetRunState()";
}
