#include "platform/context/Context.h"
#include "platform/core/Paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"

namespace gf {
namespace fs = std::filesystem;
namespace {
// The run's data folder.
struct DataDir {
  fs::path path;
};
fs::path& Data() { return Context::Setup<DataDir>().path; }
}  // namespace

fs::path Paths::DefaultDataDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "glassfall";
  if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".local/share/glassfall";
  return fs::current_path() / "glassfall-data";
}

void Paths::SetDataDir(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  Data() = dir;
}

const fs::path& Paths::DataDir() {
  if (Data().empty()) SetDataDir(DefaultDataDir());
  return Data();
}

fs::path Paths::BuiltInAssets() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path beside = exe.parent_path() / "assets";
    if (fs::is_directory(beside / "Levels", ec)) return beside;
  }
  return fs::path(GF_SOURCE_ASSETS);
}

namespace {
std::atomic<std::uint64_t> g_filesReplaced{0};
}  // namespace

std::uint64_t FilesReplaced() { return g_filesReplaced.load(std::memory_order_relaxed); }

bool WriteFileAtomic(const fs::path& path, const std::string& content) {
  fs::path tmp = path;
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    log::Error("cannot write ", tmp.string());
    return false;
  }
  size_t off = 0;
  while (off < content.size()) {
    ssize_t n = ::write(fd, content.data() + off, content.size() - off);
    if (n <= 0) {
      ::close(fd);
      log::Error("cannot write ", tmp.string());
      return false;
    }
    off += static_cast<size_t>(n);
  }
  bool ok = ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    log::Error("cannot replace ", path.string());
    return false;
  }
  g_filesReplaced.fetch_add(1, std::memory_order_relaxed);
  return true;
}

bool ReadFile(const fs::path& path, std::string& out) {
  // A directory opens as a stream that reads as empty: refuse it rather than read nothing.
  std::error_code ec;
  if (fs::is_directory(path, ec)) return false;
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  if (f.bad()) return false;
  out = s.str();
  return true;
}

}  // namespace gf
