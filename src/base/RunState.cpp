#include "base/RunState.h"

#include <mutex>

namespace runstate {
namespace {
// Every declaration, in the order they were made. A function-local one may be declared on any
// thread, so the list has a lock.
struct Registry {
  std::mutex mutex;
  std::vector<const Entry*> entries;  // not run state: the list of it
};
Registry& Declared() {
  static Registry r;  // not run state: the list of it
  return r;
}

std::vector<const Entry*> Entries() {
  Registry& r = Declared();
  std::lock_guard lock(r.mutex);
  return r.entries;
}

// The path from "src/" on, so messages read the same in every checkout.
std::string Where(const std::source_location& l) {
  std::string f = l.file_name();
  if (auto p = f.rfind("src/"); p != std::string::npos) f = f.substr(p);
  return f + ":" + std::to_string(l.line());
}
}  // namespace

Entry::Entry(std::source_location where) : where_(Where(where)) {}

void Entry::RunStateDeclare() {
  gf::Context::SlotKind kind;
  kind.make = [](const void* e) { return static_cast<const Entry*>(e)->RunStateMake(); };
  kind.destroy = [](const void* e, void* v) { static_cast<const Entry*>(e)->RunStateDestroy(v); };
  kind.arg = this;
  kind.where = where_;
  slot_ = gf::Context::Register(std::move(kind));
  Registry& r = Declared();
  std::lock_guard lock(r.mutex);
  r.entries.push_back(this);
}

// Values the context has not made yet are at their start by definition.
void ResetAll() {
  gf::Context& c = gf::Context::Current();
  for (const Entry* e : Entries())
    if (c.Has(e->RunStateSlot())) e->RunStateReset(c.Slot(e->RunStateSlot()));
}

std::vector<std::string> NotAtStart() {
  gf::Context& c = gf::Context::Current();
  std::vector<std::string> out;
  for (const Entry* e : Entries())
    if (c.Has(e->RunStateSlot()) && !e->RunStateAtStart(c.Slot(e->RunStateSlot()))) out.push_back(e->RunStateWhere());
  return out;
}

}  // namespace runstate
