/*
 * Keeps one flock per lock file for the whole process and counts the DataLock objects sharing it.
 * Take joins an existing table entry or opens and locks the file; Release drops one user and
 * closes the descriptor with the last. One mutex guards the table for both.
 */
#include "platform/store/DataLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

namespace gf {
namespace {
struct Held {
  int fd;
  int users;
};
std::mutex& Mutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, Held>& Locks() {  // by lock file, for this process
  static std::map<std::string, Held> m;
  return m;
}
}  // namespace

DataLock::~DataLock() { Release(); }

void DataLock::Release() {
  if (key_.empty()) return;
  std::lock_guard l(Mutex());
  auto it = Locks().find(key_);
  if (it != Locks().end() && --it->second.users == 0) {
    ::close(it->second.fd);  // closing the last descriptor drops the lock
    Locks().erase(it);
  }
  key_.clear();
}

bool DataLock::Take(const std::filesystem::path& dataDir, std::string& why, bool& busy) {
  // Has to run before the mutex is taken below, since Release locks the same non-recursive mutex.
  // A lock already held is given up even if this call then fails.
  Release();
  busy = false;
  std::error_code ec;
  // Gives "data" and "./data" the same table entry.
  std::filesystem::path dir = std::filesystem::weakly_canonical(dataDir, ec);
  if (ec) dir = dataDir;
  const std::filesystem::path path = dir / "glassfall.lock";
  std::lock_guard l(Mutex());
  // flock treats a second open of the file as another owner, so locking again from this process
  // would report busy.
  if (auto it = Locks().find(path.string()); it != Locks().end()) {
    ++it->second.users;
    key_ = path.string();
    return true;
  }
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = "cannot open " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first because close may overwrite errno.
    int e = errno;
    ::close(fd);
    busy = e == EWOULDBLOCK;
    why = busy ? "another game is running on the data folder " + dataDir.string() + " (" + path.string() + " is locked)"
               : "cannot lock " + path.string() + ": " + std::strerror(e);
    return false;
  }
  Locks()[path.string()] = Held{fd, 1};
  key_ = path.string();
  return true;
}

}  // namespace gf
