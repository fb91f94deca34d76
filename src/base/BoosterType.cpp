/*
 * Turns a booster type into its name, and that name into its projectile's template path.
 */
#include "base/BoosterType.h"

const char* TypeName(BoosterType t) {
  switch (t) {
    case BoosterType::Normal: return "Normal";
    case BoosterType::Magnet: return "Magnet";
    case BoosterType::Bomb: return "Bomb";
    case BoosterType::MachineGun: return "MachineGun";
    case BoosterType::BallSize: return "BallSize";
    case BoosterType::Lives: return "Lives";
  }
  // Reached only by a value outside the enum.
  return "Normal";
}

std::string ProjectilePath(BoosterType t) { return std::string("Prefabs/Projectiles/Ball_") + TypeName(t); }
