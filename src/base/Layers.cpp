/*
 * Switches off chosen layer collisions with balls, and picks an obstacle's layer from its z or
 * heading.
 */
#include "base/Layers.h"

#include "platform/physics/Components.h"

void SetUpLayerMatrix() {
  gf::Physics::ResetLayerMatrix();
  gf::Physics::SetLayerCollision(kNoBallLayer, kBallLayer, false);
  gf::Physics::SetLayerCollision(kBallLayer, kBallLayer, false);  // balls pass through each other
  gf::Physics::SetLayerCollision(kCatchLayer, kBallLayer, false);
}

int ObstacleRuleLayer(bool byZ, bool byAngle, float z, float headingDegrees, int current) {
  int layer = current;
  if (byZ) layer = z < 0 ? kDefaultLayer : kNoBallLayer;
  // Runs last, so it overrides the z rule when both are set; exactly 90 or 270 gives
  // kDefaultLayer.
  if (byAngle) layer = (headingDegrees > 270.f || headingDegrees < 90.f) ? kNoBallLayer : kDefaultLayer;
  return layer;
}
