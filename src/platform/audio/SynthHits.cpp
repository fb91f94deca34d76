// The clips of play's small events: glass, obstacles, blocks, coins and the UI.
#include <array>
#include <cmath>
#include <string>

#include "platform/audio/Synth.h"
#include "platform/audio/SynthParts.h"

namespace gf::synth {
using namespace parts;

namespace {
// A struck object of inharmonic partials plus a noise tick: the shape of every hit here.
struct Struck {
  double base, decay, tick, tickCutoff, tickDecay;
  std::vector<Partial> partials;
};

void AddStrike(Buffer& b, double start, const Struck& s, double gain, uint32_t seed) {
  size_t first = static_cast<size_t>(start * b.rate);
  if (first >= b.s.size()) return;
  std::vector<StruckSine> tones;
  for (const Partial& p : s.partials)
    tones.emplace_back(s.base * p.ratio, p.amp, 0.0005, s.decay * p.decayScale, 0.0, b.rate);
  Noise noise(seed);
  HighPass hp;
  for (size_t i = first; i < b.s.size(); ++i) {
    double t = b.T(i - first);
    double v = 0;
    for (StruckSine& tone : tones) v += tone.Next();
    if (t < 10 * s.tickDecay) v += s.tick * hp(noise(), s.tickCutoff, b.rate) * parts::Strike(t, 0.0002, s.tickDecay);
    b.s[i] += static_cast<float>(gain * v);
  }
}
}  // namespace

ClipPtr GlassClink(int variant, int rate) {
  // Four small glass shells: the same family, each its own set of partials and ring. Never
  // destroyed: the clips are made on another thread, which may still run while the process
  // ends and its statics go.
  static const std::array<Struck, 4>& kShells = *new std::array<Struck, 4>{{
      {2150.0, 0.22, 0.5, 4000, 0.003, {{1.00, 1.00, 1.00}, {1.47, 0.60, 0.70}, {2.09, 0.45, 0.50}, {2.56, 0.30, 0.36}, {3.42, 0.20, 0.25}}},
      {1880.0, 0.26, 0.4, 3500, 0.004, {{1.00, 1.00, 1.00}, {1.61, 0.50, 0.65}, {2.32, 0.40, 0.45}, {3.05, 0.22, 0.30}}},
      {2470.0, 0.18, 0.6, 5000, 0.0025, {{1.00, 1.00, 1.00}, {1.39, 0.70, 0.60}, {1.98, 0.35, 0.55}, {2.71, 0.25, 0.30}, {3.90, 0.15, 0.20}}},
      {2020.0, 0.30, 0.45, 4500, 0.003, {{1.00, 1.00, 1.00}, {1.52, 0.45, 0.80}, {2.21, 0.50, 0.45}, {2.94, 0.18, 0.35}}},
  }};  // not run state: constant
  const int v = ((variant % 4) + 4) % 4;
  Buffer b(rate, 0.55);
  AddStrike(b, 0.0015, kShells[static_cast<size_t>(v)], 1.0, 0x61a55u + static_cast<uint32_t>(v));
  return Finish("glass clink " + std::to_string(v), b);
}

ClipPtr Shatter(int rate) {
  Buffer b(rate, 0.8);
  Noise noise(0x5a77u);
  HighPass hp1, hp2;
  LowPass body;
  // The crash: bright noise falling away fast, with a dull thump under it.
  for (size_t i = 0; i < b.s.size(); ++i) {
    double t = b.T(i);
    float n = noise();
    double crash = hp2(hp1(n, 2500.0, rate), 2500.0, rate) * parts::Strike(t, 0.001, 0.16);
    double thump = 2.0 * body(n, 300.0, rate) * parts::Strike(t, 0.001, 0.04);
    b.s[i] = static_cast<float>(std::tanh(3.0 * (1.3 * crash + thump)));
  }
  // Then the pieces: a scatter of tiny clinks, each higher and quieter than the last.
  Noise when(0x9e1u);
  for (int k = 0; k < 9; ++k) {
    double start = 0.02 + 0.05 * k + 0.03 * (when() + 1.0);
    double base = 2600.0 + 900.0 * (when() + 1.0);
    Struck piece{base, 0.05, 0.2, 5000, 0.002, {{1.0, 1.0, 1.0}, {1.53, 0.5, 0.6}, {2.37, 0.3, 0.4}}};
    AddStrike(b, start, piece, 0.9 * std::pow(0.88, k), 0x77u + static_cast<uint32_t>(k));
  }
  for (float& x : b.s) x = static_cast<float>(std::tanh(1.5 * x));  // dense, not spiky: it is the heavy one
  return Finish("shatter", b);
}

ClipPtr Clank(int rate) {
  // A struck steel bar: its modes sit at the free-bar ratios.
  Buffer b(rate, 0.5);
  Struck bar{420.0, 0.16, 0.9, 1500, 0.006, {{1.0, 1.0, 1.0}, {2.76, 0.7, 0.6}, {5.40, 0.45, 0.35}, {8.93, 0.25, 0.2}}};
  AddStrike(b, 0.0015, bar, 1.0, 0xc1a4u);
  for (float& x : b.s) x = static_cast<float>(std::tanh(1.6 * x));
  return Finish("clank", b);
}

ClipPtr GateChime(int rate) {
  // Passing through a gate: a rising sweep, and the interval it lands on.
  Buffer b(rate, 0.5);
  double phase = 0;
  for (size_t i = 0; i < b.s.size(); ++i) {
    double t = b.T(i);
    double f = 500.0 + 900.0 * std::min(1.0, t / 0.12);
    phase += kTwoPi * f / rate;
    b.s[i] = static_cast<float>(0.5 * std::sin(phase) * parts::Strike(t, 0.01, 0.08));
  }
  AddNote(b, 0.1, 1318.51, 0.6, 0.18, {{1, 1.0, 1.0}, {2, 0.3, 0.5}});
  AddNote(b, 0.16, 1975.53, 0.5, 0.22, {{1, 1.0, 1.0}, {2, 0.2, 0.5}});
  return Finish("gate", b);
}

ClipPtr ShardBreak(int rate) {
  // Crystal giving way: a sharp crack and a high ping ringing through it.
  Buffer b(rate, 0.5);
  Noise noise(0x54a2u);
  HighPass hp;
  for (size_t i = 0; i < b.s.size(); ++i) {
    double t = b.T(i);
    b.s[i] = static_cast<float>(hp(noise(), 3500.0, rate) * parts::Strike(t, 0.0005, 0.05));
  }
  Struck ping{3300.0, 0.2, 0.0, 5000, 0.001, {{1.0, 1.0, 1.0}, {1.41, 0.6, 0.7}, {2.83, 0.3, 0.4}}};
  AddStrike(b, 0.005, ping, 0.7, 0x11u);
  return Finish("shard", b);
}

ClipPtr MoverSpring(int rate) {
  // A spring let go: a low tone wobbling in pitch as it settles.
  Buffer b(rate, 0.45);
  double phase = 0;
  for (size_t i = 0; i < b.s.size(); ++i) {
    double t = b.T(i);
    double f = 190.0 * (1.0 + 0.35 * std::exp(-t / 0.12) * std::sin(kTwoPi * 14.0 * t));
    phase += kTwoPi * f / rate;
    double v = std::sin(phase) + 0.3 * std::sin(2 * phase);
    b.s[i] = static_cast<float>(v * parts::Strike(t, 0.003, 0.13));
  }
  return Finish("mover", b);
}

ClipPtr CubeKnock(int rate) {
  // A wooden block: two short modes and a knock.
  Buffer b(rate, 0.18);
  Struck block{640.0, 0.035, 0.8, 1200, 0.004, {{1.0, 1.0, 1.0}, {1.58, 0.5, 0.7}, {2.45, 0.25, 0.5}}};
  AddStrike(b, 0.0015, block, 1.0, 0xcb0eu);
  return Finish("cube", b);
}

ClipPtr CoinClink(int rate) {
  // Coin on coin: high, bright and short.
  Buffer b(rate, 0.2);
  Struck coin{3900.0, 0.045, 0.4, 6000, 0.0015, {{1.0, 1.0, 1.0}, {1.52, 0.6, 0.8}, {2.23, 0.4, 0.6}}};
  AddStrike(b, 0.0015, coin, 1.0, 0xc011u);
  return Finish("coin clink", b);
}

ClipPtr UiClick(int rate) {
  Buffer b(rate, 0.11);
  Struck click{1750.0, 0.008, 0.6, 3000, 0.0015, {{1.0, 1.0, 1.0}, {2.0, 0.3, 0.6}}};
  AddStrike(b, 0.0015, click, 1.0, 0xc1c4u);
  return Finish("click", b);
}

ClipPtr WheelTick(int rate) {
  Buffer b(rate, 0.11);
  Struck tick{2600.0, 0.006, 0.8, 4000, 0.001, {{1.0, 1.0, 1.0}, {1.7, 0.4, 0.6}}};
  AddStrike(b, 0.0015, tick, 1.0, 0x71c4u);
  return Finish("wheel tick", b);
}

}  // namespace gf::synth
