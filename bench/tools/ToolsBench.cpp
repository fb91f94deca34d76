// The layout checker over every built-in layout, in one process and on worker processes; the
// editor's level at its piece limit.
#include <benchmark/benchmark.h>

#include <sstream>
#include <thread>

#include "editor/EditLevel.h"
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

// The editor near its piece limit: two wide platforms covered in glass.
edit::EditLevel FullLevel() {
  edit::EditLevel e;
  edit::Piece p;
  p.radius = 4;
  for (float z : {0.5f, 9.75f}) {
    p.at = {0, z};
    e.Place(p);
  }
  edit::Piece glass;
  glass.kind = edit::PieceKind::Cylinder;
  for (float z : {0.5f, 9.75f})
    for (float x = -3.f; x <= 3.f; x += 0.6f)
      for (float dz = -3.f; dz <= 3.f && e.pieces().size() < edit::EditLevel::kMaxPieces; dz += 0.6f) {
        glass.at = {x, z + dz};
        e.Place(glass);
      }
  e.Remove(3);  // room for the glass before it to move in
  return e;
}

// One change to a full level: a cylinder moved and back, each a step checked against every rule.
void BM_EditorMoveOnFullLevel(benchmark::State& state) {
  edit::EditLevel e = FullLevel();
  const glm::vec2 from = e.pieces()[2].at;
  bool ok = true;
  for (auto _ : state) {
    ok = e.Move(2, from + glm::vec2(0, 0.25f)) && e.Move(2, from) && ok;
  }
  state.counters["pieces"] = static_cast<double>(e.pieces().size());
  state.counters["moved"] = ok;  // 1: every move was taken
  state.SetItemsProcessed(state.iterations() * 2);
}

// What a frame of a drag asks: why the dragged piece would not stand where the finger is.
void BM_EditorWhyNotWhileDragging(benchmark::State& state) {
  edit::EditLevel e = FullLevel();
  edit::Piece p = e.pieces()[2];
  const glm::vec2 from = p.at;
  int step = 0;
  std::string why;
  for (auto _ : state) {
    p.at = from + glm::vec2(0, 0.01f * (step++ % 20));  // to and fro over its own spot
    why = e.WhyNot(p, 2);
    benchmark::DoNotOptimize(why);
  }
  state.counters["stands"] = why.empty();
}

// The layout the live check and a save take, written from a full level.
void BM_EditorToLayoutOfFullLevel(benchmark::State& state) {
  edit::EditLevel e = FullLevel();
  for (auto _ : state) benchmark::DoNotOptimize(e.ToLayout("Full"));
}

BENCHMARK(BM_EditorMoveOnFullLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorWhyNotWhileDragging)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorToLayoutOfFullLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckLayouts)->Apply(Jobs)->ArgName("jobs")->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
