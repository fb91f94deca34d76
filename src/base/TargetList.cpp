/*
 * Holds the listed targets of both kinds and fires `LastGone` once when a removal leaves none.
 */
#include "base/TargetList.h"

namespace {
gf::RefList<gf::Behaviour>& ListOf(TargetList::Kind k, gf::RefList<gf::Behaviour>& plain,
                                   gf::RefList<gf::Behaviour>& watching) {
  return k == TargetList::Kind::Plain ? plain : watching;
}
}  // namespace

void TargetList::Add(Kind kind, gf::Behaviour* target) {
  if (!target) return;
  ListOf(kind, plain_, watching_).Add(target);
  armed_ = true;
}

void TargetList::Remove(Kind kind, const gf::Behaviour* target) {
  ListOf(kind, plain_, watching_).Remove(target);
  // Disarmed before the call, so removing from the empty list again fires nothing until another
  // Add.
  if (armed_ && Count() == 0) {
    armed_ = false;
    LastGone.Invoke();
  }
}
