#pragma once
#include <cstdint>

namespace gf {
class Scene;

// A fingerprint of a scene's state: the name, activity and exact world pose of every object,
// depth first from the roots. Two runs that agree bit for bit give the same value; replays and
// determinism tests compare it.
std::uint64_t StateHash(const Scene& scene);

}  // namespace gf
