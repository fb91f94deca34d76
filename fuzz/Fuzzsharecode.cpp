// A share code from outside: decoded within the loader's limits and, when it decodes, built
// with every registered behaviour, run for a frame and destroyed. A LoadError is a fine
// answer; a crash is not.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "editor/ShareCode.h"
#include "game/Game.h"
#include "platform/core/Log.h"
#include "platform/scene/Resources.h"

namespace {
gf::Application* App() {
  static std::unique_ptr<gf::Application> app = [] {
    gf::log::SetQuiet(true);
    gf::AppOptions o;
    o.headless = true;
    o.dataDir = std::filesystem::temp_directory_path() / ("gf-fuzz-sharecode-" + std::to_string(::getpid()));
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
  std::string code(reinterpret_cast<const char*>(data), size);
  gf::Ref<gf::GameObject> root;
  try {
    gf::Json layout = sharecode::Decode(code);
    // What decodes encodes to a code that decodes to the same layout.
    if (sharecode::Decode(sharecode::Encode(layout)) != layout) __builtin_trap();
    root = gf::Resources::InstantiateJson(layout, "level code");
  } catch (const gf::LoadError&) {
  }
  for (int frame = 0; frame < 2; ++frame) {
    try {
      app->Frame();
    } catch (const gf::LoadError&) {
    }
    if (root) app->scene().Destroy(root.Get());
  }
  return 0;
}
