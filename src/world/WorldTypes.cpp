/*
 * Registers the placeable behaviours in a single call; a new one needs its Describe added here
 * before a layout can name it.
 */
#include "world/WorldTypes.h"

#include "world/Cylinder.h"
#include "world/ObstacleLook.h"
#include "world/Mover.h"
#include "world/Platform.h"

void RegisterWorldTypes() {
  Cylinder::Describe();
  CylinderWatching::Describe();
  Platform::Describe();
  Obstacle::Describe();
  LoopingPathComponent::Describe();
  Obstacle_Mover::Describe();
  OutObstacle::Describe();
  ObstacleLook::Describe();
  Mover::Describe();
  Cube::Describe();
  CreativeGenerator::Describe();
}
