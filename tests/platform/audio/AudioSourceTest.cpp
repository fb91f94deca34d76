/*
 * Checks that an AudioSource keeps at most one voice in its Mixer through restarts, stops, volume
 * changes, moves and destruction. No device is involved: each Render call moves the voices on by
 * an exact number of frames, so the samples show where a voice stands.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"

namespace gf {
namespace {

// Clip whose frame i holds (i + 1) / 1000, so the output tells how far a voice has got.
ClipPtr Counting(size_t frames) {
  std::vector<float> s(frames);
  for (size_t i = 0; i < frames; ++i) s[i] = static_cast<float>(i + 1) / 1000.0f;
  return MakeClip("counting", 44100, 1, std::move(s));
}

// Output is interleaved stereo: index 2 * i is the left sample of frame i.
std::vector<float> Render(Mixer& m, size_t frames) {
  std::vector<float> out(2 * frames);
  m.Render(out);
  return out;
}

TEST(AudioSource, PlayWhilePlayingRestartsWithOneVoice) {
  Mixer m;
  AudioSource src("Explosion", Counting(500), &m);
  src.Play();
  Render(m, 100);
  // Frames 0 to 99 are used up, so this one is frame 100 and holds 101 / 1000.
  EXPECT_NEAR(Render(m, 1)[0], 0.101f, 1e-6);
  // Three restarts in one frame, as a grenade catching three cylinders does.
  src.Play();
  src.Play();
  src.Play();
  EXPECT_EQ(m.VoiceCount(), 1u);
  auto out = Render(m, 2);
  // One rewound voice gives 0.001, where three stacked ones would give 0.003.
  EXPECT_NEAR(out[0], 0.001f, 1e-6);
  EXPECT_NEAR(out[2], 0.002f, 1e-6);
}

TEST(AudioSource, StopsAndReportsWhenItHasFinished) {
  Mixer m;
  AudioSource src("Win", Counting(100), &m);
  EXPECT_FALSE(src.IsPlaying());
  src.Play();
  EXPECT_TRUE(src.IsPlaying());
  src.Stop();
  EXPECT_FALSE(src.IsPlaying());
  EXPECT_EQ(m.VoiceCount(), 0u);
  src.Play();
  Render(m, 99);
  EXPECT_TRUE(src.IsPlaying());
  Render(m, 1);
  EXPECT_FALSE(src.IsPlaying());
}

TEST(AudioSource, VolumeAppliesToTheVoiceAlreadyPlaying) {
  Mixer m;
  // Every sample is 0.5, so the output shows the volume directly.
  AudioSource src("Cannon", MakeClip("c", 44100, 1, std::vector<float>(100, 0.5f)), &m);
  src.Play();
  EXPECT_NEAR(Render(m, 1)[0], 0.5f, 1e-6);
  src.SetVolume(0.5f);
  EXPECT_NEAR(Render(m, 1)[0], 0.25f, 1e-6);
  src.Play();  // the next start keeps the volume
  EXPECT_NEAR(Render(m, 1)[0], 0.25f, 1e-6);
}

TEST(AudioSource, DestroyingOrMovingKeepsOneOwnerOfTheVoice) {
  Mixer m;
  {
    AudioSource a("WallHit", Counting(1000), &m);
    a.Play();
    // The inner scope ends the life of b, which owns the voice by then, and that must empty the
    // mixer.
    AudioSource b = std::move(a);
    EXPECT_TRUE(b.IsPlaying());
    EXPECT_FALSE(a.IsPlaying());
    a.Stop();  // a moved-from source must not stop b's voice
    EXPECT_EQ(m.VoiceCount(), 1u);
  }
  EXPECT_EQ(m.VoiceCount(), 0u);
}

TEST(AudioSource, PlayWithoutClipIsLoggedWithTheSourceName) {
  log::SetQuiet(true);
  log::Capture cap;
  Mixer m;
  AudioSource src("WallHit", nullptr, &m);
  src.Play();
  EXPECT_FALSE(src.IsPlaying());
  EXPECT_TRUE(cap.Contains("audio source 'WallHit': Play without a clip"));
  // The value is reported and clamped to 0, and this works without a clip.
  src.SetVolume(-1);
  EXPECT_EQ(src.Volume(), 0.0f);
  EXPECT_TRUE(cap.Contains("volume of audio source 'WallHit' -1 is outside 0..1"));
  log::SetQuiet(false);
}

}  // namespace
}  // namespace gf
