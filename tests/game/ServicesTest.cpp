// The in-level haptics service's rate limit and the sound service.
#include "platform/audio/Mixer.h"
#include "platform/sdk/HapticsDevice.h"
#include "services/Services.h"
#include "services/Haptics.h"
#include "services/SoundsManager.h"
#include "support/GameFixture.h"

using namespace gf;

class HapticsTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Frames(2);
    Services::HapticsPackage().SetHapticsActive(true);
    Pulses().ResetCounters();
    h = Haptics::instance.Get();
    ASSERT_NE(h, nullptr);
  }
  int Light() { return Pulses().Count(ImpactStrength::Light); }
  int Heavy() { return Pulses().Count(ImpactStrength::Heavy); }
  Haptics* h = nullptr;
};

TEST_F(HapticsTest, AShotAndAHitInOneFrameGiveOnePulse) {
  h->CannonShootTaptics();
  h->CylinderTaptics();
  EXPECT_EQ(Light(), 1);
  // Three hits within three frames: still one pulse; the fourth frame frees it again.
  for (int i = 0; i < 3; ++i) {
    h->CylinderTaptics();
    Frames(1);
  }
  EXPECT_EQ(Light(), 1);
  Frames(1);
  h->CylinderTaptics();
  EXPECT_EQ(Light(), 2);
}

TEST_F(HapticsTest, ObstacleGivesTwoHeavyPulsesOneFrameApartThenAPause) {
  h->ObstacleTaptics();
  EXPECT_EQ(Heavy(), 1);
  h->CylinderTaptics();  // cooling down: dropped, not delayed
  Frames(1);
  EXPECT_EQ(Heavy(), 2);
  EXPECT_EQ(Light(), 0);
  int pulsesBefore = Light();
  int frames = 0;
  while (Light() == pulsesBefore && frames < 20) {
    h->CylinderTaptics();
    if (Light() == pulsesBefore) {
      Frames(1);
      ++frames;
    }
  }
  // Asked between frames, it lands in the fourth frame after the second pulse, no earlier.
  EXPECT_EQ(frames, 3);
}

TEST_F(HapticsTest, SwitchedOffNothingPulsesAndDirectPulsesAreNotLimited) {
  Services::HapticsPackage().SetHapticsActive(false);
  h->CannonShootTaptics();
  h->ObstacleTaptics();
  Frames(2);
  HitAnimCallback cb;
  cb.LightHaptic();
  EXPECT_EQ(Pulses().TotalCount(), 0);
  Services::HapticsPackage().SetHapticsActive(true);
  Frames(5);  // the service cooled down meanwhile
  h->CannonShootTaptics();
  cb.LightHaptic();
  cb.RigidHaptic();
  cb.SoftHaptic();
  EXPECT_EQ(Light(), 2);
  EXPECT_EQ(Pulses().Count(ImpactStrength::Rigid), 1);
  EXPECT_EQ(Pulses().Count(ImpactStrength::Soft), 1);
}

TEST_F(HapticsTest, VibrationSettingIsAppliedAtTheLevelStart) {
  Prefs().SetInt("Vibrations", 0);
  UiManager::instance->RestartButFunc();
  Frames(2);
  EXPECT_FALSE(Services::HapticsPackage().HapticsActive());
  Prefs().SetInt("Vibrations", 1);
  UiManager::instance->RestartButFunc();
  Frames(2);
  EXPECT_TRUE(Services::HapticsPackage().HapticsActive());
}

TEST_F(HapticsTest, SoundsRestartFromTheBeginningAndTheSettingMutes) {
  SoundsManager* s = SoundsManager::instance.Get();
  ASSERT_NE(s, nullptr);
  Mixer::Main().StopAll();
  for (int i = 0; i < 3; ++i) s->ExplosionSound();  // three starts in one frame: one voice
  EXPECT_EQ(Mixer::Main().VoiceCount(), 1u);
  EXPECT_TRUE(s->Explosion->IsPlaying());
  Prefs().SetInt("Sounds", 0);
  UiManager::instance->RestartButFunc();
  Frames(2);
  EXPECT_FLOAT_EQ(Mixer::Main().MasterVolume(), 0.f);
  Prefs().SetInt("Sounds", 1);
  UiManager::instance->RestartButFunc();
  Frames(2);
  EXPECT_FLOAT_EQ(Mixer::Main().MasterVolume(), 1.f);
  Mixer::Main().StopAll();
}
