#pragma once
#include <concepts>
#include <functional>
#include <memory>
#include "platform/core/SourceLocation.h"
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// State of the game that lives for the whole run ("a static of the rules") is declared through
// RunState<T>: it remembers its start value and where it was declared, and ResetRunState() puts
// every one back. A plain mutable static in a game folder is refused by
// tools/check_run_state.py, so none can be forgotten by a reset.
//
//   static inline RunState<int> Value{1};
//   static inline RunState<gf::Ref<Cannon>> instance;
//
// A RunState of a class type is that class (it derives from it); one of a scalar type converts
// to a reference to its value and takes the usual assignments.

namespace runstate {

class Entry {
 public:
  explicit Entry(std::source_location where);
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
  virtual void RunStateReset() = 0;  // named so as to hide nothing of T
  virtual bool RunStateAtStart() const = 0;
  // A copy of the value now, as a call that puts it back.
  virtual std::function<void()> RunStateSave() = 0;
  // "src/level/Health.h:9", for messages.
  const std::string& RunStateWhere() const { return where_; }

 protected:
  ~Entry() = default;  // statics: never destroyed through the registry

 private:
  std::string where_;
};

// Puts every run-state value back to its start value.
void ResetAll();
// Where each value declared that is not at its start value is declared.
std::vector<std::string> NotAtStart();

// The values of the entries a filter picks (by where they are declared, "src/level/Health.h:9"),
// copied now and put back by Restore: a run inside the run (the show-me demonstration) resets
// them, plays, and leaves them exactly as they were.
class Snapshot {
 public:
  explicit Snapshot(std::function<bool(const std::string& where)> which);
  // Puts the picked entries back to their start values.
  void ResetPicked();
  void Restore();

 private:
  std::vector<Entry*> picked_;
  std::vector<std::function<void()>> restore_;
};

template <class T>
bool Same(const T& a, const T& b) {
  if constexpr (requires { a.owner_before(b); }) {
    return !a.owner_before(b) && !b.owner_before(a);  // weak and shared pointers: same owner
  } else if constexpr (std::equality_comparable<T>) {
    return a == b;
  } else if constexpr (std::is_constructible_v<bool, const T&>) {
    return static_cast<bool>(a) == static_cast<bool>(b);  // callbacks: set or not
  } else {
    static_assert(requires { a.size(); }, "RunState<T>: T needs == or size() to tell its start value");
    return a.size() == b.size();
  }
}

}  // namespace runstate

template <class T, bool = std::is_class_v<T>>
class RunState;

template <class T>
class RunState<T, true> : public T, private runstate::Entry {
 public:
  RunState(T start = T{}, std::source_location where = std::source_location::current())
      : T(start), Entry(where), start_(std::move(start)) {}
  using T::operator=;
  RunState& operator=(const RunState& o) {  // the value only
    static_cast<T&>(*this) = o.value();
    return *this;
  }
  T& value() { return *this; }
  const T& value() const { return *this; }

 private:
  void RunStateReset() override { static_cast<T&>(*this) = start_; }
  bool RunStateAtStart() const override { return runstate::Same<T>(*this, start_); }
  std::function<void()> RunStateSave() override {
    return [this, saved = value()] { static_cast<T&>(*this) = saved; };
  }
  T start_;
};

template <class T>
class RunState<T, false> : private runstate::Entry {
 public:
  RunState(T start = T{}, std::source_location where = std::source_location::current())
      : Entry(where), value_(start), start_(start) {}
  RunState& operator=(const RunState& o) {  // the value only
    value_ = o.value_;
    return *this;
  }
  RunState& operator=(T v) {
    value_ = v;
    return *this;
  }
  operator T&() { return value_; }
  operator const T&() const { return value_; }
  T& value() { return value_; }
  const T& value() const { return value_; }
  RunState& operator+=(T v) { value_ += v; return *this; }
  RunState& operator-=(T v) { value_ -= v; return *this; }
  RunState& operator*=(T v) { value_ *= v; return *this; }
  T& operator++() { return ++value_; }
  T& operator--() { return --value_; }
  T operator++(int) { return value_++; }
  T operator--(int) { return value_--; }

 private:
  void RunStateReset() override { value_ = start_; }
  bool RunStateAtStart() const override { return runstate::Same<T>(value_, start_); }
  std::function<void()> RunStateSave() override {
    return [this, saved = value_] { value_ = saved; };
  }
  T value_;
  T start_;
};
