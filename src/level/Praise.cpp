#include "level/Praise.h"

#include <algorithm>

#include "platform/ui/Lang.h"

bool FewShots(const LevelReport& r) { return r.shots <= std::max(1, (r.cylinders + 1) / 2); }

std::string ChoosePraise(const LevelReport& r) {
  const bool clean = r.obstacleHits == 0;
  const bool few = FewShots(r);
  if (clean && few) return gf::lang::Say("PERFECT!");
  if (r.bestCombo >= 5) return gf::lang::Say("UNSTOPPABLE!");
  if (r.bestCombo >= 3) return gf::lang::Say("COMBO MASTER!");
  if (clean) return gf::lang::Say("FLAWLESS!");
  if (few) return gf::lang::Say("SHARPSHOOTER!");
  return gf::lang::Say("WELL DONE!");
}
