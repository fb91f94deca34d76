#pragma once
#include <filesystem>
#include <string>

namespace gf {

// One game per data folder: an advisory lock on "<data folder>/glassfall.lock", held for the
// life of the object. The system drops it when the process ends, however it ends, so a killed
// game never leaves a stale lock behind. Within one process the lock is shared (tests and the
// checker start one game after another, or side by side, on a folder): it is about processes.
class DataLock {
 public:
  // The exit code of a start that finds the folder taken (docs/automation.md).
  static constexpr int kBusyExitCode = 4;

  DataLock() = default;
  ~DataLock();
  DataLock(const DataLock&) = delete;
  DataLock& operator=(const DataLock&) = delete;

  // Takes the lock; false with `why` set when another process holds it or the file cannot be
  // made. `busy` tells the two apart.
  bool Take(const std::filesystem::path& dataDir, std::string& why, bool& busy);
  void Release();
  bool held() const { return !key_.empty(); }

 private:
  std::string key_;  // the lock file's path while held
};

}  // namespace gf
