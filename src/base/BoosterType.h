#pragma once
#include <string>

// What a booster makes the cannon fire (or, for Lives, what it grants).
enum class BoosterType { Normal = 0, Magnet = 1, Bomb = 2, MachineGun = 3, BallSize = 4, Lives = 5 };
inline constexpr int kBoosterTypeCount = 6;

const char* TypeName(BoosterType t);
// The template a booster's projectile is made from: "Prefabs/Projectiles/Ball_" + its name.
std::string ProjectilePath(BoosterType t);
