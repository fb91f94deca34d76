// A remote configuration from outside: read by the analytics stand-in, copied into the store the
// way the game does, and read back through the bounded keys. Defaults and one log line are fine
// answers; a crash, an exception or a value outside its key's bounds is not.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/PrefsKeys.h"
#include "level/RemoteConfig.h"
#include "platform/core/Log.h"
#include "platform/sdk/LocalAnalytics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("gf-fuzz-remote-" + std::to_string(::getpid()) + ".json");
  static bool once = [] {
    gf::log::SetQuiet(true);
    gf::PrefsStore::OpenInMemory();
    return true;
  }();
  (void)once;
  {
    std::ofstream f(file, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  gf::LocalAnalytics a(file);
  a.ReadRemoteConfig();
  RemoteConfig::CopyIntoStore(a);
  auto inBounds = [](const auto& k) {
    auto v = prefs::Get(k);
    if (!(v >= k.lo && v <= k.hi)) std::abort();
  };
  inBounds(keys::LvlIncome);
  inBounds(keys::ShootDelay);
  inBounds(keys::BoosterDelay);
  inBounds(keys::Magnets);
  inBounds(keys::CoinPusherPrice);
  return 0;
}
