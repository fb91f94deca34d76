#include "platform/audio/Music.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/SynthParts.h"

namespace gf::synth {
using namespace parts;

namespace {

struct Theme {
  int root;                 // MIDI note of the key's tonic, in the bass register
  bool minor;
  double bpm;
  std::array<int, 4> chords;  // scale degrees (0-6), one a bar
};

// Ten worlds, ten moods: bright majors for the day skies, minors for the dusk ones.
constexpr std::array<Theme, kMusicThemes> kThemes = {{
    {48, false, 112, {0, 4, 5, 3}},  // C major, I-V-vi-IV
    {50, false, 104, {0, 5, 3, 4}},  // D major
    {45, true, 96, {0, 5, 2, 6}},    // A minor, i-VI-III-VII
    {53, false, 116, {0, 3, 5, 4}},  // F major
    {52, true, 100, {0, 3, 6, 2}},   // E minor, i-iv-VII-III
    {43, true, 92, {0, 5, 3, 4}},    // G minor
    {55, false, 120, {0, 4, 3, 4}},  // G major
    {46, false, 108, {5, 3, 0, 4}},  // Bb major, vi-IV-I-V
    {50, true, 98, {0, 6, 5, 6}},    // D minor
    {51, false, 110, {0, 5, 1, 4}},  // Eb major
}};

constexpr std::array<int, 7> kMajor = {0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kMinor = {0, 2, 3, 5, 7, 8, 10};

double Hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// Semitones above the root of scale degree d (any integer, octaves wrap).
int Degree(const Theme& t, int d) {
  const auto& scale = t.minor ? kMinor : kMajor;
  int oct = d >= 0 ? d / 7 : -((-d + 6) / 7);
  return 12 * oct + scale[static_cast<size_t>(d - 7 * oct)];
}

// A loop buffer: everything written past its end wraps round to its start.
struct Loop {
  int rate;
  std::vector<double> s;
  Loop(int r, double seconds) : rate(r), s(static_cast<size_t>(seconds * r), 0.0) {}
  void Add(size_t i, double v) { s[i % s.size()] += v; }
};

void Tone(Loop& l, double start, double freq, double gain, double decay, const std::vector<Partial>& partials,
          double attack = 0.004) {
  size_t first = static_cast<size_t>(start * l.rate);
  size_t len = static_cast<size_t>(std::min(4.0 * decay, 3.0) * l.rate);  // to 2 % of its level
  std::vector<StruckSine> tones;
  for (const Partial& p : partials) tones.emplace_back(freq * p.ratio, p.amp, attack, decay * p.decayScale, 0.0, l.rate);
  for (size_t i = 0; i < len; ++i) {
    double v = 0;
    for (StruckSine& t : tones) v += t.Next();
    // The last tenth of the window fades, so cutting the tail never clicks.
    double fade = i > len * 9 / 10 ? static_cast<double>(len - i) / (len / 10.0) : 1.0;
    l.Add(first + i, gain * v * fade);
  }
}

void Kick(Loop& l, double start, double gain) {
  size_t first = static_cast<size_t>(start * l.rate);
  size_t len = static_cast<size_t>(0.18 * l.rate);
  double phase = 0;
  for (size_t i = 0; i < len; ++i) {
    double t = static_cast<double>(i) / l.rate;
    phase += kTwoPi * (50.0 + 90.0 * std::exp(-t / 0.03)) / l.rate;
    double fade = static_cast<double>(len - i) / len;
    l.Add(first + i, gain * std::sin(phase) * Strike(t, 0.002, 0.06) * fade);
  }
}

void Hat(Loop& l, double start, double gain, Noise& noise) {
  size_t first = static_cast<size_t>(start * l.rate);
  size_t len = static_cast<size_t>(0.05 * l.rate);
  HighPass hp;
  for (size_t i = 0; i < len; ++i) {
    double t = static_cast<double>(i) / l.rate;
    l.Add(first + i, gain * hp(noise(), 7000.0, l.rate) * Strike(t, 0.0005, 0.012));
  }
}

}  // namespace

struct MusicMaker::State {
  int index;
  Loop loop;
  Noise hats;
  std::vector<std::function<void(Loop&, Noise&)>> notes;
  size_t next = 0;
  State(int i, int rate, double seconds, uint32_t hatSeed) : index(i), loop(rate, seconds), hats(hatSeed) {}
};

MusicMaker::MusicMaker(int theme, int rate) {
  const int index = ((theme % kMusicThemes) + kMusicThemes) % kMusicThemes;
  const Theme& t = kThemes[static_cast<size_t>(index)];
  const double beat = 60.0 / t.bpm;
  s_ = std::make_unique<State>(index, rate, 16 * beat, 0x4a7u + static_cast<uint32_t>(index));
  auto& notes = s_->notes;
  auto tone = [&notes](double start, double freq, double gain, double decay, std::vector<Partial> partials,
                       double attack = 0.004) {
    notes.push_back([=](Loop& l, Noise&) { Tone(l, start, freq, gain, decay, partials, attack); });
  };
  Noise pick(0x3u + static_cast<uint32_t>(index) * 7919u);
  int lastStep = 4;  // the melody's previous scale step, for smooth lines
  for (int bar = 0; bar < 4; ++bar) {
    const double at = bar * 4 * beat;
    const int chord = t.chords[static_cast<size_t>(bar)];
    // Bass: root on the beat, a pickup of the fifth.
    const double bassRoot = t.root + Degree(t, chord);
    for (auto [b, off] : {std::pair{0.0, 0}, std::pair{1.5, 0}, std::pair{2.0, 4}, std::pair{3.0, 0}, std::pair{3.5, 7}}) {
      double midi = off == 0 ? bassRoot : t.root + Degree(t, chord + off);
      if (midi > bassRoot + 12) midi -= 12;
      tone(at + b * beat, Hz(midi), 0.55, 0.22, {{1, 1.0, 1.0}, {2, 0.45, 0.6}, {3, 0.15, 0.4}});
    }
    // Keys: the chord, held soft, twice a bar.
    for (double b : {0.0, 2.0})
      for (int k = 0; k < 3; ++k)
        tone(at + b * beat + 0.008 * k, Hz(t.root + 12 + Degree(t, chord + 2 * k)), 0.16, 0.7,
             {{1, 1.0, 1.0}, {2, 0.25, 0.6}, {3, 0.08, 0.4}}, 0.03);
    // Lead: eighth notes on chord and scale tones, stepping mostly, with rests.
    for (int e = 0; e < 8; ++e) {
      float r = 0.5f * (pick() + 1.0f);
      if (r < 0.3f && e % 2 == 1) continue;
      int step;
      if (e % 2 == 0) {
        step = chord + 2 * static_cast<int>(3.0f * 0.5f * (pick() + 1.0f));  // a chord tone
      } else {
        step = lastStep + (pick() < 0 ? -1 : 1);
      }
      while (step > lastStep + 4) step -= 7;
      while (step < lastStep - 4) step += 7;
      step = std::clamp(step, 0, 11);
      lastStep = step;
      tone(at + e * 0.5 * beat, Hz(t.root + 24 + Degree(t, step)), e % 2 ? 0.22 : 0.3, 0.3,
           {{1, 1.0, 1.0}, {2.0, 0.3, 0.5}, {3.0, 0.12, 0.3}, {4.2, 0.06, 0.2}});
    }
    // Drums: kick on one and three, hats on the off-beats.
    for (double b : {0.0, 2.0}) notes.push_back([=](Loop& l, Noise&) { Kick(l, at + b * beat, 0.8); });
    for (int h = 0; h < 8; ++h) {
      double when = at + (h * 0.5 + 0.25) * beat, gain = h % 2 ? 0.12 : 0.07;
      notes.push_back([=](Loop& l, Noise& n) { Hat(l, when, gain, n); });
    }
  }
}

MusicMaker::~MusicMaker() = default;
MusicMaker::MusicMaker(MusicMaker&&) noexcept = default;
MusicMaker& MusicMaker::operator=(MusicMaker&&) noexcept = default;

bool MusicMaker::Step(size_t notes) {
  State& s = *s_;
  for (size_t k = 0; k < notes && s.next < s.notes.size(); ++k) s.notes[s.next++](s.loop, s.hats);
  return s.next >= s.notes.size();
}

ClipPtr MusicMaker::Finish() {
  while (!Step(64)) {
  }
  Loop& loop = s_->loop;
  // Normalised like every clip, but with no fades at the ends: the loop is seamless.
  double mean = 0, peak = 0;
  for (double x : loop.s) mean += x;
  mean /= static_cast<double>(loop.s.size());
  for (double& x : loop.s) {
    x -= mean;
    peak = std::max(peak, std::fabs(x));
  }
  std::vector<float> out(loop.s.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(peak > 0 ? loop.s[i] * kPeak / peak : 0.0);
  return MakeClip("music " + std::to_string(s_->index), loop.rate, 1, std::move(out));
}

ClipPtr MusicLoop(int theme, int rate) { return MusicMaker(theme, rate).Finish(); }

}  // namespace gf::synth
