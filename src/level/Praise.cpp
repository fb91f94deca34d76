/*
 * Rates a finished attempt from its report alone, with the rarer feats tested first.
 */
#include "level/Praise.h"

#include <algorithm>

// 7 cylinders allow (7 + 1) / 2 = 4 shots; none at all still allow 1.
bool FewShots(const LevelReport& r) { return r.shots <= std::max(1, (r.cylinders + 1) / 2); }

std::string ChoosePraise(const LevelReport& r) {
  const bool clean = r.obstacleHits == 0;
  const bool few = FewShots(r);
  if (clean && few) return "PERFECT!";
  if (r.bestCombo >= 5) return "UNSTOPPABLE!";
  if (r.bestCombo >= 3) return "COMBO MASTER!";
  if (clean) return "FLAWLESS!";
  if (few) return "SHARPSHOOTER!";
  return "WELL DONE!";
}
