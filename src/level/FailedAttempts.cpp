/*
 * Ties the failure streak to a level number: a different stored level zeroes the count, and `Here`
 * reads 0 for it.
 */
#include "level/FailedAttempts.h"

#include "base/PrefsKeys.h"
#include "level/ShowMeOffer.h"

void FailedAttempts::Count() {
  if (ShowMeOffer::Demonstration) return;
  int level = prefs::Get(keys::CurLevel);
  if (FailedLevel != level) {
    FailedLevel = level;
    Attempts = 0;
  }
  ++Attempts;
}

int FailedAttempts::Here() { return FailedLevel == prefs::Get(keys::CurLevel) ? Attempts.value() : 0; }
