#include "base/RunState.h"

namespace runstate {
namespace {
// Built at the first declaration, whatever the order in which translation units start.
std::vector<Entry*>& Registry() {
  static std::vector<Entry*> r;  // not run state: the list of it
  return r;
}

// The path from "src/" on, so messages read the same in every checkout.
std::string Where(const std::source_location& l) {
  std::string f = l.file_name();
  if (auto p = f.rfind("src/"); p != std::string::npos) f = f.substr(p);
  return f + ":" + std::to_string(l.line());
}
}  // namespace

Entry::Entry(std::source_location where) : where_(Where(where)) { Registry().push_back(this); }

void ResetAll() {
  for (Entry* e : Registry()) e->RunStateReset();
}

std::vector<std::string> NotAtStart() {
  std::vector<std::string> out;
  for (const Entry* e : Registry())
    if (!e->RunStateAtStart()) out.push_back(e->RunStateWhere());
  return out;
}

Snapshot::Snapshot(std::function<bool(const std::string&)> which) {
  for (Entry* e : Registry())
    if (which(e->RunStateWhere())) {
      picked_.push_back(e);
      restore_.push_back(e->RunStateSave());
    }
}

void Snapshot::ResetPicked() {
  for (Entry* e : picked_) e->RunStateReset();
}

void Snapshot::Restore() {
  for (auto& r : restore_) r();
}

}  // namespace runstate
