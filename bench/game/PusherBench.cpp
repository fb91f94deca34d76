// The coin pusher with 300 coins in the machine: one frame (physics steps and the machine's
// logic, headless) and one save on the main thread (the file itself is written off it).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "base/SceneIndex.h"
#include "game/Game.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Transform.h"
#include "platform/store/PrefsStore.h"
#include "shop/CoinPusher.h"

namespace {

constexpr int kCoins = 300;

struct PusherRun {
  std::filesystem::path dir;
  std::unique_ptr<gf::Application> app;
  std::mt19937 rng{3};
  PusherRun() {
    gf::log::SetQuiet(true);
    dir = std::filesystem::temp_directory_path() / ("gf-bench-pusher-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    gf::AppOptions o;
    o.headless = true;
    o.dataDir = dir;
    o.seed = 1;
    o.startScene = kCoinPusher;
    app = MakeGame(o);
    app->Init();
    app->LoadFirstScene();
    app->RunFrames(2);
    TopUp();
    app->RunFrames(180);  // let the pile settle
    TopUp();
    app->RunFrames(30);
  }
  ~PusherRun() {
    app.reset();
    std::filesystem::remove_all(dir);
  }
  CoinPusher* Cp() const { return CoinPusher::Get(); }
  int Coins() const {
    int n = 0;
    for (gf::Transform* t : Cp()->CoinsParent->transform().children()) n += t->gameObject()->destroyed() ? 0 : 1;
    return n;
  }
  // Coins in layers over the shelf in front of the plate until the machine holds kCoins.
  void TopUp() {
    std::uniform_real_distribution<float> x(-0.95f, 0.95f), z(0.05f, 1.0f);
    for (int i = Coins(); i < kCoins; ++i) {
      gf::GameObject* c = gf::Resources::Instantiate(Cp()->Coin, Cp()->CoinsParent.Get());
      c->transform().SetPosition({x(rng), 0.6f + 0.07f * static_cast<float>(i % 6), z(rng)});
    }
  }
};

void BM_CoinPusherFrame(benchmark::State& state) {
  PusherRun run;
  int frames = 0;
  for (auto _ : state) {
    run.app->Frame();
    if (++frames % 120 == 0) {
      state.PauseTiming();
      run.TopUp();
      state.ResumeTiming();
    }
  }
  state.counters["coins"] = run.Coins();
}
BENCHMARK(BM_CoinPusherFrame)->Unit(benchmark::kMillisecond);

void BM_CoinPusherSave(benchmark::State& state) {
  PusherRun run;
  int coins = run.Coins();
  for (auto _ : state) run.Cp()->Save();
  run.Cp()->FlushSave();
  state.counters["coins"] = coins;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(run.dir / "CoinsData.json"));
}
BENCHMARK(BM_CoinPusherSave)->Unit(benchmark::kMicrosecond);

}  // namespace
