#pragma once
#include <string>
#include <vector>

namespace gf {

// True for an http or https address with a host and no spaces or control characters: the
// only addresses the game opens. `why` says what is wrong otherwise.
bool IsWebAddress(const std::string& url, std::string* why = nullptr);

// Opens an address in the player's browser.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // False, with a log line, for an address that is not http(s) or when it cannot be opened.
  virtual bool Open(const std::string& url) = 0;
};

// Runs the desktop's opener (xdg-open) with the address as its one argument, without a shell,
// and does not wait for the browser.
class DesktopUrlOpener : public UrlOpener {
 public:
  explicit DesktopUrlOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
  bool Open(const std::string& url) override;

 private:
  std::string program_;
};

// Keeps the addresses it was asked to open (tests, headless runs).
class RecordingUrlOpener : public UrlOpener {
 public:
  bool Open(const std::string& url) override;
  std::vector<std::string> opened;
};

}  // namespace gf
