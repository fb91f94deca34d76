// A settings file from outside: read, then turned into the services' settings. A SettingsError
// naming file, line and key is a fine answer; a crash or an exception of another kind is not.
#include <cstdint>
#include <string>

#include "platform/core/SettingsFile.h"
#include "platform/sdk/ServiceSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    gf::SettingsFile f;
    f.ReadText(text, "fuzz.ini");
    (void)gf::ServiceSettings::From(f);
  } catch (const gf::SettingsError&) {
  }
  return 0;
}
