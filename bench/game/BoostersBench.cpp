// Frames of the level scene with the busiest booster and block behaviours at work: a magnet
// pulling twenty cylinders, and a multiplier gate spraying balls into a grid of 120 cubes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "game/Game.h"
#include "platform/core/Log.h"
#include "platform/physics/Components.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/store/PrefsStore.h"
#include "platform/time/Time.h"
#include "base/BoosterType.h"
#include "shooting/Cannon.h"
#include "shooting/Multiply.h"
#include "shooting/Object_Magnet.h"
#include "world/Cylinder.h"
#include "world/Mover.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFramesPerRound = 120;

// The level scene on a layout of its own, in a fresh data folder.
struct Run {
  std::filesystem::path dir;
  std::unique_ptr<gf::Application> app;
  explicit Run(const std::string& layout) {
    gf::log::SetQuiet(true);
    dir = std::filesystem::temp_directory_path() / ("gf-bench-boosters-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "assets" / "Levels");
    std::ofstream(dir / "assets" / "Levels" / "Level_0.json") << layout;
    gf::AppOptions o;
    o.headless = true;
    o.dataDir = dir / "data";
    o.assetDirs = {dir / "assets"};
    o.seed = 1;
    app = MakeGame(o);
    app->Init();
    app->LoadFirstScene();
    for (int i = 0; i < 3; ++i) app->Frame();
    if (Cannon::OnShoot.size() > 0) Cannon::OnShoot.Invoke();  // the first shot frees the cylinders
  }
  ~Run() {
    app.reset();
    std::filesystem::remove_all(dir);
  }
  void Reload() {
    gf::SceneManager::LoadScene(0);
    for (int i = 0; i < 3; ++i) app->Frame();
    if (Cannon::OnShoot.size() > 0) Cannon::OnShoot.Invoke();
  }
};

// Twenty freed cylinders in two rows beside the line of fire, all within a passing magnet's reach.
std::string MagnetLayout() {
  std::string cyl;
  for (int i = 0; i < 20; ++i) {
    float x = (i % 2 ? 1.f : -1.f) * (0.9f + 0.5f * float((i / 2) % 2)), z = 1.f + 1.f * float(i / 2);
    cyl += R"({"name": "C)" + std::to_string(i) + R"(", "tag": "Cylinder", "position": [)" + std::to_string(x) +
           ", 0.5, " + std::to_string(z) + R"(], "components": [{"type": "Rigidbody", "mass": 20},
      {"type": "CylinderCollider", "radius": 0.2, "height": 1.0}, {"type": "Cylinder"}]},)";
  }
  return R"({"name": "Level_0", "children": [)" + cyl +
         R"({"name": "Floor", "position": [0, -0.1, 6], "components": [{"type": "BoxCollider", "size": [20, 0.2, 16]}]}]})";
}

// A magnet fired down the line of fire catches the twenty cylinders as it passes and pulls
// them every step; the frames timed are those from its first catch until it leaves.
void BM_FrameMagnetPulling20(benchmark::State& state) {
  Run run(MagnetLayout());
  gf::Ref<gf::GameObject> ball;
  gf::Ref<Object_Magnet> magnet;
  double caught = 0, most = 0;
  long timed = 0;
  for (auto _ : state) {
    while (!magnet || magnet->caught() == 0) {
      if (!ball) {
        run.Reload();
        ball = Cannon::SpawnProjectile(ProjectilePath(BoosterType::Magnet), {0, 0.8f, -6.95f});
        magnet = ball->GetComponentInChildren<Object_Magnet>();
      }
      run.app->Frame();
    }
    caught += double(magnet->caught());
    most = std::max(most, double(magnet->caught()));
    ++timed;
    const auto start = Clock::now();
    run.app->Frame();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!ball) magnet.Reset();
  }
  state.counters["caught"] = timed ? caught / double(timed) : 0;
  state.counters["caught_most"] = most;
}
BENCHMARK(BM_FrameMagnetPulling20)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same twenty freed cylinders with no magnet: what the pull adds is the difference.
void BM_FrameTwentyCylindersNoMagnet(benchmark::State& state) {
  Run run(MagnetLayout());
  int round = 0;
  for (auto _ : state) {
    if (round == 0) run.Reload();
    round = (round + 1) % kFramesPerRound;
    const auto start = Clock::now();
    run.app->Frame();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(BM_FrameTwentyCylindersNoMagnet)->UseManualTime()->Unit(benchmark::kMicrosecond);

const char* kGridLayout = R"({"name": "Level_0", "children": [
  {"name": "Floor", "position": [0, -0.1, 6], "components": [{"type": "BoxCollider", "size": [20, 0.2, 12]}]},
  {"name": "Gate", "template": "Prefabs/Blocks/Gate", "position": [0, 1.2, 0]},
  {"name": "Grid", "position": [-1.25, 0.25, 4], "components": [{"type": "CreativeGenerator", "_x": 6, "_y": 4, "_z": 5}]},
  {"name": "Keeper", "tag": "Cylinder", "position": [8, 0.7, 20], "components": [{"type": "Cylinder"}]}]})";

// A gate hit by a ball every half second sprays into a full grid of 120 cubes.
void BM_FrameGateSprayingIntoCubeGrid(benchmark::State& state) {
  Run run(kGridLayout);
  int round = 0;
  double sprayed = 0;
  for (auto _ : state) {
    if (round == 0) run.Reload();
    Multiply* gate = run.app->scene().Find("Gate")->GetComponent<Multiply>();
    if (round % 30 == 0) {
      gf::Collision c;
      c.gameObject = Cannon::CurBall();  // the cannon node stands in for the ball's tag check
      c.gameObject->tag = "Ball";
      gate->OnCollisionEnter(c);
      c.gameObject->tag = "Untagged";
    }
    sprayed += double(gate->inFlight());
    round = (round + 1) % kFramesPerRound;
    const auto start = Clock::now();
    run.app->Frame();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.counters["cubes"] = double(run.app->scene().FindComponents<Cube>().size());
  state.counters["sprayed_in_flight"] = benchmark::Counter(sprayed, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrameGateSprayingIntoCubeGrid)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
