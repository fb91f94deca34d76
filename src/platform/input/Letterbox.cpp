/*
 * Fits the fixed-shape view into a drawable and maps points between drawable pixels and UI units.
 */
#include "platform/input/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace gf::input {

Letterbox Letterbox::Fit(int width, int height) {
  Letterbox lb;
  lb.drawable = {std::max(width, 0), std::max(height, 0)};
  if (width <= 0 || height <= 0) return lb;
  const double aspect = kRefWidth / kRefHeight;
  // Too wide, so height decides: 1920×1080 gives a view of 608×1080 (607.5 rounded) starting at x
  // = 656.
  if (double(width) / height > aspect) {
    lb.viewSize = {std::max(1, int(std::lround(height * aspect))), height};
  } else {
    lb.viewSize = {width, std::max(1, int(std::lround(width / aspect)))};
  }
  lb.viewSize = glm::min(lb.viewSize, lb.drawable);
  lb.viewOrigin = (lb.drawable - lb.viewSize) / 2;
  return lb;
}

glm::vec2 Letterbox::Scale() const {
  if (Empty()) return glm::vec2(1.f);
  return glm::vec2(viewSize) / glm::vec2(kRefWidth, kRefHeight);
}

glm::vec2 Letterbox::ToReference(glm::vec2 p) const {
  // Lies outside the reference area, so InsideReference reports false while there is no view.
  if (Empty()) return glm::vec2(-1.f);
  return (p - glm::vec2(viewOrigin)) / Scale();
}

glm::vec2 Letterbox::FromReference(glm::vec2 ui) const { return glm::vec2(viewOrigin) + ui * Scale(); }

}  // namespace gf::input
