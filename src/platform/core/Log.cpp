/*
 * Sends each log line to stderr, to an optional file and to the registered sinks, with a separate
 * level rule for the first two and none for the sinks. Settings, file and sinks sit in one
 * process-wide state without a lock; only the mute flag belongs to a thread. Capture is itself a
 * sink, registered for as long as it lives.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>

namespace gf::log {
namespace {
struct State {
  bool verbose = false;
  bool quiet = false;
  std::unique_ptr<std::ofstream> file;
  std::string filePath;
  bool fileFailed = false;
  std::map<int, Sink> sinks;
  int nextId = 1;
};
State& S() {
  static State s;
  return s;
}
const char* Prefix(Level l) {
  switch (l) {
    case Level::Debug: return "debug: ";
    case Level::Warning: return "warning: ";
    case Level::Error: return "error: ";
    default: return "";
  }
}
}  // namespace

thread_local bool muted = false;  // not run state: a property of the thread

void Write(Level level, std::string_view message) {
  if (muted) return;
  State& s = S();
  // Levels compare in enum order: without verbose, Trace stays off stderr but passes the file's
  // test below.
  if (!s.quiet && (level > Level::Trace || s.verbose)) {
    std::cerr << Prefix(level) << message << '\n';
  }
  if (s.file && (level != Level::Debug || s.verbose)) {
    *s.file << Prefix(level) << message << '\n';
    // Flushing each line brings a write error out here, not at some later line.
    s.file->flush();
    if (!*s.file && !s.fileFailed) {
      s.fileFailed = true;
      std::cerr << "error: cannot write the log file " << s.filePath << "\n";
    }
  }
  // Copy: a sink may add or remove sinks.
  auto sinks = s.sinks;
  for (auto& [id, sink] : sinks) sink(level, message);
}

bool SetFile(const std::string& path) {
  State& s = S();
  // The old file closes first, so the error line below cannot land in it.
  s.file.reset();
  s.fileFailed = false;
  s.filePath = path;
  if (path.empty()) return true;
  auto f = std::make_unique<std::ofstream>(path, std::ios::app);
  if (!*f) {
    s.fileFailed = true;
    Write(Level::Error, "cannot open log file " + path);
    return false;
  }
  s.file = std::move(f);
  return true;
}

bool FileFailed() { return S().fileFailed; }

void SetVerbose(bool on) { S().verbose = on; }
void SetQuiet(bool on) { S().quiet = on; }
void SetThreadMuted(bool on) { muted = on; }

int AddSink(Sink sink) {
  State& s = S();
  int id = s.nextId++;
  // Ids are not reused, so removing one twice erases nothing.
  s.sinks[id] = std::move(sink);
  return id;
}
void RemoveSink(int id) { S().sinks.erase(id); }

Capture::Capture() {
  id_ = AddSink([this](Level, std::string_view m) { lines_.emplace_back(m); });
}
Capture::~Capture() { RemoveSink(id_); }
bool Capture::Has(std::string_view line) const { return Count(line) > 0; }
// Compares whole messages, without the level prefix, which sinks are not given.
int Capture::Count(std::string_view line) const {
  return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
}
bool Capture::Contains(std::string_view fragment) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

}  // namespace gf::log
