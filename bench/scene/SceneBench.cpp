// Frames of the level scene headless, and reloads of it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "game/Game.h"
#include "level/UiManager.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneManager.h"
#include "platform/store/PrefsStore.h"

namespace {

struct Run {
  std::filesystem::path dir;
  std::unique_ptr<gf::Application> app;
  explicit Run(int level) {
    gf::log::SetQuiet(true);
    dir = std::filesystem::temp_directory_path() / ("gf-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    gf::AppOptions o;
    o.headless = true;
    o.dataDir = dir;
    o.assetDirs = {GF_TEST_ASSETS};
    app = MakeGame(o);
    app->Init();
    gf::PrefsStore::Instance().SetInt("CurLevel", level);
    app->LoadFirstScene();
    app->RunFrames(2);
  }
  ~Run() {
    app.reset();
    std::filesystem::remove_all(dir);
  }
};

// An empty layout: the cost of the engine's frame and the level controller.
void BM_EmptyLevelFrame(benchmark::State& state) {
  Run run(1);
  for (auto _ : state) run.app->Frame();
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmptyLevelFrame);

// Destroy the level scene, build it again and instantiate a small layout (four cylinders).
void BM_LevelSceneReload(benchmark::State& state) {
  Run run(2);
  for (auto _ : state) {
    UiManager::instance->RestartButFunc();
    run.app->Frame();  // the load happens at the end of this frame
    run.app->Frame();  // the layout is instantiated before the next frame's updates
  }
}
BENCHMARK(BM_LevelSceneReload)->Unit(benchmark::kMicrosecond);

}  // namespace
