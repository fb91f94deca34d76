// A template file from outside, found and read by the loader as the game does (its size limit,
// duplicate keys, templates it names, the object and particle budgets), instantiated by path,
// run for two frames and destroyed. A LoadError naming where is a fine answer; a crash, a hang
// or memory past the fuzzer's limit is not. The file may name itself ("Fuzz/T") or the layout
// beside it ("Fuzz/U", which instantiates "Fuzz/T").
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/Game.h"
#include "platform/core/Log.h"
#include "platform/scene/Resources.h"

namespace fs = std::filesystem;

namespace {
const fs::path& Assets() {
  static const fs::path p = fs::temp_directory_path() / ("gf-fuzz-template-" + std::to_string(::getpid()));
  return p;
}
gf::Application* App() {
  static std::unique_ptr<gf::Application> app = [] {
    gf::log::SetQuiet(true);
    fs::create_directories(Assets() / "assets" / "Fuzz");
    std::ofstream(Assets() / "assets" / "Fuzz" / "U.json")
        << R"({"name":"U","children":[{"name":"T","template":"Fuzz/T"}]})";
    gf::AppOptions o;
    o.headless = true;
    o.dataDir = Assets() / "data";
    o.assetDirs = {Assets() / "assets"};
    o.seed = 1;
    auto a = MakeGame(o);
    a->Init();
    return a;
  }();
  return app.get();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gf::Application* app = App();
  {
    std::ofstream f(Assets() / "assets" / "Fuzz" / "T.json", std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  gf::Resources::ClearCache();
  gf::Ref<gf::GameObject> root;
  try {
    root = gf::Resources::Instantiate(size % 2 ? "Fuzz/U" : "Fuzz/T");
  } catch (const gf::LoadError&) {
  }
  for (int frame = 0; frame < 2; ++frame) {
    try {
      app->Frame();
    } catch (const gf::LoadError&) {  // a template a behaviour instantiates, refused when it does
    }
    if (root) app->scene().Destroy(root.Get());
  }
  return 0;
}
