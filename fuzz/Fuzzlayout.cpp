// A layout or template from outside: parsed within the limits, built with every registered
// behaviour, run for a frame and destroyed. A LoadError is a fine answer; a crash is not.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "game/Game.h"
#include "platform/core/Log.h"
#include "platform/scene/Resources.h"

namespace {
gf::Application* App() {
  static std::unique_ptr<gf::Application> app = [] {
    gf::log::SetQuiet(true);
    gf::AppOptions o;
    o.headless = true;
    o.dataDir = std::filesystem::temp_directory_path() / ("gf-fuzz-layout-" + std::to_string(::getpid()));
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
  std::string text(reinterpret_cast<const char*>(data), size);
  gf::Ref<gf::GameObject> root;
  try {
    gf::Json j = gf::Resources::ParseJson(text, "fuzz.json");
    root = gf::Resources::InstantiateJson(j, "fuzz.json");
  } catch (const gf::LoadError&) {
  }
  for (int frame = 0; frame < 2; ++frame) {
    try {
      app->Frame();
    } catch (const gf::LoadError&) {  // a body the world refused at run time, named
    }
    if (root) app->scene().Destroy(root.Get());
  }
  return 0;
}
