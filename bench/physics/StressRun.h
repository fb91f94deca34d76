#pragma once
// The loop that times a build of the stress scene, and the sizes it is timed at; shared by
// every benchmark of it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <type_traits>

#include "StressScene.h"

namespace gf::bench {

constexpr int kSimSteps = 150;  // 3 simulated seconds per iteration

template <class Sim>
void RunStress(benchmark::State& state) {
  StressScene scene;
  scene.cylinders = int(state.range(0));
  scene.balls = int(state.range(1));
  double msPerSimSecond = 0;
  size_t events = 0;
  for (auto _ : state) {
    Sim sim(scene);  // building is not timed
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSimSteps; ++i) {
      if constexpr (std::is_same_v<decltype(sim.Step()), void>)
        sim.Step();
      else
        events += sim.Step();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    msPerSimSecond += seconds * 1000.0 / (kSimSteps * double(scene.dt));
  }
  state.counters["ms_per_sim_s"] = benchmark::Counter(msPerSimSecond, benchmark::Counter::kAvgIterations);
  if (events) state.counters["events_per_sim_s"] = benchmark::Counter(double(events) / (kSimSteps * double(scene.dt)), benchmark::Counter::kAvgIterations);
}

inline void StressArgs(benchmark::internal::Benchmark* b) {
  for (int n : {10, 30, 100})
    for (int m : {0, 20, 100}) b->Args({n, m});
  b->ArgNames({"cylinders", "balls"})->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace gf::bench
