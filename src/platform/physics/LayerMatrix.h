#pragma once
#include <array>
#include <cstdint>

#include "platform/physics/PhysicsTypes.h"

namespace gf::physics {

// Which of the 32 layers meet. Symmetric; every layer meets every layer until told otherwise.
class LayerMatrix {
 public:
  LayerMatrix() { Reset(); }
  void Reset();
  void Set(int a, int b, bool collide);
  bool Collide(int a, int b) const;
  uint32_t Mask(int layer) const;  // a bit for each layer that `layer` meets
  friend bool operator==(const LayerMatrix&, const LayerMatrix&) = default;

 private:
  std::array<uint32_t, kLayerCount> rows_{};
};

// Throws std::invalid_argument naming `where` when layer is outside 0-31.
void CheckLayer(int layer, const char* where);

}  // namespace gf::physics
