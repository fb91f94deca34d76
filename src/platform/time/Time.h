#pragma once
#include <type_traits>

#include "platform/context/Context.h"

namespace gf {

// Game time of a context: scaled, it starts at 0 for every run.
struct GameClock {
  double time = 0;
  float deltaTime = 0;
  float timeScale = 1;
  float fixedDeltaTime = 0.02f;
  double fixedTime = 0;
  bool inFixedStep = false;
  int targetFrameRate = 60;
};

// The real clock: a side run inside a run shares its run's (Context::Share).
struct RealClock {
  double unscaledTime = 0;
  float unscaledDeltaTime = 0;
  long frameCount = 0;
};

// One value of the current context's clock, read and written as a plain variable.
template <class Clock, class T, T Clock::*Member>
class ClockField {
 public:
  ClockField() = default;
  ClockField(const ClockField&) = delete;  // `auto t = Time::time` must not keep a live view
  static T& Ref() { return Context::Of<Clock>().*Member; }
  operator T&() const { return Ref(); }
  ClockField& operator=(const ClockField& o) {
    Ref() = o.Ref();
    return *this;
  }
  template <class U>
  ClockField& operator=(const U& v) {
    Ref() = static_cast<T>(v);
    return *this;
  }
  template <class U>
  ClockField& operator+=(const U& v) {
    Ref() += v;
    return *this;
  }
  template <class U>
  ClockField& operator-=(const U& v) {
    Ref() -= v;
    return *this;
  }
  T& operator++() { return ++Ref(); }
  T operator++(int) { return Ref()++; }

  // For what deduces its operands' types (vectors, JSON), the value itself.
  template <class J>
  friend void to_json(J& j, const ClockField& f) {
    j = f.Ref();
  }
#define GF_CLOCK_OPERATOR(op)                                                  \
  template <class U>                                                           \
    requires(!std::is_arithmetic_v<U>)                                         \
  friend auto operator op(const ClockField& f, const U& u)->decltype(T{} op u) { \
    return f.Ref() op u;                                                       \
  }                                                                            \
  template <class U>                                                           \
    requires(!std::is_arithmetic_v<U>)                                         \
  friend auto operator op(const U& u, const ClockField& f)->decltype(u op T{}) { \
    return u op f.Ref();                                                       \
  }
  GF_CLOCK_OPERATOR(*)
  GF_CLOCK_OPERATOR(/)
  GF_CLOCK_OPERATOR(+)
  GF_CLOCK_OPERATOR(-)
#undef GF_CLOCK_OPERATOR
};

// Game time as the game reads it. The application advances it once per frame; one value per
// frame is read by every behaviour and routine. It belongs to the current context.
struct Time {
  static inline ClockField<GameClock, double, &GameClock::time> time;  // game time since start, seconds (scaled)
  static inline ClockField<RealClock, double, &RealClock::unscaledTime> unscaledTime;  // real (or fixed headless) time since start
  static inline ClockField<GameClock, float, &GameClock::deltaTime> deltaTime;  // scaled frame time (0 while timeScale is 0)
  static inline ClockField<RealClock, float, &RealClock::unscaledDeltaTime> unscaledDeltaTime;
  static inline ClockField<GameClock, float, &GameClock::timeScale> timeScale;  // 0 stops game time and fixed steps
  static inline ClockField<GameClock, float, &GameClock::fixedDeltaTime> fixedDeltaTime;
  static inline ClockField<GameClock, double, &GameClock::fixedTime> fixedTime;  // game time of the last fixed step
  static inline ClockField<GameClock, bool, &GameClock::inFixedStep> inFixedStep;  // true while fixed-step callbacks run
  static inline ClockField<RealClock, long, &RealClock::frameCount> frameCount;
  static inline ClockField<GameClock, int, &GameClock::targetFrameRate> targetFrameRate;
  static constexpr float kMaxFrameTime = 1.0f / 3.0f;

  static void Reset() {
    Context::Of<GameClock>() = {};
    Context::Of<RealClock>() = {};
  }
};

}  // namespace gf
