#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/sdk/HapticsDevice.h"

namespace gf {
namespace {

class HapticsDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HapticsDevice::SetEnabled(true);
    HapticsDevice::ResetCounters();
  }
  void TearDown() override { SetUp(); }
};

TEST_F(HapticsDeviceTest, EachPulseIsCountedByStrengthAndLoggedAtDebugLevel) {
  log::Capture cap;
  HapticsDevice::Impact(ImpactStrength::Heavy);
  HapticsDevice::Impact(ImpactStrength::Heavy);
  HapticsDevice::Impact(ImpactStrength::Light);
  HapticsDevice::Impact(ImpactStrength::Rigid);
  HapticsDevice::Impact(ImpactStrength::Soft);
  HapticsDevice::Impact(ImpactStrength::Medium);
  EXPECT_EQ(HapticsDevice::Count(ImpactStrength::Heavy), 2);
  for (auto s : {ImpactStrength::Light, ImpactStrength::Medium, ImpactStrength::Rigid, ImpactStrength::Soft}) {
    EXPECT_EQ(HapticsDevice::Count(s), 1) << ToString(s);
  }
  EXPECT_EQ(HapticsDevice::TotalCount(), 6);
  EXPECT_EQ(cap.Count("haptic: heavy"), 2);
  for (const char* line : {"haptic: light", "haptic: medium", "haptic: rigid", "haptic: soft"}) {
    EXPECT_EQ(cap.Count(line), 1) << line;
  }
  HapticsDevice::ResetCounters();
  EXPECT_EQ(HapticsDevice::TotalCount(), 0);
}

TEST_F(HapticsDeviceTest, SwitchedOffNothingIsProducedOrCounted) {
  log::Capture cap;
  HapticsDevice::SetEnabled(false);
  EXPECT_FALSE(HapticsDevice::Enabled());
  for (int i = 0; i < kImpactStrengthCount; ++i) HapticsDevice::Impact(static_cast<ImpactStrength>(i));
  EXPECT_EQ(HapticsDevice::TotalCount(), 0);
  EXPECT_TRUE(cap.Lines().empty());
  HapticsDevice::SetEnabled(true);
  HapticsDevice::Impact(ImpactStrength::Soft);
  EXPECT_EQ(HapticsDevice::Count(ImpactStrength::Soft), 1);
}

TEST_F(HapticsDeviceTest, UnknownStrengthIsAnErrorAndNotCounted) {
  log::SetQuiet(true);
  log::Capture cap;
  HapticsDevice::Impact(static_cast<ImpactStrength>(9));
  EXPECT_TRUE(cap.Has("haptic: unknown impact strength 9"));
  EXPECT_EQ(HapticsDevice::TotalCount(), 0);
  log::SetQuiet(false);
}

}  // namespace
}  // namespace gf
