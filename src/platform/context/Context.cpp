#include "platform/context/Context.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace gf {
namespace {
// Kinds are only ever added; a deque keeps the ones handed out where they are.
struct Registry {
  std::mutex mutex;
  std::deque<Context::SlotKind> kinds;
};
Registry& Kinds() {
  static Registry r;
  return r;
}

thread_local Context* t_current = nullptr;
thread_local int t_scopes = 0;

const std::thread::id g_mainThread = std::this_thread::get_id();

Context& ThreadDefault() {
  // Before the statics of this file are made, only the main thread runs.
  if (g_mainThread == std::thread::id() || std::this_thread::get_id() == g_mainThread) {
    // Never destroyed: the store's exit hook and static destructors may still read it.
    static Context* process = new Context();
    return *process;
  }
  thread_local std::unique_ptr<Context> own = std::make_unique<Context>();
  return *own;
}
}  // namespace

Context::Scope::Scope(Context& c) : previous_(t_current) {
  t_current = &c;
  ++t_scopes;
}

Context::Scope::~Scope() {
  t_current = previous_;
  --t_scopes;
}

Context::Context() = default;

Context::Context(Context& run) : run_(&run) {}

Context::~Context() {
  // Whatever the state runs as it goes (destroy callbacks of a scene, a store writing what is
  // pending) reads this context's state, not the caller's.
  Context* previous = t_current;
  if (previous == this) {
    std::fprintf(stderr, "context: destroyed while a scope of it is open\n");
    std::abort();
  }
  t_current = this;
  // A slot made while others go is destroyed too; each exactly once.
  while (!order_.empty()) {
    const size_t id = order_.back();
    order_.pop_back();
    void* value = std::exchange(slots_[id].value, nullptr);
    slots_[id].owned = false;
    const SlotKind& kind = Kind(id);
    kind.destroy(kind.arg, value);
  }
  t_current = previous;
}

Context& Context::Current() { return t_current ? *t_current : ThreadDefault(); }

bool Context::HasScope() { return t_scopes > 0; }

size_t Context::Register(SlotKind kind) {
  Registry& r = Kinds();
  std::lock_guard lock(r.mutex);
  r.kinds.push_back(std::move(kind));
  return r.kinds.size() - 1;
}

size_t Context::SlotCount() {
  Registry& r = Kinds();
  std::lock_guard lock(r.mutex);
  return r.kinds.size();
}

const Context::SlotKind& Context::Kind(size_t id) {
  Registry& r = Kinds();
  std::lock_guard lock(r.mutex);
  return r.kinds.at(id);
}

void* Context::Make(size_t id) {
  if (id >= slots_.size()) slots_.resize(id + 1);
  const SlotKind& kind = Kind(id);
  if (kind.setup && run_) {
    slots_[id] = Held{run_->Slot(id), false};
    return slots_[id].value;
  }
  void* value = kind.make(kind.arg);
  if (slots_[id].value) {
    // Making it made it already (a value whose start reads itself): keep the first.
    kind.destroy(kind.arg, value);
    return slots_[id].value;
  }
  slots_[id] = Held{value, true};
  order_.push_back(id);
  return value;
}

void Context::Borrow(size_t id, void* value) {
  if (id >= slots_.size()) slots_.resize(id + 1);
  if (slots_[id].value) {
    std::fprintf(stderr, "context: slot %zu is in use already and cannot be shared\n", id);
    std::abort();
  }
  slots_[id] = Held{value, false};
}

}  // namespace gf
