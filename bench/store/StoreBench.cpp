// The cost of a write on the caller's thread, and of writing a batch of changes to disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/store/PrefsStore.h"

namespace {

// A file-backed store in a fresh folder, so writes do their dirty-key bookkeeping too.
struct FileStore {
  std::filesystem::path dir;
  FileStore() {
    gf::log::SetQuiet(true);
    dir = std::filesystem::temp_directory_path() / ("gf-bench-store-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    gf::PrefsStore::Open(dir / "prefs.db");
    // A store the size the game keeps: a few hundred keys.
    for (int i = 0; i < 300; ++i) gf::PrefsStore::Instance().SetFloat("Cannon" + std::to_string(i) + "Perk0", 1.f);
    gf::PrefsStore::Instance().Flush();
  }
  ~FileStore() {
    gf::PrefsStore::Close();
    std::filesystem::remove_all(dir);
  }
};

void BM_SetInt(benchmark::State& state) {
  FileStore fs;
  auto& s = gf::PrefsStore::Instance();
  int i = 0;
  for (auto _ : state) s.SetInt("CurLevel", ++i);
}
BENCHMARK(BM_SetInt);

void BM_SetString(benchmark::State& state) {
  FileStore fs;
  auto& s = gf::PrefsStore::Instance();
  for (auto _ : state) s.SetString("BoosterType", "NoAds");
}
BENCHMARK(BM_SetString);

void BM_GetInt(benchmark::State& state) {
  FileStore fs;
  auto& s = gf::PrefsStore::Instance();
  s.SetInt("CurLevel", 5);
  for (auto _ : state) benchmark::DoNotOptimize(s.GetInt("CurLevel", 1));
}
BENCHMARK(BM_GetInt);

// One synchronous transaction of 100 changed keys.
void BM_Flush100DirtyKeys(benchmark::State& state) {
  FileStore fs;
  auto& s = gf::PrefsStore::Instance();
  std::vector<std::string> keys;
  for (int i = 0; i < 100; ++i) keys.push_back("Ball" + std::to_string(i) + "x");
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    for (const auto& k : keys) s.SetFloat(k, static_cast<float>(round));
    state.ResumeTiming();
    s.Flush();
  }
}
BENCHMARK(BM_Flush100DirtyKeys)->Unit(benchmark::kMicrosecond);

}  // namespace
