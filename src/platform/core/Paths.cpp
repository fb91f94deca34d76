/*
 * Finds the data and asset folders and does the game's file reading and writing through POSIX
 * descriptors and stdio. The data folder is kept in the context, filled by SetDataDir or on the
 * first DataDir call. WriteFileAtomic fills a temporary, flushes it, renames it and then counts
 * the success; ReadFile and OpenForAppend open first and then check the descriptor they got. A
 * failure to read or write comes back as a return value, with the reason in text or errno.
 */
#include "platform/context/Context.h"
#include "platform/core/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>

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

// Only picks a name; SetDataDir makes the folder. A variable that is set but empty counts as
// unset.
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
    // Asking for Levels inside keeps an unrelated folder called assets from being taken for the
    // game's.
    if (fs::is_directory(beside / "Levels", ec)) return beside;
  }
  return fs::path(GF_SOURCE_ASSETS);
}

namespace {
std::atomic<std::uint64_t> g_filesReplaced{0};
}  // namespace

std::uint64_t FilesReplaced() { return g_filesReplaced.load(std::memory_order_relaxed); }

namespace {
std::atomic<std::uint64_t> g_tmpSerial{0};
std::string Errno(int e) { return std::strerror(e ? e : EIO); }
}  // namespace

bool WriteFileAtomic(const fs::path& path, const std::string& content, std::string* why) {
  auto fail = [&](const std::string& m) {
    if (why) *why = m;
    else log::Error(m);
    return false;
  };
  // Unique per process and write: two writers (a second game, two savers) never meet in one.
  fs::path tmp = path;
  // Beside the target, so the rename stays within one file system: save.json might go through
  // save.json.tmp-4242-7.
  tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(g_tmpSerial.fetch_add(1));
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot write " + tmp.string() + ": " + Errno(errno));
  size_t off = 0;
  // write() may take only part of the data, so this goes on from where it stopped; empty content
  // skips the loop and gives an empty file.
  while (off < content.size()) {
    ssize_t n = ::write(fd, content.data() + off, content.size() - off);
    if (n <= 0) {
      int e = n < 0 ? errno : ENOSPC;
      ::close(fd);
      ::unlink(tmp.c_str());
      return fail("cannot write " + tmp.string() + ": " + Errno(e));
    }
    off += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the new name on missing
  // content. The first error is kept, as close() may overwrite errno.
  bool ok = ::fsync(fd) == 0;
  int e = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) ok = false, e = errno;
  // rename() replaces a link at `path` itself, never the file it points to.
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    if (ok) e = errno;
    ::unlink(tmp.c_str());
    return fail("cannot replace " + path.string() + ": " + Errno(e));
  }
  g_filesReplaced.fetch_add(1, std::memory_order_relaxed);
  return true;
}

bool ReadFile(const fs::path& path, std::string& out, std::uint64_t maxBytes, std::string* why) {
  auto fail = [&](const std::string& m) {
    if (why) *why = m;
    return false;
  };
  // Without blocking: opening a FIFO would otherwise wait for a writer for ever.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(Errno(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file");
  }
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return fail("the file is " + std::to_string(st.st_size) + " bytes, larger than the limit of " +
                std::to_string(maxBytes) + " bytes");
  }
  std::string text;
  text.resize(static_cast<size_t>(st.st_size));
  size_t off = 0;
  // The buffer may reach one byte past the limit, and that byte is the proof of excess. With a
  // limit of 100 and a file of 100 bytes, it grows to 101 and the next read returns 0; if it
  // returns 1, off is 101 and the file is refused.
  for (;;) {
    if (off == text.size()) {
      // It may have grown since: read on, but never past the limit.
      if (text.size() >= maxBytes + 1) break;
      text.resize(std::min<std::uint64_t>(maxBytes + 1, text.size() + 65536));
    }
    ssize_t n = ::read(fd, text.data() + off, text.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return fail(Errno(e));
    }
    if (n == 0) break;
    off += static_cast<size_t>(n);
  }
  ::close(fd);
  if (off > maxBytes)
    return fail("the file is larger than the limit of " + std::to_string(maxBytes) + " bytes");
  text.resize(off);
  out = std::move(text);
  return true;
}

bool WriteTextFile(const fs::path& path, const std::string& content, std::string& why) {
  // Cleared so that a failure which sets no errno is reported as EIO by Errno, not as some older
  // error.
  errno = 0;
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(content.data(), 1, content.size(), f) == content.size();
  // fclose stands before ok so that the file is closed even after a failed write.
  ok = f && std::fclose(f) == 0 && ok;
  if (!ok) why = "cannot write " + path.string() + ": " + Errno(errno);
  return ok;
}

int OpenForAppend(const fs::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    // Set after close(), which could change it.
    errno = EINVAL;
    return -1;
  }
  return fd;
}

}  // namespace gf
