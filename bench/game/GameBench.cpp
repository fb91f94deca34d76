// The whole game headless on the built-in layouts: frames of play with a stream of balls in
// flight, and reloads of the level scene.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "game/Game.h"
#ifdef GF_HAVE_PRESENT
#include "platform/present/ScenePresenter.h"
#endif
#include "level/Health.h"
#include "level/UiManager.h"
#include "platform/core/Log.h"
#include "platform/physics/Components.h"
#include "platform/scene/GameObject.h"
#include "platform/store/PrefsStore.h"
#include "services/AdManager.h"
#include "shooting/Ball.h"
#include "shooting/Cannon.h"
#include "world/Cylinder.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBallsInFlight = 20;
constexpr int kFramesPerRound = 60;  // timed frames before the layout is set up again
constexpr float kStreamSpacing = 1.35f;  // a volley every 54 ms at 25 units/s: 20 balls over the flight

// The game on one built-in layout, in a fresh data folder.
struct Run {
  std::filesystem::path dir;
  std::unique_ptr<gf::Application> app;
  explicit Run(int layout) {
    gf::log::SetQuiet(true);
    dir = std::filesystem::temp_directory_path() / ("gf-bench-game-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    gf::AppOptions o;
    o.headless = true;
    o.dataDir = dir;
    o.seed = 1;
    app = MakeGame(o);
    app->Init();
    gf::PrefsStore::Instance().SetInt("CurLevel", layout + 1);  // level n plays layout n - 1
    app->LoadFirstScene();
    Reload();
    if (gf::Scene::Current()->FindComponents<CylinderBase>().empty())
      throw std::runtime_error("bench_game: layout " + std::to_string(layout) + " has no cylinders");
  }
  ~Run() {
    app.reset();
    std::filesystem::remove_all(dir);
  }

  // Destroys the level scene and builds it again; the layout is instantiated at the start of
  // the second frame and its bodies are built in the fixed step of the third.
  void Reload() {
    UiManager::instance->RestartButFunc();
    for (int i = 0; i < 3; ++i) app->Frame();
  }

  int BallsInFlight() const {
    int n = 0;
    for (Ball* b : app->scene().FindComponents<Ball>())
      if (b->moving()) ++n;
    return n;
  }

  // A volley from the cannon's template, as a press of the pointer fires it.
  static void Fire() {
    Cannon* c = Cannon::instance.Get();
    const std::string& path = c->CannonBalls[size_t(c->CurCannon)];
    for (const glm::vec3& p : c->shootPositions) Cannon::SpawnProjectile(path, p);
    // The first shot of a level sets its cylinders free.
    if (Cannon::OnShoot.size() > 0) Cannon::OnShoot.Invoke();
  }

  // A fresh layout and a full stream of balls that has just reached the muzzle: the first
  // ball at the cannon, the others behind it as a held machine gun would have fired them.
  void Prime() {
    Reload();
    // The stream is not aimed: obstacles throw balls back, but with more lives than a round
    // can fire the round is play to its end, never the fail screen.
    Health::Value = 10 * kBallsInFlight * kFramesPerRound;
    Cannon* c = Cannon::instance.Get();
    if (!c || c->shootPositions.empty()) throw std::runtime_error("bench_game: the level scene has no cannon");
    const std::string& path = c->CannonBalls[size_t(c->CurCannon)];
    const glm::vec3 muzzle = c->shootPositions.front();
    for (int i = 0; i < kBallsInFlight; ++i)
      Cannon::SpawnProjectile(path, muzzle - glm::vec3(0.f, 0.f, kStreamSpacing * float(i)));
    if (Cannon::OnShoot.size() > 0) Cannon::OnShoot.Invoke();
    app->Frame();  // the balls' first frame
  }
};

// One frame of play: the layout turning, cylinders falling, a stream of balls in flight. Each
// round starts from a fresh layout and lasts a second of game time; a ball that leaves or is
// thrown back is replaced inside the timed frame, as the cannon fires inside the game's frame.
void BM_FrameWithBallsInFlight(benchmark::State& state) {
  Run run(int(state.range(0)));
  int round = 0;
  double balls = 0, bodies = 0;
  for (auto _ : state) {
    if (round == 0) run.Prime();
    round = (round + 1) % kFramesPerRound;
    const int flying = run.BallsInFlight();
    const bool fire = flying < kBallsInFlight;
    balls += flying;
    bodies += double(run.app->scene().FindComponents<gf::Rigidbody>().size());
    const auto start = Clock::now();
    if (fire) Run::Fire();
    run.app->Frame();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.counters["balls_in_flight"] = benchmark::Counter(balls, benchmark::Counter::kAvgIterations);
  state.counters["rigid_bodies"] = benchmark::Counter(bodies, benchmark::Counter::kAvgIterations);
}
// Layout 11 has a bit of everything (platform, stacked cylinders, a path mover, a sweeper,
// triggers); layout 205 has the most cylinders.
BENCHMARK(BM_FrameWithBallsInFlight)->ArgName("layout")->Arg(11)->Arg(205)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Destroy the level scene, build it again, instantiate the layout and build its bodies.
void BM_LevelReload(benchmark::State& state) {
  Run run(int(state.range(0)));
  for (auto _ : state) run.Reload();
  state.counters["objects"] = double(run.app->scene().ObjectCount());
}
BENCHMARK(BM_LevelReload)->ArgName("layout")->Arg(11)->Arg(205)->Unit(benchmark::kMicrosecond);

// A frame of a level in play with nothing fired, with the ad manager idle (an ad loaded, none
// showing) or without it: what keeping an ad ready costs each frame.
void BM_IdleLevelFrame(benchmark::State& state) {
  Run run(11);
  for (int i = 0; i < 120 && !(AdManager::instance && AdManager::instance->RewardedVideoLoaded()); ++i)
    run.app->Frame();
  if (!AdManager::instance || !AdManager::instance->RewardedVideoLoaded())
    throw std::runtime_error("bench_game: no rewarded ad was loaded");
  if (state.range(0) == 0) {
    gf::Destroy(AdManager::instance.Get());
    run.app->Frame();
    if (AdManager::instance) throw std::runtime_error("bench_game: the ad manager is still there");
  }
  for (auto _ : state) run.app->Frame();
}
BENCHMARK(BM_IdleLevelFrame)->ArgName("ad_manager")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

#ifdef GF_HAVE_PRESENT
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define GF_CALLGRIND_DUMP(what) CALLGRIND_DUMP_STATS_AT(what)
#else
#define GF_CALLGRIND_DUMP(what)
#endif
namespace {
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
}  // namespace

// One drawn frame of a busy layout at 540×960 on the software renderer: the whole level scene
// with a stream of balls and their trails, the play screen's UI on top.
void BM_DrawnFrame(benchmark::State& state) {
  Run run(static_cast<int>(state.range(0)));
  auto presenter = std::make_unique<gf::ScenePresenter>(false, false);  // as a window draws
  gf::ScenePresenter* p = presenter.get();
  run.app->SetPresenter(std::move(presenter));
  run.Prime();
  for (int i = 0; i < 20; ++i) run.app->Frame();  // trails grow, effects start
  // The first draws compile the shaders and llvmpipe's variants of them for each state:
  // hundreds of milliseconds that no frame of play pays again.
  for (int i = 0; i < 3; ++i) {
    p->Draw(run.app->scene());
    p->renderer().Finish();
  }
  // Under callgrind the timed draws are a dump of their own (all threads): their instruction
  // count, unlike their time, is the same from run to run (tools/perf_figures.sh).
  GF_CALLGRIND_DUMP("before the drawn frames");
  const double cpuStart = ProcessCpuSeconds();
  for (auto _ : state) {
    p->Draw(run.app->scene());
    p->renderer().Finish();
  }
  GF_CALLGRIND_DUMP("drawn frames");
  // The rasterizer's threads included: less moved by other load on the machine than wall time.
  state.counters["process_cpu_ms"] =
      benchmark::Counter((ProcessCpuSeconds() - cpuStart) * 1e3, benchmark::Counter::kAvgIterations);
  // GF_BENCH_SHOT=file.png keeps the drawn frame, to compare the look before and after a change.
  if (const char* shot = std::getenv("GF_BENCH_SHOT"); shot && state.range(0) == 205) p->renderer().SavePng(shot);
  state.counters["draw_calls"] = p->Stats().drawCalls;
  state.counters["items"] = p->Stats().instances;
  state.counters["triangles"] = double(p->Stats().triangles);
}
BENCHMARK(BM_DrawnFrame)->ArgName("layout")->Arg(11)->Arg(205)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
