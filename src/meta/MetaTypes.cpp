/*
 * Passes the one registration call on to Background's own Describe.
 */
#include "meta/MetaTypes.h"

#include "meta/Background.h"

void RegisterMetaTypes() {
  Background::Describe();
}
