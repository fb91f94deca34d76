// A layout or template from outside: parsed within the limits, built with every registered
// behaviour, run for a frame and destroyed. A LoadError is a fine answer; a crash is not.
#include <cstdint>
#include <string>

#include "FuzzGame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gf::Application* app = fuzzgame::App("layout");
  std::string text(reinterpret_cast<const char*>(data), size);
  gf::Ref<gf::GameObject> root;
  try {
    gf::Json j = gf::Resources::ParseJson(text, "fuzz.json");
    root = gf::Resources::InstantiateJson(j, "fuzz.json");
  } catch (const gf::LoadError&) {
  }
  fuzzgame::PlayAndDestroy(app, root);
  return 0;
}
