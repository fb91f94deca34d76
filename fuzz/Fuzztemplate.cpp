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

#include "FuzzGame.h"

namespace fs = std::filesystem;

namespace {
const fs::path& Assets() {
  static const fs::path p = fs::temp_directory_path() / ("gf-fuzz-template-" + std::to_string(::getpid()));
  return p;
}
gf::Application* App() {
  return fuzzgame::App("template", [](gf::AppOptions& o) {
    fs::create_directories(Assets() / "assets" / "Fuzz");
    std::ofstream(Assets() / "assets" / "Fuzz" / "U.json")
        << R"({"name":"U","children":[{"name":"T","template":"Fuzz/T"}]})";
    o.dataDir = Assets() / "data";
    o.assetDirs = {Assets() / "assets"};
  });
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
  fuzzgame::PlayAndDestroy(app, root);
  return 0;
}
