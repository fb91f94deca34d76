// An automation script or a recording from outside: parsed. An error naming file and line is a
// fine answer; a crash or an exception of another kind is not.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/app/Application.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    (void)gf::ScriptDriver::Parse(text, "fuzz.txt");
  } catch (const gf::ScriptError&) {
  }
  static const std::filesystem::path rec =
      std::filesystem::temp_directory_path() / ("gf-fuzz-rec-" + std::to_string(::getpid()));
  {
    std::ofstream f(rec, std::ios::binary);
    f << text;
  }
  try {
    (void)gf::Recording::Load(rec.string());
  } catch (const gf::ScriptError&) {
  }
  return 0;
}
