#pragma once
#include <cstdint>
#include <random>

namespace gf {

// The game's one uniform random source, one per context. Seedable so a run can be replayed.
class Random {
 public:
  static void Seed(uint64_t seed);
  static float Value();                        // uniform in [0, 1], both ends included
  static int Range(int minInclusive, int maxExclusive);  // returns min when max <= min
  static float Range(float minInclusive, float maxInclusive);
  static std::mt19937_64& Engine();
  // A second stream, seeded with the first, for looks only (particle effects): how many
  // effects play never changes the draws that decide play.
  static std::mt19937_64& EffectsEngine();
};

}  // namespace gf
