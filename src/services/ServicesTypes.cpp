/*
 * Gathers the Describe() calls of the service behaviours; a new behaviour needs its call here.
 */
#include "services/ServicesTypes.h"

#include "services/AdManager.h"
#include "services/Haptics.h"
#include "services/SoundsManager.h"

void RegisterServicesTypes() {
  AdManager::Describe();
  SoundsManager::Describe();
  Haptics::Describe();
  HitAnimCallback::Describe();
  ParticleSystemCallback::Describe();
}
