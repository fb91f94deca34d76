#include "shooting/ShootingTypes.h"

#include "shooting/Ball.h"
#include "shooting/Cannon.h"

void RegisterShootingTypes() {
  Cannon::Describe();
  TwoBarrelsCannon::Describe();
  Ball::Describe();
  BallTrail::Describe();
}
