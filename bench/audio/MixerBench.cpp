#include <benchmark/benchmark.h>

#include <vector>

#include "platform/audio/Mixer.h"
#include "platform/audio/Music.h"
#include "platform/audio/Synth.h"

using namespace gf;

// One device buffer (1024 frames, 23 ms at 44.1 kHz) with `n` voices playing: the music
// track, glass clinks at varied pitch (resampled) and the rest of the bank, all looping so
// that the count holds for the whole run.
static void BM_MixerBuffer(benchmark::State& state) {
  static const synth::SoundBank bank = synth::SoundBank::Make();
  static const ClipPtr music = synth::MusicLoop(0);
  Mixer m;
  PlayOptions track;
  track.bus = Bus::Music;
  track.loop = true;
  m.Play(music, track);
  const std::vector<ClipPtr> all = bank.All();
  for (int i = 1; i < state.range(0); ++i) {
    PlayOptions o;
    o.loop = true;
    o.pitch = 0.9f + 0.01f * static_cast<float>(i);
    m.Play(all[static_cast<size_t>(i) % all.size()], o);
  }
  m.Duck(0.3f, 1e9);  // the bus glide and the limiter both at work
  std::vector<float> out(2 * 1024);
  for (auto _ : state) {
    m.Render(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
  state.counters["voices"] = static_cast<double>(m.VoiceCount());
}
BENCHMARK(BM_MixerBuffer)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
