/*
 * Keeps two 64-bit Mersenne Twister streams per context, one for play and one for effects. Seed
 * restarts both, the second from the same seed with fixed bits flipped, so one number replays
 * both.
 */
#include "platform/core/Random.h"

#include "platform/context/Context.h"

namespace gf {
namespace {
// The streams of a context.
struct Streams {
  std::mt19937_64 play{0x6c61737366616c6cULL};
  std::mt19937_64 effects{0x6c61737366616c6cULL ^ 0x9e3779b97f4a7c15ULL};
};
std::mt19937_64& Gen() { return Context::Of<Streams>().play; }
std::mt19937_64& EffectsGen() { return Context::Of<Streams>().effects; }
}  // namespace

void Random::Seed(uint64_t seed) {
  Gen().seed(seed);
  EffectsGen().seed(seed ^ 0x9e3779b97f4a7c15ULL);
}
std::mt19937_64& Random::Engine() { return Gen(); }
std::mt19937_64& Random::EffectsEngine() { return EffectsGen(); }

float Random::Value() {
  // 2^24 + 1 equally likely steps so both 0 and 1 can come out.
  constexpr uint64_t kSteps = (1u << 24);
  // The remainder favours low steps by about one part in 2^40; n reaches at most 2^24, which a
  // float holds exactly.
  uint64_t n = Gen()() % (kSteps + 1);
  return static_cast<float>(n) / static_cast<float>(kSteps);
}

int Random::Range(int minInclusive, int maxExclusive) {
  // An empty range takes no draw, so the stream does not move.
  if (maxExclusive <= minInclusive) return minInclusive;
  std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
  return d(Gen());
}

float Random::Range(float minInclusive, float maxInclusive) {
  if (maxInclusive <= minInclusive) return minInclusive;
  return minInclusive + (maxInclusive - minInclusive) * Value();
}

}  // namespace gf
