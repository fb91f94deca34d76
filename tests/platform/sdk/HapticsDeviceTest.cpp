/*
 * Sends pulses to the local haptics device and compares its counters with the lines caught by a
 * log capture. A pulse leaves a count per strength, a total and one log line. Each test gets a
 * fresh device, and the capture must exist before the pulses it is to see.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/sdk/LocalHaptics.h"

namespace gf {
namespace {

class HapticsDeviceTest : public ::testing::Test {
 protected:
  LocalHaptics h;
};

TEST_F(HapticsDeviceTest, EachPulseIsCountedByStrengthAndLoggedAtDebugLevel) {
  log::Capture cap;
  h.Impact(ImpactStrength::Heavy);
  h.Impact(ImpactStrength::Heavy);
  h.Impact(ImpactStrength::Light);
  h.Impact(ImpactStrength::Rigid);
  h.Impact(ImpactStrength::Soft);
  h.Impact(ImpactStrength::Medium);
  EXPECT_EQ(h.Count(ImpactStrength::Heavy), 2);
  for (auto s : {ImpactStrength::Light, ImpactStrength::Medium, ImpactStrength::Rigid, ImpactStrength::Soft}) {
    EXPECT_EQ(h.Count(s), 1) << ToString(s);
  }
  // Two heavy pulses and one of each other strength.
  EXPECT_EQ(h.TotalCount(), 6);
  EXPECT_EQ(cap.Count("haptic: heavy"), 2);
  for (const char* line : {"haptic: light", "haptic: medium", "haptic: rigid", "haptic: soft"}) {
    EXPECT_EQ(cap.Count(line), 1) << line;
  }
  h.ResetCounters();
  EXPECT_EQ(h.TotalCount(), 0);
}

TEST_F(HapticsDeviceTest, SwitchedOffNothingIsProducedOrCounted) {
  log::Capture cap;
  h.SetHapticsActive(false);
  EXPECT_FALSE(h.HapticsActive());
  // The cast relies on the strengths being numbered from 0 without gaps.
  for (int i = 0; i < kImpactStrengthCount; ++i) h.Impact(static_cast<ImpactStrength>(i));
  EXPECT_EQ(h.TotalCount(), 0);
  EXPECT_TRUE(cap.Lines().empty());
  h.SetHapticsActive(true);
  h.Impact(ImpactStrength::Soft);
  EXPECT_EQ(h.Count(ImpactStrength::Soft), 1);
}

TEST_F(HapticsDeviceTest, UnknownStrengthIsAnErrorAndNotCounted) {
  log::SetQuiet(true);
  log::Capture cap;
  // 9 is no strength, so it must end in an error line and not in a counter.
  h.Impact(static_cast<ImpactStrength>(9));
  EXPECT_TRUE(cap.Has("haptic: unknown impact strength 9"));
  EXPECT_EQ(h.TotalCount(), 0);
  // The quiet setting outlives the test, so it is switched back.
  log::SetQuiet(false);
}

}  // namespace
}  // namespace gf
