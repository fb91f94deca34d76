// Buses, ducking, looping, per-clip limits, the limiter and the capture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/audio/AudioCapture.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/Music.h"
#include "platform/audio/Synth.h"

namespace gf {
namespace {

ClipPtr Constant(float value, size_t frames) { return MakeClip("const", 44100, 1, std::vector<float>(frames, value)); }

// Renders `frames` output frames in device-sized blocks; the left channel.
std::vector<float> Left(Mixer& m, size_t frames) {
  std::vector<float> out, buf(2 * 512);
  while (out.size() < frames) {
    m.Render(buf);
    for (size_t i = 0; i < buf.size(); i += 2) out.push_back(buf[i]);
  }
  out.resize(frames);
  return out;
}

float MaxStep(const std::vector<float>& s) {
  float d = 0;
  for (size_t i = 1; i < s.size(); ++i) d = std::max(d, std::fabs(s[i] - s[i - 1]));
  return d;
}

TEST(MixerBus, MusicHasItsOwnVolumeAndDucksSmoothlyUnderAJingle) {
  Mixer m;
  PlayOptions music;
  music.bus = Bus::Music;
  music.loop = true;
  m.Play(Constant(0.5f, 1000), music);
  m.Play(Constant(0.2f, 1'000'000));  // an effect, which neither volume nor duck touches
  m.SetBusVolume(Bus::Music, 0.4f);
  auto settled = Left(m, 44100 / 2);
  EXPECT_NEAR(settled.back(), 0.2f + 0.4f * 0.5f, 1e-4);
  m.Duck(0.25f, 0.5);
  EXPECT_TRUE(m.Ducking());
  auto ducked = Left(m, 44100 / 4);
  EXPECT_NEAR(ducked.back(), 0.2f + 0.1f * 0.5f, 1e-4);
  // The gain glides: no step anywhere near the 0.15 the change would make at once.
  EXPECT_LT(MaxStep(ducked), 0.01f);
  auto back = Left(m, 44100 / 2);
  EXPECT_FALSE(m.Ducking());
  EXPECT_NEAR(back.back(), 0.4f, 1e-4);
  EXPECT_LT(MaxStep(back), 0.01f);
}

TEST(MixerBus, ALoopingVoicePlaysOnAndAFullMixerNeverCutsTheMusic) {
  Mixer m;
  PlayOptions music;
  music.bus = Bus::Music;
  music.loop = true;
  uint32_t track = m.Play(Constant(0.1f, 300), music);
  auto clip = Constant(0.01f, 1'000'000);
  for (size_t i = 0; i < 2 * Mixer::kMaxVoices; ++i) m.Play(clip);
  auto s = Left(m, 5000);  // many times the loop's length
  EXPECT_TRUE(m.IsPlaying(track));
  EXPECT_EQ(m.VoiceCount(), Mixer::kMaxVoices);
  EXPECT_NEAR(s[4999], s[100], 1e-6);
}

TEST(MixerBus, ASameClipLimitFadesTheOldestOutWithoutAClick) {
  Mixer m;
  PlayOptions o;
  o.maxSame = 2;
  auto clip = Constant(0.3f, 1'000'000);
  uint32_t a = m.Play(clip, o);
  uint32_t b = m.Play(clip, o);
  Left(m, 1000);
  uint32_t c = m.Play(clip, o);
  auto s = Left(m, 2000);
  EXPECT_FALSE(m.IsPlaying(a));
  EXPECT_TRUE(m.IsPlaying(b));
  EXPECT_TRUE(m.IsPlaying(c));
  EXPECT_LT(MaxStep(s), 0.01f);  // from three voices to two over the release, not in one frame
  EXPECT_NEAR(s.back(), SoftClip(0.6f), 1e-5);
  // Another clip is not counted against this one's limit.
  uint32_t other = m.Play(Constant(0.1f, 1'000'000), o);
  Left(m, 1000);
  EXPECT_TRUE(m.IsPlaying(b) && m.IsPlaying(c) && m.IsPlaying(other));
}

TEST(MixerBus, TwentyGlassHitsAtOnceStayBelowFullScale) {
  synth::SoundBank bank = synth::SoundBank::Make();
  for (float master : {1.0f, 0.5f}) {
    Mixer m;
    m.SetMasterVolume(master);
    AudioCapture cap(m);
    for (int i = 0; i < 20; ++i) m.Play(bank.glass[static_cast<size_t>(i % 4)], 1.0f, 1.0f + 0.02f * i);
    m.Play(bank.shatter);
    m.Play(bank.explosion);
    cap.Advance(1.0);
    EXPECT_LT(cap.Peak(), 0.99f) << master;
    EXPECT_GT(cap.Peak(), 0.3f * master) << "the pile is loud, only not clipped";
    int16_t top = 0;
    for (int16_t s : cap.Samples()) top = std::max<int16_t>(top, static_cast<int16_t>(std::abs(s)));
    EXPECT_LT(top, 32767) << master;
  }
  // One quiet voice passes the limiter untouched.
  Mixer quiet;
  quiet.Play(Constant(0.25f, 100000));
  EXPECT_NEAR(Left(quiet, 3000).back(), 0.25f, 1e-6);
}

TEST(MixerBus, TheCaptureNotesEachStartAndWritesAWav) {
  Mixer m;
  uint32_t before = m.Play(Constant(0.1f, 100));
  AudioCapture cap(m);
  cap.Advance(0.5);
  uint32_t a = m.Play(Constant(0.1f, 100), 0.5f, 1.5f);
  for (int i = 0; i < 30; ++i) cap.Advance(1.0 / 60);  // a headless game's frames
  PlayOptions o;
  o.bus = Bus::Music;
  m.Play(Constant(0.1f, 100), o);
  auto starts = m.Starts();
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_NE(starts[0].id, before);
  EXPECT_EQ(starts[0].id, a);
  EXPECT_EQ(starts[0].frame, 22050u);
  EXPECT_FLOAT_EQ(starts[0].volume, 0.5f);
  EXPECT_FLOAT_EQ(starts[0].pitch, 1.5f);
  EXPECT_EQ(starts[1].bus, Bus::Music);
  EXPECT_EQ(starts[1].frame, 44100u) << "thirty frames of 1/60 s make half a second exactly";
  EXPECT_EQ(cap.Samples().size(), 2u * 44100u);

  auto file = std::filesystem::temp_directory_path() / ("gf-capture-" + std::to_string(::getpid()) + ".wav");
  cap.Save(file);
  EXPECT_EQ(std::filesystem::file_size(file), 44u + 4u * 44100u);
  std::ifstream f(file, std::ios::binary);
  char head[12];
  f.read(head, 12);
  EXPECT_EQ(std::string(head, 4), "RIFF");
  EXPECT_EQ(std::string(head + 8, 4), "WAVE");
  std::filesystem::remove(file);
  EXPECT_THROW(cap.Save("/nonexistent-dir/x.wav"), std::runtime_error);
}

TEST(Music, EachThemeLoopsSeamlesslyInItsOwnTempo) {
  std::vector<ClipPtr> loops;
  for (int t = 0; t < synth::kMusicThemes; ++t) loops.push_back(synth::MusicLoop(t));
  for (const ClipPtr& c : loops) {
    SCOPED_TRACE(c->Name());
    EXPECT_GT(c->Seconds(), 6.0);
    EXPECT_LT(c->Seconds(), 12.0);
    const auto& s = c->Samples();
    float peak = 0;
    for (float x : s) peak = std::max(peak, std::fabs(x));
    EXPECT_NEAR(peak, synth::kPeak, 1e-3);
    // Seamless: no jump from the last frame to the first, and no fade into the seam either
    // (the tail still carries the notes ringing over it).
    EXPECT_LT(std::fabs(s.front() - s.back()), 0.05f);
    double tail = 0;
    const size_t n = 882;  // 20 ms
    for (size_t i = s.size() - n; i < s.size(); ++i) tail += double(s[i]) * s[i];
    EXPECT_GT(std::sqrt(tail / n), 0.01);
  }
  EXPECT_NE(loops[0]->Frames(), loops[2]->Frames()) << "another tempo";
  EXPECT_EQ(synth::MusicLoop(3)->Samples(), loops[3]->Samples());
  // Made a few notes at a time, it is the same loop.
  synth::MusicMaker maker(3);
  int steps = 1;
  while (!maker.Step(5)) ++steps;
  EXPECT_GT(steps, 10);
  EXPECT_EQ(maker.Finish()->Samples(), loops[3]->Samples());
  EXPECT_EQ(synth::MusicLoop(13)->Name(), loops[3]->Name());
  EXPECT_EQ(synth::MusicLoop(-1)->Name(), loops[9]->Name());
}

}  // namespace
}  // namespace gf
