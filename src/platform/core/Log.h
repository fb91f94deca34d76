#pragma once
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace gf::log {

// Trace: the game's own diagnostic lines (the names of the steps it runs, counts it reports); they
// belong in the log, not on the terminal of a player or a script.
enum class Level { Debug, Trace, Info, Warning, Error };

// Lines go to stderr (Info and above unless verbose), to a file when one is set (Trace and
// above unless verbose), and to every sink; sinks see every level so tests can read them all.
void Write(Level level, std::string_view message);
// Empty closes it. False (with an error line) when it cannot be opened.
bool SetFile(const std::string& path);
// True once a line could not be written to the file (said once on stderr, not again): the run
// that asked for the log then ends with a failure.
bool FileFailed();
void SetVerbose(bool on);
void SetQuiet(bool on);                  // no stderr output (tests)
// Drops every line written on the calling thread (a game checking a layout beside the run's
// own: the log's state is the process's and is not locked).
void SetThreadMuted(bool on);
using Sink = std::function<void(Level, std::string_view)>;
int AddSink(Sink sink);
void RemoveSink(int id);

template <class... A>
std::string Cat(const A&... a) {
  std::ostringstream s;
  (s << ... << a);
  return s.str();
}
template <class... A> void Debug(const A&... a) { Write(Level::Debug, Cat(a...)); }
template <class... A> void Trace(const A&... a) { Write(Level::Trace, Cat(a...)); }
template <class... A> void Info(const A&... a) { Write(Level::Info, Cat(a...)); }
template <class... A> void Warn(const A&... a) { Write(Level::Warning, Cat(a...)); }
template <class... A> void Error(const A&... a) { Write(Level::Error, Cat(a...)); }

// Collects lines while alive; handy in tests.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  const std::vector<std::string>& Lines() const { return lines_; }
  bool Has(std::string_view line) const;
  int Count(std::string_view line) const;
  bool Contains(std::string_view fragment) const;

 private:
  int id_;
  std::vector<std::string> lines_;
};

}  // namespace gf::log
