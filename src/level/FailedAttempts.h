#pragma once
#include "base/RunState.h"

// Failed attempts on the level numbered FailedLevel, counted for this run only (a restart of
// the app starts afresh); a win or another level starts the count again.
class FailedAttempts {
 public:
  static inline RunState<int> FailedLevel{0};
  static inline RunState<int> Attempts{0};
  // One more failure of the stored level (none while "show me" demonstrates it).
  static void Count();
  // A win: the next failure counts from one.
  static void Clear() { Attempts = 0; }
  // Failed attempts on the stored level, in a row.
  static int Here();
};
