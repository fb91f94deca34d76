// A share code from outside: decoded within the loader's limits and, when it decodes, read
// into the editor's pieces and written back (as "edit a copy" does), built with every
// registered behaviour, run for a frame and destroyed. A LoadError is a fine answer; a crash
// is not.
#include <cstdint>
#include <string>

#include "FuzzGame.h"
#include "editor/EditLevel.h"
#include "editor/ShareCode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gf::Application* app = fuzzgame::App("sharecode");
  std::string code(reinterpret_cast<const char*>(data), size);
  gf::Ref<gf::GameObject> root;
  try {
    gf::Json layout = sharecode::Decode(code);
    // What decodes encodes to a code that decodes to the same layout.
    if (sharecode::Decode(sharecode::Encode(layout)) != layout) __builtin_trap();
    std::string error;
    edit::EditLevel edited = edit::EditLevel::FromLayout(layout, &error);
    // What the editor makes of it is a layout a code can carry again.
    if (error.empty()) sharecode::Encode(edited.ToLayout("edited"));
    root = gf::Resources::InstantiateJson(layout, "level code");
  } catch (const gf::LoadError&) {
  }
  fuzzgame::PlayAndDestroy(app, root);
  return 0;
}
