#include "shooting/ShootingTypes.h"

#include "shooting/Ball.h"
#include "shooting/Cannon.h"
#include "shooting/CannonSpawnPoints.h"
#include "shooting/PerkPanel.h"

void RegisterShootingTypes() {
  Cannon::Describe();
  TwoBarrelsCannon::Describe();
  CannonSpawnPoints::Describe();
  PerkPanel::Describe();
  Ball::Describe();
  BallTrail::Describe();
}
