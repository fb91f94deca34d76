/*
 * Fits the UI to a drawable of any shape, converts points between drawable pixels and UI units,
 * and widens the field of view on narrow screens.
 */
#include "platform/input/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace gf::input {

Letterbox Letterbox::Fit(int width, int height) {
  Letterbox lb;
  lb.drawable = {std::max(width, 0), std::max(height, 0)};
  if (width <= 0 || height <= 0) return lb;
  lb.viewSize = lb.drawable;
  // The limiting side stays exactly at the reference, the other grows.
  if (double(width) * kRefHeight > double(height) * kRefWidth) {
    // A drawable twice as wide as the reference shape gets a UI of twice kRefWidth by kRefHeight.
    lb.uiSize = {float(double(width) * kRefHeight / height), kRefHeight};
  } else {
    lb.uiSize = {kRefWidth, float(double(height) * kRefWidth / width)};
  }
  return lb;
}

glm::vec2 Letterbox::Scale() const {
  if (Empty()) return glm::vec2(1.f);
  return glm::vec2(viewSize) / uiSize;
}

glm::vec2 Letterbox::ToReference(glm::vec2 p) const {
  // Negative coordinates fail the bounds test in InsideReference.
  if (Empty()) return glm::vec2(-1.f);
  return (p - glm::vec2(viewOrigin)) / Scale();
}

glm::vec2 Letterbox::FromReference(glm::vec2 ui) const { return glm::vec2(viewOrigin) + ui * Scale(); }

bool Letterbox::InsideReference(glm::vec2 ui) {
  glm::vec2 s = UiScreen::Size();
  return ui.x >= 0.f && ui.y >= 0.f && ui.x <= s.x && ui.y <= s.y;
}

float FramedFieldOfView(float fovDegrees, float aspect) {
  constexpr float kRefAspect = kRefWidth / kRefHeight;
  if (!(aspect > 0.f) || aspect >= kRefAspect) return fovDegrees;
  // Keeps the reference width in view: 90 degrees at half of kRefAspect becomes 2 * atan(2), about
  // 127 degrees.
  float halfWidth = std::tan(fovDegrees * 0.5f * 3.14159265f / 180.f) * kRefAspect;
  return 2.f * std::atan(halfWidth / aspect) * 180.f / 3.14159265f;
}

}  // namespace gf::input
