// The stress scene as the game builds it, timed alone and side by side with its bare-Bullet
// twin.
#include <benchmark/benchmark.h>

#include <chrono>

#include "BareStress.h"
#include "SceneStress.h"
#include "StressRun.h"

namespace gf::bench {
namespace {

void BM_StressScene(benchmark::State& state) { RunStress<SceneStress>(state); }
BENCHMARK(BM_StressScene)->Apply(StressArgs);

// Not inlined, so that a profile (tools/perf_figures.sh counts instructions with callgrind)
// can tell the two builds' steps apart from their building.
template <class Sim>
[[gnu::noinline]] void RunSteps(Sim& sim) {
  for (int i = 0; i < kSimSteps; ++i) sim.Step();
}

template <class Sim>
double TimeSteps(const StressScene& scene) {
  Sim sim(scene);
  const auto start = std::chrono::steady_clock::now();
  RunSteps(sim);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both builds in every iteration, taking turns to go first, so that a change of machine load
// falls on both alike: the ratio is the figure to watch.
void BM_StressSceneVsBare(benchmark::State& state) {
  StressScene scene;
  scene.cylinders = int(state.range(0));
  scene.balls = int(state.range(1));
  double bare = 0, glassfall = 0;
  bool bareFirst = true;
  for (auto _ : state) {
    double b, g;
    if (bareFirst) {
      b = TimeSteps<BareStress>(scene);
      g = TimeSteps<SceneStress>(scene);
    } else {
      g = TimeSteps<SceneStress>(scene);
      b = TimeSteps<BareStress>(scene);
    }
    bareFirst = !bareFirst;
    bare += b;
    glassfall += g;
    state.SetIterationTime(b + g);
  }
  const double simSeconds = kSimSteps * double(scene.dt);
  state.counters["bare_ms_per_sim_s"] = benchmark::Counter(bare * 1000.0 / simSeconds, benchmark::Counter::kAvgIterations);
  state.counters["scene_ms_per_sim_s"] = benchmark::Counter(glassfall * 1000.0 / simSeconds, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = bare > 0 ? glassfall / bare : 0;
}
BENCHMARK(BM_StressSceneVsBare)->Apply(StressArgs);
}  // namespace
}  // namespace gf::bench
