#pragma once

// Physics layers of the game. Obstacles switch between the default layer, which meets balls,
// and kNoBallLayer, which does not.
constexpr int kDefaultLayer = 0;
constexpr int kBallLayer = 8;
constexpr int kNoBallLayer = 11;
constexpr int kCatchLayer = 12;  // catch volumes: only cylinders need to meet them

// The collision matrix of the game.
void SetUpLayerMatrix();

// The layer an obstacle's rule gives it (the obstacle and the bot's prediction both use it):
// by depth it meets balls only in front of z 0; by angle only while its heading is from 90 to
// 270 degrees (turned away from the cannon); with neither rule it keeps `current`.
int ObstacleRuleLayer(bool byZ, bool byAngle, float z, float headingDegrees, int current);
