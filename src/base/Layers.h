#pragma once

// Physics layers of the game. Obstacles switch between the default layer, which meets balls,
// and kNoBallLayer, which does not.
constexpr int kDefaultLayer = 0;
constexpr int kBallLayer = 8;
constexpr int kNoBallLayer = 11;
constexpr int kCatchLayer = 12;  // catch volumes: only cylinders need to meet them

// The collision matrix of the game.
void SetUpLayerMatrix();
