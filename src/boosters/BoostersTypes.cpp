/*
 * Calls Describe() on both booster behaviours; BoosterHelper, not being a Behaviour, has none.
 */
#include "boosters/BoostersTypes.h"

#include "boosters/Boosters.h"

void RegisterBoostersTypes() {
  Boosters::Describe();
  BoosterButton::Describe();
}
