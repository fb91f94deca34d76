/*
 * Checks that an address is a web address and hands it to an outside program, or to a list that
 * keeps it. Both Open methods go through Refuse first, so a rejected address reaches neither. The
 * desktop path forks twice and learns through a pipe whether the program could be started; what
 * the browser does later is not reported.
 */
#include "platform/sdk/UrlOpener.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/core/Log.h"

namespace gf {
namespace {
// The prefix must be given in lower case, since only the characters of s are folded.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}
// The address itself stays out of the log: it may carry a token.
bool Refuse(const std::string& url) {
  std::string why;
  if (IsWebAddress(url, &why)) return false;
  log::Error("open address: refused, ", why);
  return true;
}
}  // namespace

bool IsWebAddress(const std::string& url, std::string* why) {
  auto fail = [&](const char* w) {
    if (why) *why = w;
    return false;
  };
  size_t schemeLen = 0;
  if (StartsWithNoCase(url, "https://")) schemeLen = 8;
  else if (StartsWithNoCase(url, "http://")) schemeLen = 7;
  else return fail("not an http or https address");
  if (url.size() > 2048) return fail("longer than 2048 characters");
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return fail("it holds a space or a control character");
  if (url.size() == schemeLen || url[schemeLen] == '/' || url[schemeLen] == '?' || url[schemeLen] == '#')
    return fail("it has no host");
  return true;
}

bool DesktopUrlOpener::Open(const std::string& url) {
  if (Refuse(url)) return false;
  // A pipe that closes on exec tells whether the opener started; a second fork leaves the
  // browser to itself so no child is left to reap.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    log::Error("open address: ", std::strerror(errno));
    return false;
  }
  pid_t child = ::fork();
  if (child < 0) {
    log::Error("open address: cannot fork: ", std::strerror(errno));
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (child == 0) {
    // The first child exits right after this fork, so the waitpid below does not wait for the
    // opener.
    pid_t opener = ::fork();
    if (opener == 0) {
      int devnull = ::open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        ::dup2(devnull, STDIN_FILENO);
        ::dup2(devnull, STDOUT_FILENO);
      }
      char* argv[] = {const_cast<char*>(program_.c_str()), const_cast<char*>(url.c_str()), nullptr};
      ::execvp(argv[0], argv);
      int err = errno;
      ssize_t ignored = ::write(fds[1], &err, sizeof err);
      (void)ignored;
      ::_exit(127);
    }
    ::_exit(opener < 0 ? 1 : 0);
  }
  ::close(fds[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  // A successful exec closes the last write end, so the read meets end of file and n is 0; a
  // failed exec delivers its errno instead. The parent has to close its own write end first, or
  // this read would never end.
  while ((n = ::read(fds[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(fds[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    log::Error("open address: cannot start ", program_);
    return false;
  }
  if (n == static_cast<ssize_t>(sizeof err)) {
    log::Error("open address: cannot run ", program_, ": ", std::strerror(err));
    return false;
  }
  return true;
}

bool RecordingUrlOpener::Open(const std::string& url) {
  if (Refuse(url)) return false;
  opened.push_back(url);
  return true;
}

}  // namespace gf
