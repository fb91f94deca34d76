// The layout checker over every built-in layout, in one process and on worker processes.
#include <benchmark/benchmark.h>

#include <sstream>
#include <thread>

#include "platform/core/Log.h"
#include "tools/LayoutCheck.h"

namespace {

// Wall time of `glassfall --check-layouts -j N` without the command line: the whole run,
// workers started and ended inside it.
void BM_CheckLayouts(benchmark::State& state) {
  gf::log::SetQuiet(true);
  layoutcheck::Options o;
  o.jobs = static_cast<int>(state.range(0));
  size_t layouts = 0;
  int code = 0;
  for (auto _ : state) {
    std::ostringstream out;
    code = layoutcheck::Run(o, out);
    layouts = layoutcheck::LayoutsToCheck(o).size();
  }
  state.counters["layouts"] = static_cast<double>(layouts);
  state.counters["layouts_per_s"] = benchmark::Counter(static_cast<double>(layouts), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["exit_code"] = code;
}

void Jobs(benchmark::internal::Benchmark* b) {
  const unsigned cores = std::thread::hardware_concurrency();
  b->Arg(1);
  if (cores > 1) b->Arg(static_cast<int>(cores));
}

BENCHMARK(BM_CheckLayouts)->Apply(Jobs)->ArgName("jobs")->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
