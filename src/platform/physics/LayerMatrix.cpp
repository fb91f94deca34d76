/*
 * Keeps which layers meet as one 32-bit row per layer, checking layer numbers before they index or
 * shift.
 */
#include "platform/physics/LayerMatrix.h"

#include <stdexcept>
#include <string>

namespace gf::physics {

void CheckLayer(int layer, const char* where) {
  if (layer < 0 || layer >= kLayerCount)
    throw std::invalid_argument(std::string(where) + ": layer " + std::to_string(layer) + " is outside 0-31");
}

void LayerMatrix::Reset() { rows_.fill(kAllLayers); }

void LayerMatrix::Set(int a, int b, bool collide) {
  // Both checks come before any write, so a throw leaves the rows unchanged.
  CheckLayer(a, "LayerMatrix::Set");
  CheckLayer(b, "LayerMatrix::Set");
  if (collide) {
    rows_[a] |= LayerBit(b);
    rows_[b] |= LayerBit(a);
  } else {
    // Set(2, 5, false) clears bit 5 of row 2 and bit 2 of row 5.
    rows_[a] &= ~LayerBit(b);
    rows_[b] &= ~LayerBit(a);
  }
}

bool LayerMatrix::Collide(int a, int b) const {
  CheckLayer(a, "LayerMatrix::Collide");
  CheckLayer(b, "LayerMatrix::Collide");
  // Row a alone is enough, as Set keeps the rows symmetric.
  return (rows_[a] & LayerBit(b)) != 0;
}

uint32_t LayerMatrix::Mask(int layer) const {
  CheckLayer(layer, "LayerMatrix::Mask");
  return rows_[layer];
}

}  // namespace gf::physics
