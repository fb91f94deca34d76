// A store file from outside (hand-edited, torn, another program's database): opened, read,
// written and closed. Moving it aside or keeping it in memory are fine answers; a crash is not.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/store/PrefsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  // In memory where there is a /dev/shm: each run commits with fsync, which a disk makes slow.
  static const fs::path dir = (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
                              ("gf-fuzz-store-" + std::to_string(::getpid()));
  // Gone at exit: /dev/shm is memory, and every fuzzing process leaves a folder.
  static const struct Tidy {
    ~Tidy() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } tidy;
  gf::log::SetQuiet(true);
  // A store that cannot be written is given up at once at close: the game's 2 s of retries
  // would make this a few runs a second.
  gf::PrefsStore::SetExitRetry(std::chrono::milliseconds(0));
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    std::ofstream f(dir / "prefs.db", std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  gf::PrefsStore::Open(dir / "prefs.db");
  auto& s = gf::PrefsStore::Instance();
  (void)s.Dump().dump();
  for (const std::string& k : s.Keys()) {
    (void)s.GetInt(k, 0, 0, 100);
    (void)s.GetFloat(k, 1.f, 0.f, 10.f);
    (void)s.GetString(k, "");
  }
  s.SetInt("Gems", 1);
  s.Flush();
  gf::PrefsStore::Close();
  return 0;
}
