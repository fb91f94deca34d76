#pragma once

// The tags of the game, declared once at start-up; the loader refuses any other.
namespace tags {
inline constexpr const char* Untagged = "Untagged";
inline constexpr const char* Ball = "Ball";
inline constexpr const char* Cylinder = "Cylinder";
inline constexpr const char* Obstacle = "Obstacle";
inline constexpr const char* Platform = "Platform";
inline constexpr const char* UnparentTrigger = "UnparentTrigger";
inline constexpr const char* Coin = "Coin";
inline constexpr const char* GiftBall = "GiftBall";
inline constexpr const char* MainCamera = "MainCamera";

void Declare();
}  // namespace tags
