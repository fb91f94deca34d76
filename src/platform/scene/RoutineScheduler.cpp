/*
 * Keeps a scene's coroutines suspended in a list and resumes those that are due, in a fixed and a
 * frame phase. An awaiter's await_suspend writes a RoutineWait into the coroutine's promise; Tick
 * asks Due whether that wait is over and resumes the routine, which runs on to its next wait or
 * its end. Stopping marks the entry and destroys the coroutine, except for the one being resumed,
 * which Tick destroys itself. Entries leave the list only once no Tick is walking it.
 */
#include "platform/scene/RoutineScheduler.h"

#include <algorithm>
#include <exception>

#include "platform/core/Log.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Types.h"
#include "platform/time/Time.h"

namespace gf {

namespace {
// Slack for rounding in the clock: a wait until 0.5 still ends when the clock reads 0.4999999.
constexpr double kEps = 1e-6;
}

// Awaiting a routine that has finished or been stopped goes on at once without suspending.
bool RoutineHandle::await_ready() const noexcept {
  RoutineScheduler* s = RoutineScheduler::Current();
  return !s || !s->Running(*this);
}

// Stores a moment, not a duration: at Time::time 10, waiting 0.5 gives until 10.5, so there is no
// countdown to keep.
void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
  h.promise().wait = RoutineWait{RoutineWait::Kind::Seconds, Time::time + seconds, 0, {}, 0};
}
void WaitSecondsRealtime::await_suspend(Routine::Handle h) const noexcept {
  h.promise().wait = RoutineWait{RoutineWait::Kind::UnscaledSeconds, Time::unscaledTime + seconds, 0, {}, 0};
}
// Due wants a greater frame number than the one stored here, so a wait begun in frame 7 can't end
// before frame 8.
void NextFrame::await_suspend(Routine::Handle h) const noexcept {
  h.promise().wait = RoutineWait{RoutineWait::Kind::Frame, 0, Time::frameCount, {}, 0};
}
void NextFixedStep::await_suspend(Routine::Handle h) const noexcept {
  h.promise().wait = RoutineWait{RoutineWait::Kind::FixedStep, 0, 0, {}, 0};
}

RoutineScheduler* RoutineScheduler::Current() {
  Scene* s = Scene::Current();
  return s ? &s->routines() : nullptr;
}

RoutineScheduler::~RoutineScheduler() { StopAll(); }

// Logs a routine's error. A broken template (LoadError) is returned to be thrown on: it fails
// the same way at every call (every shot), so the run ends at its first report instead.
static std::exception_ptr Report(Routine::Handle h, const Behaviour* owner) {
  if (!h.promise().error) return nullptr;
  std::exception_ptr fatal;
  try {
    std::rethrow_exception(h.promise().error);
  } catch (const LoadError& e) {
    log::Error("routine of ", owner ? owner->name() : std::string("?"), " failed: ", e.what());
    fatal = h.promise().error;
  } catch (const std::exception& e) {
    log::Error("routine of ", owner ? owner->name() : std::string("?"), " failed: ", e.what());
  } catch (...) {
    log::Error("routine of ", owner ? owner->name() : std::string("?"), " failed");
  }
  h.promise().error = nullptr;
  return fatal;
}

// Takes over the coroutine handle, which the scheduler must destroy from here on. A routine
// already done on arrival gets no entry, and the caller receives an empty handle or the LoadError.
RoutineHandle RoutineScheduler::Start(Behaviour* owner, Routine r) {
  if (!r.valid()) return {};
  Routine::Handle h = r.Release();
  if (h.done()) {
    std::exception_ptr fatal = Report(h, owner);
    h.destroy();
    if (fatal) std::rethrow_exception(fatal);
    return {};
  }
  uint64_t id = nextId_++;
  entries_.push_back(Entry{id, owner, Ref<Behaviour>(owner), h, false});
  return RoutineHandle{id};
}

bool RoutineScheduler::Running(RoutineHandle h) const {
  if (!h) return false;
  for (const Entry& e : entries_)
    if (e.id == h.id) return !e.stopped;
  return false;
}

size_t RoutineScheduler::Count() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.stopped; }));
}

void RoutineScheduler::Finish(Entry& e) {
  e.stopped = true;
  // A routine that is running right now is destroyed once it suspends (see Tick).
  if (e.id != running_ && e.h) {
    Routine::Handle h = e.h;
    e.h = {};
    h.destroy();
  }
}

void RoutineScheduler::Stop(RoutineHandle h) {
  if (!h) return;
  for (Entry& e : entries_)
    if (e.id == h.id && !e.stopped) Finish(e);
  // Erasing during a Tick would shift the indexes it walks by, so the outermost Tick compacts
  // instead.
  if (depth_ == 0) Compact();
}

void RoutineScheduler::StopAllOf(const Behaviour* owner) {
  for (Entry& e : entries_)
    if (e.owner == owner && !e.stopped) Finish(e);
  if (depth_ == 0) Compact();
}

void RoutineScheduler::StopAll() {
  for (Entry& e : entries_)
    if (!e.stopped) Finish(e);
  if (depth_ == 0) Compact();
}

// A fixed tick resumes only routines waiting for a fixed step; a routine with no wait set goes on
// in a frame tick.
bool RoutineScheduler::Due(const Entry& e, Phase phase) const {
  const RoutineWait& w = e.h.promise().wait;
  using K = RoutineWait::Kind;
  if (phase == Phase::Fixed) return w.kind == K::FixedStep;
  switch (w.kind) {
    case K::None: return true;
    case K::Seconds: return Time::time + kEps >= w.until;
    case K::UnscaledSeconds: return Time::unscaledTime + kEps >= w.until;
    case K::Frame: return Time::frameCount > w.frame;
    case K::Condition: return w.done();
    case K::Routine: return !Running(RoutineHandle{w.routine});
    case K::FixedStep: return false;
  }
  return false;
}

void RoutineScheduler::Tick(Phase phase) {
  std::exception_ptr fatal;
  ++depth_;
  // Routines started during this tick wait for the next one.
  size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    if (entries_[i].stopped) continue;
    if (!entries_[i].ownerRef) {
      Finish(entries_[i]);
      continue;
    }
    bool due = false;
    try {
      due = Due(entries_[i], phase);
    } catch (const std::exception& ex) {
      log::Error("routine condition of ", entries_[i].owner->name(), " failed: ", ex.what());
      Finish(entries_[i]);
      continue;
    }
    if (!due) continue;
    Routine::Handle h = entries_[i].h;
    uint64_t id = entries_[i].id;
    const Behaviour* owner = entries_[i].owner;
    // Reset before resuming: the routine's next await writes its new wait during resume(), and
    // clearing afterwards would lose it.
    h.promise().wait = RoutineWait{};
    uint64_t prev = running_;
    // Tells Finish which coroutine it must not destroy under itself; the old value returns
    // afterwards for a Tick nested in a routine.
    running_ = id;
    h.resume();
    running_ = prev;
    // entries_ may have grown: find ours again by index (stable; we only append).
    Entry& e = entries_[i];
    if (h.done() || e.stopped) {
      // Only the first LoadError is kept, and it is thrown after the loop so the other routines
      // still get their turn.
      if (std::exception_ptr f = Report(h, owner); f && !fatal) fatal = f;
      e.stopped = true;
      e.h = {};
      h.destroy();
    }
  }
  --depth_;
  if (depth_ == 0) Compact();
  if (fatal) std::rethrow_exception(fatal);
}

void RoutineScheduler::Compact() {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.stopped; }), entries_.end());
}

}  // namespace gf
