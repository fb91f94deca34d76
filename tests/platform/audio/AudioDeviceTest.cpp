/*
 * Opens SDL audio on its dummy driver and checks that the device renders a Mixer in the
 * background, and that it falls back when the requested driver cannot start. The driver is chosen
 * through an environment variable, which must be set before Open. Rendering runs on another
 * thread, so results are polled with WaitFor instead of being read straight away.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Synth.h"
#include "platform/core/Log.h"

namespace gf {
namespace {

// Waits for the audio thread; the bound only guards against a hang, it measures nothing.
template <class F>
bool WaitFor(F done) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class AudioDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { log::SetQuiet(true); }
  void TearDown() override {
    // The variable belongs to the whole process, so it would otherwise carry over into later
    // tests.
    unsetenv("SDL_AUDIODRIVER");
    log::SetQuiet(false);
  }
};

TEST_F(AudioDeviceTest, DummyDriverPlaysSourcesToTheEnd) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // Declared before the device, so it is destroyed after the device that renders from it.
  Mixer mixer;
  AudioDevice device(mixer);
  ASSERT_TRUE(device.Open());
  EXPECT_EQ(device.Driver(), "dummy");
  EXPECT_FALSE(device.UsedFallback());
  EXPECT_EQ(mixer.OutputRate(), AudioDevice::kSampleRate);

  AudioSource src("Cannon", synth::CannonShot(), &mixer);
  src.Play();
  EXPECT_TRUE(WaitFor([&] { return !src.IsPlaying(); }));
  // A lower bound, because the thread may render further frames before the count is read.
  EXPECT_GE(device.FramesRendered(), src.GetClip()->Frames());
  device.Close();
  EXPECT_FALSE(device.IsOpen());
  // Without the device the source still works against the bare mixer.
  src.Play();
  EXPECT_TRUE(src.IsPlaying());
}

TEST_F(AudioDeviceTest, FallsBackToDummyWhenTheDriverCannotOpen) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  log::Capture cap;
  Mixer mixer;
  AudioDevice device(mixer);
  ASSERT_TRUE(device.Open());
  EXPECT_TRUE(device.UsedFallback());
  EXPECT_EQ(device.Driver(), "dummy");
  EXPECT_TRUE(cap.Contains("cannot start SDL audio"));
  EXPECT_TRUE(cap.Contains("using the dummy audio driver"));
  // A growing count shows that the fallback device really renders, not just that it opened.
  uint64_t before = device.FramesRendered();
  EXPECT_TRUE(WaitFor([&] { return device.FramesRendered() > before; }));
}

}  // namespace
}  // namespace gf
