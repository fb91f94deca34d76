#pragma once
#include <glm/glm.hpp>

namespace gf::input {

// Reference UI size; the game's view keeps this 9:16 shape inside any drawable.
constexpr float kRefWidth = 540.f;
constexpr float kRefHeight = 960.f;

// Where the game's view sits inside a drawable, in drawable pixels with the origin top left.
// Everything outside the view is a bar.
struct Letterbox {
  glm::ivec2 drawable{0};
  glm::ivec2 viewOrigin{0};  // top-left corner of the view
  glm::ivec2 viewSize{0};

  // The largest centred rectangle of the reference shape that fits in width×height.
  static Letterbox Fit(int width, int height);

  bool Empty() const { return viewSize.x <= 0 || viewSize.y <= 0; }
  // Drawable pixels per UI unit (the same both ways up to rounding of the view size).
  glm::vec2 Scale() const;
  // The view's bottom-left corner for glViewport (origin bottom left).
  glm::ivec2 GlViewportOrigin() const { return {viewOrigin.x, drawable.y - viewOrigin.y - viewSize.y}; }

  // A drawable pixel position to UI units; points in the bars fall outside [0,540]×[0,960].
  glm::vec2 ToReference(glm::vec2 drawablePixel) const;
  glm::vec2 FromReference(glm::vec2 ui) const;
  static bool InsideReference(glm::vec2 ui) {
    return ui.x >= 0.f && ui.y >= 0.f && ui.x <= kRefWidth && ui.y <= kRefHeight;
  }
};

}  // namespace gf::input
