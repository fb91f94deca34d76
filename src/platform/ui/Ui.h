#pragma once
#include <algorithm>
#include <array>
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/context/Context.h"
#include "platform/input/Input.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Types.h"
#include "platform/ui/Lang.h"

namespace gf {

// UI units: a reference resolution of 540×960, origin top left, y growing downwards. A canvas
// covers the whole screen (input::UiScreen), which is at least that large in both directions.
constexpr float kRefWidth = input::kRefWidth;
constexpr float kRefHeight = input::kRefHeight;
using input::UiScreen;

struct UiRect {
  glm::vec2 min{0.f};
  glm::vec2 max{0.f};
  glm::vec2 size() const { return max - min; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

class Camera;

// Root of a UI tree. Screen-space canvases cover the reference rectangle; a camera-space canvas
// lies on a plane in front of its camera (the booster overlay) but lays out the same way.
class Canvas : public Behaviour {
 public:
  enum class Mode { ScreenSpace = 0, CameraSpace = 1 };
  int sortOrder = 0;
  Mode mode = Mode::ScreenSpace;
  float planeDistance = 10.f;
  Ref<GameObject> worldCamera;  // for camera space
  static void Describe();
};

class RectTransform : public Behaviour {
 public:
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 anchoredPosition{0.f};  // pivot offset from the anchor point, UI units
  glm::vec2 sizeDelta{100.f, 100.f};
  // Laid out in the parent less the screen's safe insets (UiScreen::SafeInsets): for a bar or
  // panel on a canvas that must keep clear of a notch or the system's bars.
  bool safeArea = false;

  // Layout rectangle inside the parent's unscaled rectangle (before own scale).
  UiRect LocalRect() const;
  // Rectangle on the reference screen after every scale up the tree.
  UiRect ScreenRect() const;
  float ScreenRotationDegrees() const;  // sum of Z rotations up the tree
  glm::vec2 PivotPoint() const;          // in the layout space, for scaling about it
  RectTransform* ParentRect() const;
  Canvas* GetCanvas() const;

  void SetAnchors(glm::vec2 min, glm::vec2 max) {
    anchorMin = min;
    anchorMax = max;
  }
  void Stretch() {  // fill the parent
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
  }
  static void Describe();

 private:
  struct Affine {
    glm::vec2 offset{0.f};
    glm::vec2 scale{1.f};
    glm::vec2 Apply(glm::vec2 p) const { return offset + p * scale; }
  };
  Affine SpaceToScreen() const;  // maps the space this rect is laid out in
  Affine OwnScale() const;
};

class CanvasGroup : public Behaviour {
 public:
  float alpha = 1.f;
  bool interactable = true;
  bool blocksRaycasts = true;
  static void Describe();
};

// Something drawn on a canvas.
class Graphic : public Behaviour {
 public:
  glm::vec4 color{1.f};
  bool raycastTarget = true;
  float EffectiveAlpha() const;  // colour alpha times every group alpha above
  bool BlocksRaycasts() const;
};

class Image : public Graphic {
 public:
  enum class Fill { None = 0, Horizontal = 1, Vertical = 2, Radial = 3 };
  std::string picture;  // picture id ("" draws a plain panel)
  Fill fillMethod = Fill::None;
  float fillAmount = 1.f;
  float cornerRadius = 0.f;  // UI units, for panels
  glm::vec4 outlineColor{0.f};
  float outlineWidth = 0.f;
  float shadow = 0.f;        // soft drop shadow size, UI units
  static void Describe();
};

class Text : public Graphic {
 public:
  enum class Align { Left = 0, Center = 1, Right = 2 };
  Text() { raycastTarget = false; }
  std::string text;  // English; drawn in the active language (Shown)
  float fontSize = 36.f;
  Align alignment = Align::Center;
  bool bold = true;
  bool wrap = false;  // break lines at spaces to fit the rect's width
  // A text too big for its rect is drawn smaller, down to this size (0: 60% of fontSize), and
  // cut short with an ellipsis below it.
  float minFontSize = 0.f;
  float FloorSize() const { return minFontSize > 0.f ? std::min(minFontSize, fontSize) : fontSize * 0.6f; }
  glm::vec4 outlineColor{0.f, 0.f, 0.f, 0.f};
  float outlineWidth = 0.f;
  static void Describe();

  // A text built in code: `text` becomes its English form, and it is drawn from the pattern
  // in the active language. Assigning `text` afterwards wins over the pattern.
  void Set(lang::Message m);
  // What the player reads: `text` (or the pattern set) in the active language.
  const std::string& Shown() const;

 private:
  lang::Message message_;
  std::string messageEnglish_;
  bool hasMessage_ = false;
  mutable std::string shownFor_, shown_;
  mutable unsigned shownGeneration_ = 0;
};

// A control bound to operations: by name on a target behaviour (from data) or to functions.
class Button : public Behaviour {
 public:
  using Binding = OperationBinding;
  bool interactable = true;
  std::vector<Binding> onClick;
  std::vector<std::function<void()>> listeners;

  void AddListener(std::function<void()> fn) { listeners.push_back(std::move(fn)); }
  // Throws LoadError when the target lacks the operation or the argument does not fit it.
  void Bind(GameObject* target, const std::string& component, const std::string& operation, Json arg = nullptr);
  bool IsInteractable() const;  // also checks the groups above
  void Click();                  // runs every binding, as a tap on it would
  // Heard by every click of every button, before its bindings (the game's click sound). One
  // per game context: a game checking a layout on another thread sets and clears its own.
  static std::function<void()>& onAnyClick();
  static void Describe();
};

// Keeps the button on its object from taking a tap meant for what was under the finger before
// it showed: it takes taps only once `seconds` have passed with no press begun anywhere and no
// finger down, counted afresh each time it is shown. A player still tapping to fire through the
// moment it appears never lands on it.
class TapGuard : public Behaviour {
 public:
  float seconds = 0.6f;  // unscaled, so a stopped game never locks it
  bool Ready() const { return ready_; }
  void OnEnable() override;
  void Update() override;

 private:
  float quiet_ = 0.f;
  bool ready_ = false;
};

// The primary pointer as the game reads it, in UI units. The application fills it each frame
// (from the window, the automation script or the bot) before anything else runs.
class Pointer {
 public:
  static bool Down() { return S().state.down; }  // went down this frame
  static bool Held() { return S().state.held; }  // is down now (including the frame it went down)
  static bool Up() { return S().state.up; }      // went up this frame
  static glm::vec2 Position() { return S().state.position; }
  static bool OverUi() { return S().overUi; }  // a raycast target of the UI is under it
  static const input::PointerState& State() { return S().state; }

  // Feeding, once per frame: the frame's pointer as input made it, or the button's level,
  // stepped from the last frame's state by input::PointerState::Advance.
  static void BeginFrame(const input::PointerState& state) { S().state = state; }
  static void BeginFrame(bool pressed, glm::vec2 pos) { S().state = input::PointerState::Advance(S().state, pressed, pos); }
  static void Reset();

 private:
  friend class UiInput;
  // The current context's.
  struct Values {
    input::PointerState state;
    bool overUi = false;
  };
  static Values& S() { return Context::Of<Values>(); }
};

// Raycasts and button clicks of the UI.
class UiInput {
 public:
  // Topmost raycast target under the point, or nullptr.
  static Graphic* Raycast(Scene& scene, glm::vec2 point);
  static bool IsOverUi(Scene& scene, glm::vec2 point) { return Raycast(scene, point) != nullptr; }
  // All graphics of every canvas in draw order (back to front).
  static std::vector<Graphic*> DrawOrder(Scene& scene);
  // Step 1 of the frame: updates Pointer::OverUi and clicks a button released over the same
  // button it was pressed on.
  static void Process(Scene& scene);
  // The active, interactable button on the object of that name; nullptr if none.
  static Button* FindButton(Scene& scene, const std::string& objectName);
  static void Reset();
};

template <>
struct EnumNames<Canvas::Mode> {
  static constexpr std::array<const char*, 2> names{"screen", "camera"};
};
template <>
struct EnumNames<Image::Fill> {
  static constexpr std::array<const char*, 4> names{"none", "horizontal", "vertical", "radial"};
};
template <>
struct EnumNames<Text::Align> {
  static constexpr std::array<const char*, 3> names{"left", "center", "right"};
};

void RegisterUiTypes();

// Convenience for builders: a UI node with a rect under parent.
RectTransform* AddRect(GameObject* go, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size, glm::vec2 pivot = {0.5f, 0.5f});

}  // namespace gf
