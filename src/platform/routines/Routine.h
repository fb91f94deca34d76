#pragma once
#include "platform/routines/Coroutine.h"
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace gf {

class RoutineScheduler;

// What a suspended routine waits for.
struct RoutineWait {
  enum class Kind { None, Seconds, UnscaledSeconds, Frame, FixedStep, Condition, Routine };
  Kind kind = Kind::None;
  double until = 0;                 // Seconds: game time; UnscaledSeconds: real time
  long frame = 0;                   // Frame: the frame it was asked in
  std::function<bool()> done;       // Condition: true ends the wait
  uint64_t routine = 0;             // Routine: id of the routine waited for
};

// Identifies a started routine; empty (id 0) when nothing was started. Awaiting a handle waits
// until that routine has ended.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
  bool await_ready() const noexcept;
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) const noexcept {
    h.promise().wait = RoutineWait{RoutineWait::Kind::Routine, 0, 0, {}, id};
  }
  void await_resume() const noexcept {}
};

// A resumable routine: a C++20 coroutine returning Routine. Its first step runs when it is
// created (the call that starts it); later steps are resumed by the scene's scheduler.
// Never make a capturing lambda a routine and never take reference parameters.
class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    std::exception_ptr error;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Destroy(); }

  bool valid() const { return static_cast<bool>(h_); }
  bool done() const { return !h_ || h_.done(); }
  Handle handle() const { return h_; }
  Handle Release() { return std::exchange(h_, {}); }

 private:
  void Destroy() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

// Awaitables.
struct WaitSeconds {  // seconds of game time; stops while the time scale is 0
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
struct WaitSecondsRealtime {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
struct NextFixedStep {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
// Tested when awaited and then once per frame.
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const { return condition(); }
  void await_suspend(Routine::Handle h) const { h.promise().wait = RoutineWait{RoutineWait::Kind::Condition, 0, 0, condition, 0}; }
  void await_resume() const noexcept {}
};
struct WaitWhile {
  std::function<bool()> condition;
  bool await_ready() const { return !condition(); }
  void await_suspend(Routine::Handle h) const {
    auto c = condition;
    h.promise().wait = RoutineWait{RoutineWait::Kind::Condition, 0, 0, [c] { return !c(); }, 0};
  }
  void await_resume() const noexcept {}
};

}  // namespace gf
