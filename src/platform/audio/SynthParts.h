#pragma once
// The synthesiser's building blocks (oscillators, noise, filters, envelopes), shared by the
// files that make clips. Not for the game: it asks for finished clips through Synth.h.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/audio/Clip.h"
#include "platform/audio/Synth.h"

namespace gf::synth::parts {

inline constexpr double kTwoPi = 6.283185307179586;

// Small deterministic noise source (xorshift32).
class Noise {
 public:
  explicit Noise(uint32_t seed) : s_(seed ? seed : 1u) {}
  float operator()() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<float>(s_) / 2147483648.0f - 1.0f;
  }

 private:
  uint32_t s_;
};

// One-pole low pass whose cutoff may change per sample.
class LowPass {
 public:
  float operator()(float x, double cutoffHz, int rate) {
    if (cutoffHz != cutoff_ || rate != rate_) {
      cutoff_ = cutoffHz;
      rate_ = rate;
      a_ = 1.0 - std::exp(-kTwoPi * cutoffHz / rate);
    }
    y_ += a_ * (x - y_);
    return static_cast<float>(y_);
  }

 private:
  double y_ = 0;
  double cutoff_ = -1, a_ = 0;
  int rate_ = 0;
};

class HighPass {
 public:
  float operator()(float x, double cutoffHz, int rate) { return x - lp_(x, cutoffHz, rate); }

 private:
  LowPass lp_;
};

// Exponential decay with a short linear attack, the shape of a struck object.
inline double Strike(double t, double attack, double decay) {
  if (t < 0) return 0;
  double a = t < attack ? t / attack : 1.0;
  return a * std::exp(-t / decay);
}

struct Buffer {
  int rate;
  std::vector<float> s;
  Buffer(int r, double seconds) : rate(r), s(static_cast<size_t>(seconds * r), 0.0f) {}
  double T(size_t i) const { return static_cast<double>(i) / rate; }
};

// A decaying tone made of harmonics (ratio, amplitude, decay factor of the note's decay).
struct Partial {
  double ratio, amp, decayScale;
};

// amp · Strike(t, attack, decay) · sin(2π·freq·t) from t0 on, one sample a step: the sine by
// rotation and the decay by a factor, where a sine and an exponential a sample would make
// the clips a large part of the game's start-up.
class StruckSine {
 public:
  StruckSine(double freq, double amp, double attack, double decay, double t0, int rate)
      : amp_(amp), attack_(attack), t_(t0), dt_(1.0 / rate) {
    const double w = kTwoPi * freq / rate;
    cw_ = std::cos(w);
    sw_ = std::sin(w);
    c_ = std::cos(kTwoPi * freq * t0);
    s_ = std::sin(kTwoPi * freq * t0);
    env_ = std::exp(-t0 / decay);
    fall_ = std::exp(-dt_ / decay);
  }
  double Next() {
    double a = t_ < attack_ ? t_ / attack_ : 1.0;
    double v = amp_ * a * env_ * s_;
    double c = c_ * cw_ - s_ * sw_;
    s_ = s_ * cw_ + c_ * sw_;
    c_ = c;
    env_ *= fall_;
    t_ += dt_;
    return v;
  }

 private:
  double amp_, attack_, t_, dt_;
  double c_, s_, cw_, sw_, env_, fall_;
};

inline void AddNote(Buffer& b, double start, double freq, double gain, double decay,
             std::initializer_list<Partial> partials, double vibratoDepth = 0) {
  size_t first = static_cast<size_t>(start * b.rate);
  if (vibratoDepth <= 0 && first < b.s.size()) {
    std::vector<StruckSine> tones;
    for (const Partial& p : partials)
      tones.emplace_back(freq * p.ratio, p.amp, 0.004, decay * p.decayScale, b.T(first) - start, b.rate);
    for (size_t i = first; i < b.s.size(); ++i) {
      double v = 0;
      for (StruckSine& tone : tones) v += tone.Next();
      b.s[i] += static_cast<float>(gain * v);
    }
    return;
  }
  // Whole-number partials come from the fundamental's sine by the multiple-angle recurrence.
  bool whole = true;
  for (const Partial& p : partials) whole = whole && p.ratio == std::floor(p.ratio) && p.ratio >= 1 && p.ratio <= 16;
  for (size_t i = first; i < b.s.size(); ++i) {
    double t = b.T(i) - start;
    // Vibrato only once the note has rung a while, like a held bell.
    double vib = 1.0 + vibratoDepth * std::min(1.0, t / 0.25) * std::sin(kTwoPi * 5.5 * t);
    double theta = kTwoPi * freq * t * vib;
    double s1 = std::sin(theta), twoC = 2.0 * std::cos(theta);
    double v = 0;
    for (const Partial& p : partials) {
      double sn;
      if (whole) {
        double prev = 0, cur = s1;
        for (int k = 1; k < int(p.ratio); ++k) {
          double next = twoC * cur - prev;
          prev = cur;
          cur = next;
        }
        sn = cur;
      } else {
        sn = std::sin(theta * p.ratio);
      }
      v += p.amp * Strike(t, 0.004, decay * p.decayScale) * sn;
    }
    b.s[i] += static_cast<float>(gain * v);
  }
}

inline ClipPtr Finish(std::string name, Buffer& b, float peakLevel = kPeak) {
  // Remove any DC the filters left, then normalise and fade the ends against clicks.
  double mean = 0;
  for (float x : b.s) mean += x;
  mean /= std::max<size_t>(1, b.s.size());
  float peak = 0;
  for (float& x : b.s) {
    x -= static_cast<float>(mean);
    peak = std::max(peak, std::fabs(x));
  }
  if (peak > 0) {
    for (float& x : b.s) x *= peakLevel / peak;
  }
  size_t fadeIn = std::min(b.s.size(), static_cast<size_t>(0.001 * b.rate));
  size_t fadeOut = std::min(b.s.size(), static_cast<size_t>(0.02 * b.rate));
  for (size_t i = 0; i < fadeIn; ++i) b.s[i] *= static_cast<float>(i) / fadeIn;
  for (size_t i = 0; i < fadeOut; ++i) b.s[b.s.size() - 1 - i] *= static_cast<float>(i) / fadeOut;
  return MakeClip(std::move(name), b.rate, 1, std::move(b.s));
}


}  // namespace gf::synth::parts
