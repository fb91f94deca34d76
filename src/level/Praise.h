#pragma once
#include <string>

// How an attempt went, as the win screen's praise reads it.
struct LevelReport {
  int shots = 0;          // volleys fired
  int obstacleHits = 0;   // counting ball contacts with obstacles
  int bestCombo = 0;      // the longest run of cylinder hits each within a second of the last
  int cylinders = 0;      // glass in the layout
  bool operator==(const LevelReport&) const = default;
};

// The praise word for a won level, the first row of this table that holds:
//   no obstacle hit and few shots  "PERFECT!"
//   a combo of 5 or more           "UNSTOPPABLE!"
//   a combo of 3 or more           "COMBO MASTER!"
//   no obstacle hit                "FLAWLESS!"
//   few shots                      "SHARPSHOOTER!"
//   otherwise                      "WELL DONE!"
// Few shots: no more than half the cylinders, rounded up (at least one).
std::string ChoosePraise(const LevelReport& r);
bool FewShots(const LevelReport& r);
