#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/Synth.h"

namespace gf::synth {
namespace {

struct Stats {
  float peak = 0;
  double rms = 0;
};
Stats Measure(const Clip& c, double from = 0, double to = 1e9) {
  size_t a = static_cast<size_t>(from * c.SampleRate());
  size_t b = std::min(c.Frames(), static_cast<size_t>(to * c.SampleRate()));
  Stats s;
  for (size_t i = a; i < b; ++i) {
    float x = c.At(i, 0);
    s.peak = std::max(s.peak, std::fabs(x));
    s.rms += static_cast<double>(x) * x;
  }
  s.rms = std::sqrt(s.rms / std::max<size_t>(1, b - a));
  return s;
}

// Sign changes per second: a rough brightness or pitch measure.
double Crossings(const Clip& c, double from, double to) {
  size_t a = static_cast<size_t>(from * c.SampleRate());
  size_t b = std::min(c.Frames(), static_cast<size_t>(to * c.SampleRate()));
  int n = 0;
  for (size_t i = a + 1; i < b; ++i) n += (c.At(i - 1, 0) < 0) != (c.At(i, 0) < 0);
  return n / (to - from);
}

TEST(Synth, EveryClipIsAudibleBoundedAndEndsQuietly) {
  SoundBank bank = SoundBank::Make();
  for (const ClipPtr& c : bank.All()) {
    ASSERT_TRUE(c);
    SCOPED_TRACE(c->Name());
    EXPECT_EQ(c->SampleRate(), 44100);
    EXPECT_GT(c->Seconds(), 0.1);
    EXPECT_LT(c->Seconds(), 2.0);
    Stats s = Measure(*c);
    EXPECT_NEAR(s.peak, kPeak, 1e-3);
    EXPECT_GT(s.rms, 0.03);
    EXPECT_NEAR(c->At(0, 0), 0.0f, 1e-6);
    EXPECT_NEAR(c->At(c->Frames() - 1, 0), 0.0f, 1e-3);
    // Sound that lingers to the very end is cut off audibly: the last 20 ms must be faint.
    EXPECT_LT(Measure(*c, c->Seconds() - 0.02).peak, 0.3f * kPeak);
  }
}

TEST(Synth, ClipsHaveTheirOwnCharacter) {
  SoundBank bank = SoundBank::Make();
  // The glass clink is far brighter than the knock and the cannon's thump.
  double glass = Crossings(*bank.glassHit, 0.0, 0.1);
  EXPECT_GT(glass, 3000.0);
  EXPECT_LT(Crossings(*bank.wallHit, 0.0, 0.1), glass / 4);
  EXPECT_LT(Crossings(*bank.cannonShot, 0.05, 0.3), 400.0);
  // The explosion starts as a bright burst and darkens into a rumble that still carries.
  EXPECT_GT(Crossings(*bank.explosion, 0.0, 0.1), 2 * Crossings(*bank.explosion, 0.8, 1.2));
  EXPECT_GT(Measure(*bank.explosion, 0.8, 1.2).rms, 0.01);
  // The jingle rises: its last note is higher than its first.
  EXPECT_GT(Crossings(*bank.winJingle, 0.36, 0.5), 1.5 * Crossings(*bank.winJingle, 0.01, 0.1));
  EXPECT_GT(Crossings(*bank.coin, 0.1, 0.2), Crossings(*bank.coin, 0.0, 0.07));
}

TEST(Synth, GlassComesInFourTimbresAndTheCrashOutweighsAClink) {
  SoundBank bank = SoundBank::Make();
  ASSERT_EQ(bank.glass.size(), 4u);
  for (size_t a = 0; a < 4; ++a)
    for (size_t b = a + 1; b < 4; ++b) EXPECT_NE(bank.glass[a]->Samples(), bank.glass[b]->Samples()) << a << " " << b;
  EXPECT_EQ(GlassClink(5)->Samples(), bank.glass[1]->Samples());
  // Every clink is bright; the steel clank is lower; the shatter is the heavier sound.
  for (const ClipPtr& g : bank.glass) EXPECT_GT(Crossings(*g, 0.0, 0.1), 3000.0) << g->Name();
  EXPECT_LT(Crossings(*bank.clank, 0.0, 0.1), Crossings(*bank.glass[0], 0.0, 0.1) / 2);
  auto energy = [](const Clip& c) { return Measure(c).rms * Measure(c).rms * c.Seconds(); };
  EXPECT_GT(energy(*bank.shatter), 1.5 * energy(*bank.glass[0]));
  EXPECT_GT(bank.shatter->Seconds(), bank.glass[0]->Seconds());
  // The UI's click and the wheel's tick are over almost at once.
  EXPECT_LT(Measure(*bank.click, 0.03).peak, 0.1f);
  EXPECT_LT(Measure(*bank.tick, 0.03).peak, 0.1f);
}

TEST(Synth, ClipsAreTheSameOnEveryRunAndFollowTheRate) {
  EXPECT_EQ(Explosion()->Samples(), Explosion()->Samples());
  auto low = CannonShot(22050);
  EXPECT_EQ(low->SampleRate(), 22050);
  EXPECT_NEAR(low->Seconds(), CannonShot()->Seconds(), 1e-3);
}

}  // namespace
}  // namespace gf::synth
