#pragma once
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include "platform/context/Context.h"
#include "platform/core/SourceLocation.h"
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// State of the game that lives for the whole run ("a static of the rules") is declared through
// RunState<T>: the declaration names the value and its start value, and each game context
// (platform/context/Context.h) holds a value of its own, made from the start value the first time
// that context reads it. ResetRunState() puts every value of the current context back. A plain
// mutable static in a game folder is refused by tools/check_run_state.py, so none can escape a
// context or a reset.
//
//   static inline RunState<int> Value{1};
//   static inline RunState<gf::Ref<Cannon>> instance;
//
// A RunState of a scalar type converts to a reference to its value and takes the usual
// assignments. One of a class type converts to a reference to it, forwards the members the
// game calls on such values (Get, size, push_back, Add, Invoke, ...), `->` and `[]`; anything
// else is reached through value().

namespace runstate {

class Entry {
 public:
  explicit Entry(std::source_location where);
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
  // "src/level/Health.h:9", for messages.
  const std::string& RunStateWhere() const { return where_; }
  size_t RunStateSlot() const { return slot_; }

  // Named so as to hide nothing of T.
  virtual void* RunStateMake() const = 0;
  virtual void RunStateDestroy(void* value) const = 0;
  virtual void RunStateReset(void* value) const = 0;
  virtual bool RunStateAtStart(const void* value) const = 0;

 protected:
  ~Entry() = default;  // statics: never destroyed through the registry
  // Registers the slot; called by the constructor of the derived class, whose start value
  // the slot is made from.
  void RunStateDeclare();
  void* RunStateValue() const { return gf::Context::Current().Slot(slot_); }

 private:
  std::string where_;
  size_t slot_ = 0;
};

// Puts every run-state value of the current context back to its start value.
void ResetAll();
// Where each value declared that is not at its start value in the current context is declared.
std::vector<std::string> NotAtStart();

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

// What every RunState<T> is: a declaration with a start value, read in the current context.
template <class T>
class Value : private Entry {
 public:
  Value(T start, std::source_location where) : Entry(where), start_(std::move(start)) { RunStateDeclare(); }
  T& value() const { return *static_cast<T*>(RunStateValue()); }
  using Entry::RunStateWhere;

 private:
  void* RunStateMake() const override { return new T(start_); }
  void RunStateDestroy(void* v) const override { delete static_cast<T*>(v); }
  void RunStateReset(void* v) const override { *static_cast<T*>(v) = start_; }
  bool RunStateAtStart(const void* v) const override { return Same<T>(*static_cast<const T*>(v), start_); }
  T start_;
};

}  // namespace runstate

template <class T, bool = std::is_class_v<T>>
class RunState;

// The members of a class value the game calls through the declaration; each exists only where
// T has it.
#define GF_RUNSTATE_FORWARD(name)                                                     \
  template <class... A>                                                               \
    requires requires(T& t, A&&... a) { t.name(std::forward<A>(a)...); }              \
  decltype(auto) name(A&&... a) const {                                               \
    return this->value().name(std::forward<A>(a)...);                                 \
  }

template <class T>
class RunState<T, true> : public runstate::Value<T> {
 public:
  RunState(T start = T{}, std::source_location where = std::source_location::current())
      : runstate::Value<T>(std::move(start), where) {}
  using runstate::Value<T>::value;

  RunState& operator=(const RunState& o) {  // the value only
    value() = o.value();
    return *this;
  }
  RunState& operator=(T v) {  // a braced value too
    value() = std::move(v);
    return *this;
  }
  template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, RunState> && std::is_assignable_v<T&, U &&>)
  RunState& operator=(U&& v) {
    value() = std::forward<U>(v);
    return *this;
  }

  operator T&() const { return value(); }
  decltype(auto) operator->() const {
    if constexpr (requires(T& t) { t.operator->(); }) return value().operator->();
    else return &value();
  }
  template <class I>
    requires requires(T& t, I&& i) { t[std::forward<I>(i)]; }
  decltype(auto) operator[](I&& i) const {
    return value()[std::forward<I>(i)];
  }
  template <class... A>
    requires std::is_invocable_v<T&, A...>
  decltype(auto) operator()(A&&... a) const {
    return value()(std::forward<A>(a)...);
  }
  explicit operator bool() const
    requires std::is_constructible_v<bool, T&>
  {
    return static_cast<bool>(value());
  }
  template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, RunState> && requires(const T& t, const U& u) { t == u; })
  bool operator==(const U& u) const {
    return value() == u;
  }

  // By value, so that a braced element reads as it does on the container itself.
  template <class V = T>
    requires requires(V& t) { t.push_back(std::declval<typename V::value_type>()); }
  void push_back(typename V::value_type v) const {
    value().push_back(std::move(v));
  }

  GF_RUNSTATE_FORWARD(Get)
  GF_RUNSTATE_FORWARD(Reset)
  GF_RUNSTATE_FORWARD(Add)
  GF_RUNSTATE_FORWARD(Remove)
  GF_RUNSTATE_FORWARD(Contains)
  GF_RUNSTATE_FORWARD(Invoke)
  GF_RUNSTATE_FORWARD(Clear)
  GF_RUNSTATE_FORWARD(Evaluate)
  GF_RUNSTATE_FORWARD(size)
  GF_RUNSTATE_FORWARD(empty)
  GF_RUNSTATE_FORWARD(clear)
  GF_RUNSTATE_FORWARD(begin)
  GF_RUNSTATE_FORWARD(end)
  GF_RUNSTATE_FORWARD(front)
  GF_RUNSTATE_FORWARD(back)
  GF_RUNSTATE_FORWARD(emplace_back)
  GF_RUNSTATE_FORWARD(pop_back)
  GF_RUNSTATE_FORWARD(insert)
  GF_RUNSTATE_FORWARD(erase)
  GF_RUNSTATE_FORWARD(find)
  GF_RUNSTATE_FORWARD(count)
  GF_RUNSTATE_FORWARD(resize)
  GF_RUNSTATE_FORWARD(reserve)
  GF_RUNSTATE_FORWARD(expired)
  GF_RUNSTATE_FORWARD(lock)
  GF_RUNSTATE_FORWARD(reset)
};

#undef GF_RUNSTATE_FORWARD

template <class T>
class RunState<T, false> : public runstate::Value<T> {
 public:
  RunState(T start = T{}, std::source_location where = std::source_location::current())
      : runstate::Value<T>(start, where) {}
  using runstate::Value<T>::value;

  RunState& operator=(const RunState& o) {  // the value only
    value() = o.value();
    return *this;
  }
  RunState& operator=(T v) {
    value() = v;
    return *this;
  }
  operator T&() const { return value(); }
  RunState& operator+=(T v) { value() += v; return *this; }
  RunState& operator-=(T v) { value() -= v; return *this; }
  RunState& operator*=(T v) { value() *= v; return *this; }
  T& operator++() { return ++value(); }
  T& operator--() { return --value(); }
  T operator++(int) { return value()++; }
  T operator--(int) { return value()--; }
};
