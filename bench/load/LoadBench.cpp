// The largest inputs the game accepts from outside (a coin save, a layout, templates, particle
// systems), each loaded by a start of the game on one core until its first frame is drawn:
// the wall time of that start and its peak resident memory. The budgets promise under 2 s and
// under 200 MB for every one of them.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

fs::path Dir() {
  static const fs::path d = fs::temp_directory_path() / ("gf-bench-load-" + std::to_string(::getpid()));
  return d;
}

void WriteJson(const fs::path& p, const json& j) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << j.dump();
}

json Level(json children) { return {{"name", "Level_0"}, {"children", std::move(children)}}; }

json Coins(const std::vector<std::array<double, 3>>& at) {
  json p = json::array(), q = json::array();
  for (auto& [x, y, z] : at) {
    p.push_back({{"x", x}, {"y", y}, {"z", z}});
    q.push_back({{"x", 0.0}, {"y", 0.0}, {"z", 0.0}, {"w", 1.0}});
  }
  return {{"Position", p}, {"Rotation", q}};
}

struct Input {
  std::function<void()> write;  // into Dir()/assets and Dir()/data
  bool pusher = false;          // played in the coin pusher's scene
  int frames = 1;
};

// Runs the game on CPU 0; returns wall seconds and fills the peak resident megabytes, all and
// anonymous.
double Start(const Input& in, double& peakMb, double& anonMb, int& code) {
  fs::remove_all(Dir() / "data");
  in.write();
  std::string script = (Dir() / "s.txt").string();
  {
    std::ofstream s(script);
    if (in.pusher) s << "set-pref DataIsSaved int 1\nload-scene CoinPusher\n";
    s << "wait-frames " << in.frames << "\nscreenshot " << (Dir() / "first.png").string() << "\n";
  }
  std::string data = (Dir() / "data").string(), assets = (Dir() / "assets").string();
  fs::create_directories(assets);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    ::sched_setaffinity(0, sizeof one, &one);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::freopen("/dev/null", "w", stdout);
    ::freopen("/dev/null", "w", stderr);
    ::execl(GF_GLASSFALL_BIN, GF_GLASSFALL_BIN, "--headless", "--data-dir", data.c_str(), "--assets", assets.c_str(),
            "--script", script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The anonymous share sampled while it runs: the software GL driver maps about 130 MB of its
  // own library pages, which count as resident but are files shared by every process.
  int status = 0;
  rusage ru{};
  anonMb = 0;
  const std::string statusFile = "/proc/" + std::to_string(pid) + "/status";
  while (::wait4(pid, &status, WNOHANG, &ru) == 0) {
    std::ifstream f(statusFile);
    std::string line;
    while (std::getline(f, line))
      if (line.rfind("RssAnon:", 0) == 0) anonMb = std::max(anonMb, std::stod(line.substr(8)) / 1024.0);
    ::usleep(2000);
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  peakMb = static_cast<double>(ru.ru_maxrss) / 1024.0;
  code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return secs;
}

void Run(benchmark::State& state, const Input& in) {
  double peak = 0, worstPeak = 0, anon = 0, worstAnon = 0;
  int code = 0;
  for (auto _ : state) {
    double s = Start(in, peak, anon, code);
    state.SetIterationTime(s);
    worstPeak = std::max(worstPeak, peak);
    worstAnon = std::max(worstAnon, anon);
    if (code != 0) state.SkipWithError(("the game exited " + std::to_string(code)).c_str());
  }
  state.counters["peak_rss_mb"] = worstPeak;
  state.counters["peak_anon_mb"] = worstAnon;
  fs::remove_all(Dir());
}

// Nothing to load: what the start and the drawing cost alone.
void BM_EmptyLayout(benchmark::State& state) {
  Run(state, {[] { WriteJson(Dir() / "assets/Levels/Level_0.json", Level(json::array())); }});
}
// 2,000 coins (the machine's limit) at one spot: thinned to one before the world sees them.
void BM_CoinsAtOneSpot(benchmark::State& state) {
  Run(state, {[] { WriteJson(Dir() / "data/CoinsData.json", Coins(std::vector<std::array<double, 3>>(2000, {0.0, 1.0, 0.0}))); }, true});
}
// 2,000 coins 0.1 apart in a block: as crowded as the budget lets through.
void BM_CoinsCrowded(benchmark::State& state) {
  Run(state, {[] {
                std::vector<std::array<double, 3>> at;
                for (int i = 0; at.size() < 2000; ++i) at.push_back({-1 + 0.1 * (i % 20), 1 + 0.1 * (i / 400), -1.4 + 0.1 * (i / 20 % 20)});
                WriteJson(Dir() / "data/CoinsData.json", Coins(at));
              },
              true});
}
// 2,000 coins scattered over and above the bed.
void BM_CoinsScattered(benchmark::State& state) {
  Run(state, {[] {
                std::mt19937 rng(1);
                std::uniform_real_distribution<double> x(-1, 1), y(0.6, 3), z(-1.4, 1);
                std::vector<std::array<double, 3>> at;
                for (int i = 0; i < 2000; ++i) at.push_back({x(rng), y(rng), z(rng)});
                WriteJson(Dir() / "data/CoinsData.json", Coins(at));
              },
              true});
}
// A layout at the object limit, every object a drawn, falling body.
void BM_LayoutOfTwentyThousandBodies(benchmark::State& state) {
  Run(state, {[] {
    json kids = json::array();
    for (int i = 0; i < 19999; ++i)
      kids.push_back({{"name", "B"},
                      {"position", {i % 100 - 50, (i / 100) * 1.5, 10}},
                      {"components", {{{"type", "MeshRenderer"}, {"mesh", "cylinder"}}, {{"type", "Rigidbody"}}, {{"type", "BoxCollider"}}}}});
    WriteJson(Dir() / "assets/Levels/Level_0.json", Level(kids));
  }});
}
// The largest cube grid: 16 x 16 x 16 touching cubes.
void BM_LayoutCubeGrid(benchmark::State& state) {
  Run(state, {[] {
    WriteJson(Dir() / "assets/Levels/Level_0.json",
              Level(json::array({{{"name", "G"}, {"components", {{{"type", "CreativeGenerator"}, {"_x", 16}, {"_y", 16}, {"_z", 16}}}}}})));
  }});
}
// Templates nested to their limit, the whole at the object limit.
void BM_NestedTemplates(benchmark::State& state) {
  Run(state, {[] {
    for (int d = 0; d < 15; ++d) {
      json kids = json::array();
      for (int i = 0; i < (d == 14 ? 1300 : 0); ++i) kids.push_back({{"name", "N"}});
      if (d < 14) kids.push_back({{"name", "T"}, {"template", "Deep/T" + std::to_string(d + 1)}});
      WriteJson(Dir() / ("assets/Deep/T" + std::to_string(d) + ".json"), {{"name", "T"}, {"children", kids}});
    }
    json kids = json::array();
    for (int i = 0; i < 15; ++i) kids.push_back({{"name", "R"}, {"template", "Deep/T0"}});
    WriteJson(Dir() / "assets/Levels/Level_0.json", Level(kids));
  }});
}
// 300 particle systems at every particle limit, played for half a second.
void BM_ParticlesAtEveryLimit(benchmark::State& state) {
  Run(state, {[] {
                json bursts = json::array();
                for (int b = 0; b < 64; ++b) bursts.push_back({{"time", 0.001 * b}, {"count", 10000}});
                json kids = json::array();
                for (int i = 0; i < 300; ++i)
                  kids.push_back({{"name", "P"},
                                  {"components",
                                   {{{"type", "ParticleSystem"}, {"maxParticles", 10000}, {"rateOverTime", 100000}, {"looping", true},
                                     {"duration", 0.001}, {"startLifetime", 100}, {"bursts", bursts}}}}});
                WriteJson(Dir() / "assets/Levels/Level_0.json", Level(kids));
              },
              false, 30});
}

}  // namespace

BENCHMARK(BM_EmptyLayout)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoinsAtOneSpot)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoinsCrowded)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoinsScattered)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutOfTwentyThousandBodies)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutCubeGrid)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedTemplates)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticlesAtEveryLimit)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
