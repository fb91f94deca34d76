#pragma once
// The headless game the fuzz targets build their inputs in, and the frames they run them for.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "game/Game.h"
#include "platform/core/Log.h"
#include "platform/scene/Resources.h"

namespace fuzzgame {

// One game for the whole run, quiet, seeded, its data in a folder of this process's own;
// `setup` may add to the options (asset folders) before it starts.
inline gf::Application* App(const std::string& name, const std::function<void(gf::AppOptions&)>& setup = {}) {
  static std::unique_ptr<gf::Application> app = [&] {
    gf::log::SetQuiet(true);
    gf::AppOptions o;
    o.headless = true;
    o.dataDir = std::filesystem::temp_directory_path() / ("gf-fuzz-" + name + "-" + std::to_string(::getpid()));
    o.seed = 1;
    if (setup) setup(o);
    auto a = MakeGame(o);
    a->Init();
    return a;
  }();
  return app.get();
}

// Two frames with what was built, then it goes; a LoadError at run time (a body or a template
// refused when it is reached) is a fine answer.
inline void PlayAndDestroy(gf::Application* app, gf::Ref<gf::GameObject>& root) {
  for (int frame = 0; frame < 2; ++frame) {
    try {
      app->Frame();
    } catch (const gf::LoadError&) {
    }
    if (root) app->scene().Destroy(root.Get());
  }
}

}  // namespace fuzzgame
