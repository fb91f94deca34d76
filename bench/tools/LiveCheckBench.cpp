// The editor's live check: wall time from a change to the badge that catches its fault, the
// checker on its own thread and the caller polling as the editor's frame does. Run it on two
// cores (`taskset -c X,Y`), the figure the editor is held to.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "editor/EditLevel.h"
#include "editor/LevelCheck.h"
#include "platform/core/Log.h"
#include "tools/LiveCheck.h"

namespace {

using levelcheck::Badge;

edit::Piece Platform(float x, float z, float r = 2.6f) { return {edit::PieceKind::Platform, {x, z}, r}; }
edit::Piece Glass(float x, float z) { return {edit::PieceKind::Cylinder, {x, z}}; }

gf::Json Stable() {
  edit::EditLevel e;
  e.Place(Platform(0, 8));
  e.Place(Platform(0, 15, 2));
  for (int k = 0; k < 5; ++k) {
    float a = k * 6.2831853f / 5;
    e.Place(Glass(1.5f * std::cos(a), 8 + 1.5f * std::sin(a)));
  }
  e.Place(Glass(0.5f, 15));
  e.Place(Glass(-0.5f, 15));
  return e.ToLayout("Mine");
}

// Each fault, and the badge pattern that catches it; "" waits for the final badge.
struct Case {
  gf::Json layout;
  std::string pattern;
};
Case Fixture(int kind) {
  switch (kind) {
    case 0: {
      edit::EditLevel far;
      far.Place(Platform(3, 8, 4));
      far.Place(Glass(0, 8));
      far.Place(Glass(3, 8));
      return {far.ToLayout("Far"), "a cylinder can never be reached"};
    }
    case 1: {
      gf::Json j = Stable();
      for (gf::Json& g : j["children"])
        if (g["name"] == "Group1")
          for (gf::Json& m : g["children"])
            if (m["name"] == "C1_0") m["position"] = {2.15, 0.7, 0};
      return {j, "unstable: {0} slides off"};
    }
    case 2: return {gf::Json::parse(std::ifstream(GF_BUILTIN_ASSETS "/Levels/Level_47.json")), "near-copy of level {0}"};
    default: return {Stable(), ""};
  }
}

const char* const kNames[] = {"unreachable", "unstable", "near_copy", "stable_won"};

// state.range(0): the fault; range(1): 1 = the first check of the process (the built-in
// layouts' signatures made on the way), 0 = a later one.
void BM_LiveCheckBadge(benchmark::State& state) {
  gf::log::SetQuiet(true);
  const Case c = Fixture(static_cast<int>(state.range(0)));
  const bool cold = state.range(1) != 0;
  static int run = 0;  // across the cases too: each cold check has a folder never seen before
  bool caught = true;
  for (auto _ : state) {
    // A search folder of its own makes the signature table new: the first check's cost again.
    std::vector<std::filesystem::path> dirs;
    if (cold) {
      dirs.push_back(std::filesystem::temp_directory_path() / ("gf-bench-empty-" + std::to_string(run++)));
      std::filesystem::create_directories(dirs.back());
    }
    levelcheck::LevelCheck check([dirs](const levelcheck::Job& job, const std::function<void()>& stop,
                                        const std::function<void(Badge)>& report) { livecheck::Check(job, dirs, stop, report); });
    if (!cold) {  // the table made before the clock runs
      check.Submit(Fixture(3).layout);
      check.WaitFinal();
    }
    const auto start = std::chrono::steady_clock::now();
    check.Submit(c.layout);
    Badge b;
    for (;;) {
      if (std::optional<Badge> p = check.Poll()) {
        b = *p;
        if ((!c.pattern.empty() && b.text.pattern == c.pattern) || b.final) break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    caught = caught && (c.pattern.empty() ? b.verdict == levelcheck::Verdict::Ok : b.text.pattern == c.pattern);
    for (const auto& d : dirs) std::filesystem::remove_all(d);
  }
  state.SetLabel(kNames[state.range(0)]);
  state.counters["caught"] = caught;
}

BENCHMARK(BM_LiveCheckBadge)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"fault", "first"})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
