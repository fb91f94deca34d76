/*
 * One call runs the Describe of twelve types, from Cannon to GiftBall, so a caller needs no list
 * of its own; Shard and TntBlock show the pattern, a type name tied to its fields.
 */
#include "shooting/ShootingTypes.h"

#include "shooting/Ball.h"
#include "shooting/Cannon.h"
#include "shooting/CannonSpawnPoints.h"
#include "shooting/PerkPanel.h"
#include "shooting/GiftBall.h"
#include "shooting/Multiply.h"
#include "shooting/Object_Magnet.h"
#include "shooting/Object_Size.h"
#include "shooting/Shard.h"
#include "shooting/TntBlock.h"

void RegisterShootingTypes() {
  Cannon::Describe();
  TwoBarrelsCannon::Describe();
  CannonSpawnPoints::Describe();
  PerkPanel::Describe();
  Ball::Describe();
  BallTrail::Describe();
  Object_Magnet::Describe();
  Object_Size::Describe();
  TntBlock::Describe();
  Shard::Describe();
  Multiply::Describe();
  GiftBall::Describe();
}
