/*
 * Registers the spawn points so that a cannon model's template can fill them.
 */
#include "shooting/CannonSpawnPoints.h"

#include "platform/scene/Types.h"

void CannonSpawnPoints::Describe() {
  gf::RegisterType<CannonSpawnPoints>("CannonSpawnPoints").Field("Points", &CannonSpawnPoints::Points);
}
