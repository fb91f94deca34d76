#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gf {

// Everything that lives for a whole run of the game: game time, the random streams, the
// pointer, the store handle, the mixer, the services' notices and the game's run-state
// values. Code reaches it through Context::Current(), which is the context made current on
// this thread by the innermost Scope. A test, a side run ("show me") or a worker thread builds
// a context of its own, and two contexts never see each other's state.
//
// What a context holds are slots: each kind of state registers once per process (a type for
// the engine's state, one slot per run-state value for the game's) and every context makes its
// own copy the first time it is asked for it.
class Context {
 public:
  // Makes a context current on this thread for its lifetime, and the previous one again after.
  class Scope {
   public:
    explicit Scope(Context& c);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Context* previous_;
  };

  // How a slot is made, reset and destroyed; registered once, at start-up for most.
  struct SlotKind {
    void* (*make)(const void* arg) = nullptr;
    void (*destroy)(const void* arg, void* value) = nullptr;
    const void* arg = nullptr;  // passed to make (a run-state value's declaration)
    std::string where;          // for messages; empty for the engine's own state
    bool setup = false;         // a side run reads its run's (Setup<S>)
  };

  Context();
  // A side run of `run` (the show-me demonstration): a context of its own that reads the
  // engine's setup of `run` (registered types, scenes and templates, asset and data folders,
  // collision layers, the application); `run` must outlive it.
  explicit Context(Context& run);
  ~Context();  // destroys its state with itself current, so destroy callbacks see their own
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The innermost context made current on this thread. A thread that never made one current
  // has a default context of its own (the whole process's, on the main thread).
  static Context& Current();
  static bool HasScope();  // a Scope is open on this thread

  static size_t Register(SlotKind kind);
  static size_t SlotCount();
  static const SlotKind& Kind(size_t id);

  // This context's copy of slot `id`, made at the first call.
  void* Slot(size_t id) {
    if (id < slots_.size() && slots_[id].value) return slots_[id].value;
    return Make(id);
  }
  // Whether this context has made slot `id` yet.
  bool Has(size_t id) const { return id < slots_.size() && slots_[id].value; }

  // The engine's state of type S: one per context, default-constructed at the first call.
  template <class S>
  static size_t SlotOf() {
    static const size_t id = Register(SlotKind{
        [](const void*) -> void* { return new S(); }, [](const void*, void* p) { delete static_cast<S*>(p); }, nullptr, {}});
    return id;
  }
  template <class S>
  S& Get() {
    return *static_cast<S*>(Slot(SlotOf<S>()));
  }
  template <class S>
  static S& Of() {
    return Current().Get<S>();
  }
  // The engine's setup of type S: one per run, read by the run's side runs too.
  template <class S>
  static S& Setup() {
    static const size_t id = Register(SlotKind{[](const void*) -> void* { return new S(); },
                                               [](const void*, void* p) { delete static_cast<S*>(p); }, nullptr, {}, true});
    return *static_cast<S*>(Current().Slot(id));
  }
  // This context reads `from`'s S instead of its own (a side run that shares the real clock
  // or the loudspeaker with the run it is part of); `from` must outlive it.
  template <class S>
  void Share(Context& from) {
    Borrow(SlotOf<S>(), from.Slot(SlotOf<S>()));
  }

 private:
  struct Held {
    void* value = nullptr;
    bool owned = false;
  };
  void* Make(size_t id);
  void Borrow(size_t id, void* value);

  Context* run_ = nullptr;  // the run of a side run
  std::vector<Held> slots_;
  std::vector<size_t> order_;  // owned slots in the order they were made, destroyed in reverse
};

}  // namespace gf
