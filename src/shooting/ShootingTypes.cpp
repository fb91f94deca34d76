#include "shooting/ShootingTypes.h"

#include "shooting/Ball.h"
#include "shooting/Cannon.h"
#include "shooting/CannonSpawnPoints.h"

void RegisterShootingTypes() {
  Cannon::Describe();
  TwoBarrelsCannon::Describe();
  CannonSpawnPoints::Describe();
  Ball::Describe();
  BallTrail::Describe();
}
