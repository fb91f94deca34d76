#include "base/Layers.h"

#include "platform/physics/Components.h"

void SetUpLayerMatrix() {
  gf::Physics::ResetLayerMatrix();
  gf::Physics::SetLayerCollision(kNoBallLayer, kBallLayer, false);
  gf::Physics::SetLayerCollision(kBallLayer, kBallLayer, false);  // balls pass through each other
  gf::Physics::SetLayerCollision(kCatchLayer, kBallLayer, false);
}
