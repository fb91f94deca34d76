/*
 * Turns the text of a recorded run into a seed, a list of pointer events and a length, then feeds
 * the events back frame by frame. Load refuses bad lines as it reads, so the driver can rely on
 * strictly increasing frames and an end after the last event. BeforeFrame walks the list once with
 * a cursor, using the app's count of input frames as its clock, and quits when that clock reaches
 * the end.
 */
#include <sstream>

#include "platform/app/Application.h"
#include "platform/core/Log.h"
#include "platform/core/NumberText.h"
#include "platform/core/Paths.h"

namespace gf {
namespace {
// At the fixed 1/60 s frame this is ten seconds of play.
constexpr long kTailFrames = 600;
// As a script's waits: a run of 1e9 frames is 190 days of play, and no frame count near the
// limits of a long can overflow when the tail is added.
constexpr long kMaxFrame = 1000000000L;
}

Recording Recording::Load(const std::string& path) {
  std::string text;
  std::string why;
  if (!ReadFile(path, text, kMaxReadBytes, &why)) throw ScriptError(path + ": cannot read recording (" + why + ")");
  if (text.starts_with(kUtf8Bom)) text.erase(0, kUtf8Bom.size());  // as some editors save text
  Recording r;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  bool header = false, seed = false, ended = false;
  auto fail = [&](const std::string& m) { throw ScriptError(path + ":" + std::to_string(n) + ": " + m); };
  while (std::getline(in, line)) {
    ++n;
    std::istringstream w(line);
    std::string a, b, c, d, extra;
    // A valid line has at most four words, so `extra` is there to catch a surplus one. Words that
    // are missing stay empty, which the checks below count on.
    w >> a >> b >> c >> d >> extra;
    if (a.empty()) continue;
    if (ended) fail("nothing may follow 'end'");
    if (!header) {
      if (a != "glassfall-record" || b != "1" || !c.empty()) fail("not a recording (expected 'glassfall-record 1')");
      header = true;
      continue;
    }
    if (a == "seed" && seed) fail("seed is given twice (the first on an earlier line)");
    if (a == "seed") {
      unsigned long long v = 0;
      if (!ReadUnsigned(b, v) || !c.empty()) fail("seed needs a whole number");
      r.seed = v;
      seed = true;
    } else if (a == "end") {
      if (!ReadLong(b, r.end) || r.end < 0 || r.end > kMaxFrame || !c.empty())
        fail("end needs a frame count from 0 to " + std::to_string(kMaxFrame));
      // Playback quits before frame `end` is played, so an event at frame 99 needs an end of at
      // least 100.
      if (!r.events.empty() && r.end <= r.events.back().frame) fail("end comes before the last event");
      ended = true;
    } else {
      Event ev{};
      if (!ReadLong(a, ev.frame) || ev.frame < 0) fail("expected '<frame> down|up X Y', 'seed N' or 'end N'");
      if (ev.frame > kMaxFrame) fail("frame numbers go from 0 to " + std::to_string(kMaxFrame) + ", got " + a);
      if (!r.events.empty() && ev.frame <= r.events.back().frame) fail("frames must increase");
      if (b != "down" && b != "up") fail("expected down or up");
      ev.pressed = b == "down";
      float x = 0, y = 0;
      if (!ReadFloat(c, x) || !ReadFloat(d, y) || !extra.empty()) fail("expected X Y in UI units");
      ev.pos = {x, y};
      r.events.push_back(ev);
    }
  }
  if (!header) throw ScriptError(path + ": not a recording (empty)");
  if (!seed) throw ScriptError(path + ": the recording has no seed");
  if (!ended) {
    // A run that was killed: play its input and a little beyond, to where it went wrong.
    r.end = (r.events.empty() ? 0 : r.events.back().frame) + kTailFrames;
    log::Warn(path, ": the recording has no end (was the run killed?); playing ", kTailFrames,
              " frames past its last event");
  }
  return r;
}

bool ReplayDriver::BeforeFrame(Application& app) {
  long frame = app.inputFrames();
  if (frame >= rec_.end) {
    app.Quit(0);
    return false;
  }
  // Events for frames already gone by are stepped over without being applied; just the one due in
  // this frame sets the pointer. Between events nothing is set, since the scripted pointer holds
  // its state.
  while (next_ < rec_.events.size() && rec_.events[next_].frame <= frame) {
    const auto& e = rec_.events[next_++];
    if (e.frame == frame) app.SetScriptedPointer(e.pressed, e.pos);
  }
  if (next_ == 0) app.SetScriptedPointer(false, glm::vec2(0.f));  // no window's pointer either
  return true;
}

}  // namespace gf
