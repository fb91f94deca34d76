/*
 * Checks the mixing arithmetic and the voice bookkeeping around it. The Mix tests partly call
 * MixVoices on plain Voice arrays, where volume, pitch and position can be set and read directly,
 * and partly go through Mixer, which hands out an id for each voice and drops those that finish.
 * Constant and Ramp supply clips whose output can be worked out by hand. The last test covers the
 * sample data a Clip refuses to hold.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/Mixer.h"
#include "platform/core/Log.h"

namespace gf {
namespace {

ClipPtr Constant(float value, size_t frames, int rate = 44100) {
  return MakeClip("const", rate, 1, std::vector<float>(frames, value));
}

ClipPtr Ramp(size_t frames) {
  std::vector<float> s(frames);
  for (size_t i = 0; i < frames; ++i) s[i] = static_cast<float>(i) / static_cast<float>(frames);
  return MakeClip("ramp", 44100, 1, std::move(s));
}

// Output frames until the voice has run out, rendering in small blocks like a device would.
size_t FramesPlayed(Mixer& m, uint32_t id) {
  size_t frames = 0;
  std::vector<float> buf(2 * 64);
  // The frame limit ends the loop if a voice never finishes; the caller then sees a wrong count
  // instead of a hang.
  while (m.IsPlaying(id) && frames < 1'000'000) {
    m.Render(buf);
    // Whole blocks are counted, even when the voice ended inside the last one.
    frames += 64;
  }
  return frames;
}

TEST(Mix, SumsVoicesWithTheirVolumes) {
  std::vector<Voice> voices(3);
  voices[0].clip = Constant(0.3f, 8);
  voices[1].clip = Constant(0.4f, 8);
  voices[1].volume = 0.5f;
  voices[2].clip = MakeClip("stereo", 44100, 2, {0.1f, -0.3f, 0.1f, -0.3f});
  // The 99s would show up in the results if MixVoices added to the buffer instead of overwriting
  // it.
  std::vector<float> out(2 * 4, 99.0f);
  MixVoices(voices, out, MixSettings{});
  // 0.3 + 0.2 + stereo (0.1 | -0.3); the last clip frame fades towards zero (interpolation).
  EXPECT_NEAR(out[0], 0.6f, 1e-6);
  EXPECT_NEAR(out[1], 0.2f, 1e-6);
  EXPECT_NEAR(out[2], 0.6f, 1e-6);
  EXPECT_NEAR(out[3], 0.2f, 1e-6);
  EXPECT_NEAR(out[4], 0.5f, 1e-6);  // stereo clip has ended after 2 frames
  EXPECT_TRUE(voices[2].finished);
  EXPECT_FALSE(voices[0].finished);
}

TEST(Mix, LoudSumsSaturateSmoothlyBelowFullScale) {
  std::vector<Voice> voices(4);
  // Four voices of 0.9 add up to 3.6, far over full scale, so every output sample depends on the
  // soft clipping.
  for (Voice& v : voices) v.clip = Constant(0.9f, 16);
  std::vector<float> out(2 * 8);
  MixVoices(voices, out, MixSettings{});
  for (float s : out) {
    EXPECT_GT(s, 0.95f);
    EXPECT_LE(s, 1.0f);
  }
  // Identity below the knee; above it rising, odd, and at most full scale.
  EXPECT_FLOAT_EQ(SoftClip(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(SoftClip(-kClipKnee), -kClipKnee);
  float prev = kClipKnee;
  for (float x : {0.85f, 0.9f, 1.0f, 1.2f}) {
    float y = SoftClip(x);
    EXPECT_GT(y, prev) << x;
    EXPECT_LT(y, 1.0f) << x;
    EXPECT_FLOAT_EQ(SoftClip(-x), -y);
    prev = y;
  }
  // Very large input may round to exactly full scale, so the strict check above stays with
  // moderate values.
  EXPECT_FLOAT_EQ(SoftClip(1e6f), 1.0f);
  EXPECT_FLOAT_EQ(SoftClip(-1e6f), -1.0f);
}

TEST(Mix, Int16ConversionRoundsAndClamps) {
  std::vector<float> in{0.0f, 1.0f, -1.0f, 0.5f, 2.0f, -7.0f};
  std::vector<int16_t> out(in.size());
  ToInt16(in, out);
  // Both signs scale by 32767, so -1 gives -32767 and not -32768. 0.5 gives 16383.5 and rounds up,
  // while 2 and -7 clamp to the ends.
  EXPECT_EQ(out, (std::vector<int16_t>{0, 32767, -32767, 16384, 32767, -32767}));
}

TEST(Mix, MasterVolumeScalesAndZeroSilences) {
  Mixer m;
  m.Play(Constant(0.9f, 1000));
  m.Play(Constant(0.9f, 1000));
  std::vector<int16_t> out(2 * 256);
  // Set after both Play calls, so it has to reach voices that are already running.
  m.SetMasterVolume(0);
  m.Render(out);
  for (int16_t s : out) ASSERT_EQ(s, 0);

  Mixer half;
  half.Play(Constant(0.6f, 1000));
  half.SetMasterVolume(0.5f);
  std::vector<float> f(2 * 16);
  half.Render(f);
  EXPECT_NEAR(f[0], 0.3f, 1e-6);
}

TEST(Mix, PitchAndClipRateSetHowLongAVoiceLasts) {
  struct Case {
    float pitch;
    int clipRate;
    size_t expectedFrames;
  };
  // 4410 frames need 69 blocks, or 4416 frames. Pitch 2 halves them to 2205, which takes 35
  // blocks; pitch 0.5 or a clip at half the output rate doubles them to 8820, which takes 138.
  for (Case c : {Case{1.0f, 44100, 4416}, Case{2.0f, 44100, 2240}, Case{0.5f, 44100, 8832},
                 Case{1.0f, 22050, 8832}}) {
    Mixer m;
    uint32_t id = m.Play(Constant(0.1f, 4410, c.clipRate), 1.0f, c.pitch);
    // Rounded up to whole render blocks of 64 frames.
    EXPECT_EQ(FramesPlayed(m, id), c.expectedFrames) << "pitch " << c.pitch << " rate " << c.clipRate;
  }
}

TEST(Mix, SlowPitchInterpolatesBetweenSamples) {
  std::vector<Voice> voices(1);
  voices[0].clip = Ramp(100);
  voices[0].pitch = 0.5f;
  std::vector<float> out(2 * 5);
  MixVoices(voices, out, MixSettings{});
  // Neighbouring ramp samples differ by 0.01 and pitch 0.5 moves half a sample per frame, so each
  // output frame rises by 0.005.
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(out[2 * i], 0.005f * i, 1e-6) << i;
  // The position counts clip frames and keeps its fraction, so the next block continues without a
  // jump.
  EXPECT_DOUBLE_EQ(voices[0].position, 2.5);
}

TEST(Mixer, FinishedVoicesAreDroppedAndStopEndsOne) {
  Mixer m;
  uint32_t shortOne = m.Play(Constant(0.1f, 10));
  uint32_t longOne = m.Play(Constant(0.1f, 100000));
  EXPECT_NE(shortOne, longOne);
  std::vector<float> buf(2 * 64);
  m.Render(buf);
  EXPECT_FALSE(m.IsPlaying(shortOne));
  EXPECT_TRUE(m.IsPlaying(longOne));
  EXPECT_EQ(m.VoiceCount(), 1u);
  m.Stop(longOne);
  EXPECT_EQ(m.VoiceCount(), 0u);
  // The buffer still holds the previous block, so zeros here mean that an empty mixer writes
  // silence and does not leave the buffer alone.
  m.Render(buf);
  for (float s : buf) EXPECT_EQ(s, 0.0f);
}

TEST(Mixer, FullMixerDropsTheOldestVoice) {
  Mixer m;
  auto clip = Constant(0.01f, 100000);
  uint32_t first = m.Play(clip);
  uint32_t second = m.Play(clip);
  // Starts at 2 because two voices already play, and fills the mixer exactly. Nothing is rendered
  // in this test, so no voice can end by itself and only the extra one forces a drop.
  for (size_t i = 2; i < Mixer::kMaxVoices; ++i) m.Play(clip);
  uint32_t extra = m.Play(clip);
  EXPECT_EQ(m.VoiceCount(), Mixer::kMaxVoices);
  EXPECT_FALSE(m.IsPlaying(first));
  EXPECT_TRUE(m.IsPlaying(second));
  EXPECT_TRUE(m.IsPlaying(extra));
}

TEST(Mixer, BadInputIsReportedAndSafe) {
  log::SetQuiet(true);
  log::Capture cap;
  Mixer m;
  // Id 0 means that no voice was started.
  EXPECT_EQ(m.Play(nullptr), 0u);
  EXPECT_TRUE(cap.Contains("without a clip"));
  EXPECT_EQ(m.Play(MakeClip("silence", 44100, 1, {})), 0u);
  EXPECT_TRUE(cap.Contains("'silence' is empty"));
  // A bad pitch is reported but does not cost the sound: the voice still starts.
  uint32_t id = m.Play(Constant(0.1f, 100), 1.0f, -2.0f);
  EXPECT_TRUE(cap.Contains("pitch -2"));
  EXPECT_TRUE(m.IsPlaying(id));
  m.SetMasterVolume(3.0f);
  EXPECT_TRUE(cap.Contains("master volume 3 is outside 0..1"));
  EXPECT_EQ(m.MasterVolume(), 1.0f);
  // NaN fails every comparison, so an ordinary clamp to 0..1 would let it through; it has to end
  // up as silence.
  m.SetMasterVolume(std::nanf(""));
  EXPECT_EQ(m.MasterVolume(), 0.0f);
  log::SetQuiet(false);
}

TEST(Clip, RejectsDataItCannotPlay) {
  struct Case {
    int rate, channels;
    std::vector<float> samples;
    const char* message;
  };
  // The third case leaves half a stereo frame over, and the last shows that the message gives the
  // index of the bad sample.
  const Case cases[] = {
      {0, 1, {0.0f}, "sample rate must be positive"},
      {44100, 3, {0.0f, 0.0f, 0.0f}, "channels must be 1 or 2"},
      {44100, 2, {0.0f, 0.0f, 0.0f}, "3 samples do not split into 2 channels"},
      {44100, 1, {0.0f, INFINITY}, "sample 1 is not a finite number"},
  };
  for (const Case& c : cases) {
    try {
      Clip("thump", c.rate, c.channels, c.samples);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("'thump'"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace gf
