#include "platform/audio/Synth.h"
#include "platform/audio/SynthParts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <vector>

namespace gf::synth {
using namespace parts;

ClipPtr CannonShot(int rate) {
  Buffer b(rate, 0.45);
  Noise noise(0x5107u);
  LowPass crackLp, boomLp;
  double phase = 0, subPhase = 0;
  for (size_t i = 0; i < b.s.size(); ++i) {
    double t = b.T(i);
    // The body drops from a knock to a sub-bass thump in the first few tens of milliseconds.
    double f = 45.0 + 130.0 * std::exp(-t / 0.035);
    phase += kTwoPi * f / rate;
    subPhase += kTwoPi * 52.0 / rate;
    double body = std::sin(phase) * Strike(t, 0.002, 0.11);
    double sub = 0.5 * std::sin(subPhase) * Strike(t, 0.008, 0.16);
    float n = noise();
    double crack = 0.7 * crackLp(n, 3000.0, rate) * Strike(t, 0.0005, 0.012);
    double boom = 1.2 * boomLp(n, 350.0, rate) * Strike(t, 0.002, 0.07);
    double x = body + sub + crack + boom;
    b.s[i] = static_cast<float>(std::tanh(1.8 * x));
  }
  return Finish("cannon shot", b);
}

ClipPtr GlassHit(int rate) {
  Buffer b(rate, 0.6);
  Noise noise(0x61a55u);
  HighPass tickHp;
  // Inharmonic partials of a small glass shell; the high ones die first.
  const Partial partials[] = {{1.00, 1.00, 1.00}, {1.47, 0.60, 0.70}, {2.09, 0.45, 0.50},
                              {2.56, 0.30, 0.36}, {3.42, 0.20, 0.25}};
  const double base = 2150.0, decay = 0.22;
  std::vector<StruckSine> tones;
  for (const Partial& p : partials) tones.emplace_back(base * p.ratio, p.amp, 0.0005, decay * p.decayScale, 0.0, rate);
  for (size_t i = 0; i < b.s.size(); ++i) {
    double t = b.T(i);
    double v = 0;
    for (StruckSine& tone : tones) v += tone.Next();
    v += 0.5 * tickHp(noise(), 4000.0, rate) * Strike(t, 0.0002, 0.003);
    b.s[i] = static_cast<float>(v);
  }
  return Finish("glass hit", b);
}

ClipPtr WallHit(int rate) {
  Buffer b(rate, 0.25);
  Noise noise(0x3a11u);
  LowPass lp1, lp2;
  double phase = 0;
  for (size_t i = 0; i < b.s.size(); ++i) {
    double t = b.T(i);
    double f = 110.0 + 60.0 * std::exp(-t / 0.02);
    phase += kTwoPi * f / rate;
    double thud = std::sin(phase) * Strike(t, 0.001, 0.05);
    double hollow = 0.35 * std::sin(kTwoPi * 320.0 * t) * Strike(t, 0.001, 0.035);
    double n = lp2(lp1(noise(), 700.0, rate), 700.0, rate);
    double knock = 2.5 * n * Strike(t, 0.0005, 0.025);
    b.s[i] = static_cast<float>(std::tanh(1.5 * (thud + hollow + knock)));
  }
  return Finish("wall hit", b);
}

ClipPtr Explosion(int rate) {
  Buffer b(rate, 1.6);
  Noise noise(0xb00au);
  LowPass burst1, burst2, rumbleLp, crackLp;
  double brown = 0, phase = 0;
  for (size_t i = 0; i < b.s.size(); ++i) {
    double t = b.T(i);
    float n = noise();
    // The burst's cutoff closes from bright to dark as the blast rolls away.
    double cutoff = 150.0 + 3800.0 * std::exp(-t / 0.22);
    double burst = burst2(burst1(n, cutoff, rate), cutoff, rate) * Strike(t, 0.004, 0.4);
    brown = 0.995 * brown + 0.05 * n;
    double rumble = 2.0 * rumbleLp(static_cast<float>(brown), 120.0, rate) * Strike(t, 0.02, 0.6);
    phase += kTwoPi * (36.0 + 14.0 * std::exp(-t / 0.3)) / rate;
    double sub = 0.35 * std::sin(phase) * Strike(t, 0.01, 0.45);
    double crack = 0.6 * crackLp(n, 5000.0, rate) * Strike(t, 0.0005, 0.015);
    b.s[i] = static_cast<float>(std::tanh(1.4 * (2.5 * burst + rumble + sub + crack)));
  }
  return Finish("explosion", b);
}

ClipPtr WinJingle(int rate) {
  Buffer b(rate, 1.2);
  const double notes[] = {523.25, 659.25, 783.99, 1046.50};  // C5 E5 G5 C6
  const double step = 0.11;
  for (int k = 0; k < 4; ++k) {
    bool last = k == 3;
    AddNote(b, k * step, notes[k], last ? 1.0 : 0.8, last ? 0.55 : 0.3,
            {{1, 1.0, 1.0}, {2, 0.35, 0.6}, {3, 0.15, 0.4}, {4, 0.08, 0.3}}, last ? 0.004 : 0.0);
  }
  // A soft octave below under the top note gives the ending some body.
  AddNote(b, 3 * step, notes[3] / 2, 0.35, 0.6, {{1, 1.0, 1.0}, {2, 0.2, 0.5}});
  return Finish("win jingle", b);
}

ClipPtr Coin(int rate) {
  Buffer b(rate, 0.45);
  const double first = 987.77, second = 1318.51;  // B5 then E6
  const double split = 0.075;
  for (size_t i = 0; i < b.s.size(); ++i) {
    double t = b.T(i);
    bool high = t >= split;
    double f = high ? second : first;
    double tn = high ? t - split : t;
    double env = high ? Strike(tn, 0.002, 0.12) : Strike(tn, 0.002, 0.2) * (1.0 - tn / split * 0.3);
    // Odd harmonics only: a rounded square wave, bright but not harsh.
    double v = std::sin(kTwoPi * f * tn) + std::sin(kTwoPi * 3 * f * tn) / 4.5 + std::sin(kTwoPi * 5 * f * tn) / 12.0;
    b.s[i] = static_cast<float>(env * v);
  }
  return Finish("coin", b);
}

ClipPtr Reward(int rate) {
  Buffer b(rate, 1.0);
  const double notes[] = {783.99, 987.77, 1174.66, 1567.98, 1975.53};  // G5 B5 D6 G6 B6
  const double step = 0.06;
  for (int k = 0; k < 5; ++k) {
    double decay = k == 4 ? 0.45 : 0.25;
    // Two copies a few cents apart shimmer against each other.
    AddNote(b, k * step, notes[k], 0.6, decay, {{1, 1.0, 1.0}, {2, 0.4, 0.6}, {3.01, 0.2, 0.4}});
    AddNote(b, k * step + 0.004, notes[k] * 1.0025, 0.4, decay, {{1, 1.0, 1.0}, {2, 0.3, 0.6}});
  }
  Noise noise(0x7e3au);
  HighPass hp;
  for (size_t i = 0; i < b.s.size(); ++i) {
    double t = b.T(i);
    // A breath of high noise behind the run, swelling with it.
    double air = hp(noise(), 6000.0, rate) * 0.08 * Strike(t, 0.25, 0.25);
    b.s[i] += static_cast<float>(air);
  }
  return Finish("reward", b);
}

SoundBank SoundBank::Make(int rate) {
  // The clips are independent: the longest ones on other cores, so the start waits for
  // the slowest clip rather than for all of them.
  auto explosion = std::async(kLaunch, Explosion, rate);
  auto jingle = std::async(kLaunch, WinJingle, rate);
  auto reward = std::async(kLaunch, Reward, rate);
  SoundBank bank;
  bank.cannonShot = CannonShot(rate);
  bank.glassHit = GlassHit(rate);
  bank.wallHit = WallHit(rate);
  bank.coin = Coin(rate);
  for (int v = 0; v < 4; ++v) bank.glass.push_back(GlassClink(v, rate));
  bank.shatter = Shatter(rate);
  bank.clank = Clank(rate);
  bank.gate = GateChime(rate);
  bank.shard = ShardBreak(rate);
  bank.mover = MoverSpring(rate);
  bank.cube = CubeKnock(rate);
  bank.coinClink = CoinClink(rate);
  bank.click = UiClick(rate);
  bank.tick = WheelTick(rate);
  bank.explosion = explosion.get();
  bank.winJingle = jingle.get();
  bank.reward = reward.get();
  return bank;
}

std::vector<ClipPtr> SoundBank::All() const {
  std::vector<ClipPtr> all{cannonShot, glassHit, wallHit, explosion, winJingle, coin, reward,
                           shatter, clank, gate, shard, mover, cube, coinClink, click, tick};
  all.insert(all.end(), glass.begin(), glass.end());
  return all;
}

}  // namespace gf::synth
