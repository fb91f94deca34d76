#pragma once
#include <glm/glm.hpp>

namespace gf::input {

// Reference UI size: layouts are made for it, and every screen holds at least this much.
constexpr float kRefWidth = 540.f;
constexpr float kRefHeight = 960.f;

// How the game's view fills a drawable, in drawable pixels with the origin top left. The view is
// the whole drawable: the reference rectangle is scaled to fit it, and the screen in UI units
// grows along the other side (a tall phone gets more height, a tablet or a landscape window
// more width), so nothing laid out for the reference falls off and no bars are left.
struct Letterbox {
  glm::ivec2 drawable{0};
  glm::ivec2 viewOrigin{0};  // top-left corner of the view
  glm::ivec2 viewSize{0};
  glm::vec2 uiSize{kRefWidth, kRefHeight};  // the view in UI units

  static Letterbox Fit(int width, int height);

  bool Empty() const { return viewSize.x <= 0 || viewSize.y <= 0; }
  // Drawable pixels per UI unit (the same both ways).
  glm::vec2 Scale() const;
  // The view's bottom-left corner for glViewport (origin bottom left).
  glm::ivec2 GlViewportOrigin() const { return {viewOrigin.x, drawable.y - viewOrigin.y - viewSize.y}; }

  glm::vec2 ToReference(glm::vec2 drawablePixel) const;
  glm::vec2 FromReference(glm::vec2 ui) const;
  bool Inside(glm::vec2 ui) const { return ui.x >= 0.f && ui.y >= 0.f && ui.x <= uiSize.x && ui.y <= uiSize.y; }
  // Inside the current screen (UiScreen).
  static bool InsideReference(glm::vec2 ui);
};

// The screen the run's UI is laid out on, in UI units: the reference size unless a window, a
// page or the screen checker says otherwise (the presenter sets it from its drawable).
class UiScreen {
 public:
  static glm::vec2 Size() { return size_; }
  static float Aspect() { return size_.x / size_.y; }
  static void Set(glm::vec2 uiSize) { size_ = uiSize; }
  // What a notch, a rounded corner or the system's bars take from each edge, in UI units:
  // left, top, right, bottom.
  static glm::vec4 SafeInsets() { return insets_; }
  static void SetSafeInsets(glm::vec4 insets) { insets_ = glm::max(insets, glm::vec4(0.f)); }
  static void Reset() {
    size_ = {kRefWidth, kRefHeight};
    insets_ = glm::vec4(0.f);
  }

 private:
  static inline glm::vec2 size_{kRefWidth, kRefHeight};
  static inline glm::vec4 insets_{0.f};
};

// The vertical field of view that frames a scene made for the reference shape at `aspect`: a
// view narrower than 9:16 opens up vertically so that it still shows the reference width.
float FramedFieldOfView(float fovDegrees, float aspect);

}  // namespace gf::input
