#pragma once
#include <deque>
#include <glm/glm.hpp>

#include "platform/input/Letterbox.h"

namespace gf::input {

// The primary pointer as one frame sees it, in UI units.
struct PointerState {
  bool down = false;    // went down this frame
  bool held = false;    // is down now, the frame it went down included
  bool up = false;      // went up this frame
  bool inside = false;  // position lies in the game's view (not in a bar)
  glm::vec2 position{0.f};

  // The state of the next frame from the button's level: the edge flags follow from `prev`.
  // Scripted sources (tests, the automation script, the bot) step the pointer with this.
  static PointerState Advance(const PointerState& prev, bool pressed, glm::vec2 position);
};

// What the window told the app since the last frame.
struct WindowEvents {
  bool quit = false;
  bool minimized = false;
  bool restored = false;
  bool focusLost = false;
  bool focusGained = false;
  bool escape = false;      // Esc or the system back button
  bool screenshot = false;  // F12
  bool resized = false;
  glm::ivec2 drawableSize{0};  // set with `resized`
};

enum class EventType {
  PointerDown, PointerMove, PointerUp,
  Quit, Minimized, Restored, FocusLost, FocusGained, Resized, Escape, Screenshot,
};

// One event in plain form. Pointer positions are drawable pixels, origin top left.
struct InputEvent {
  EventType type = EventType::PointerMove;
  glm::vec2 position{0.f};
  glm::ivec2 size{0};  // Resized: the new drawable size
};

// Collects events between frames and turns them into one PointerState and WindowEvents a
// frame. A press and its release arriving in the same frame are spread over two frames so
// that no tap is lost; a press that starts in a bar is ignored together with its release.
class InputState {
 public:
  InputState() : letterbox_(Letterbox::Fit(int(kRefWidth), int(kRefHeight))) {}

  void SetLetterbox(const Letterbox& lb) { letterbox_ = lb; }
  const Letterbox& letterbox() const { return letterbox_; }

  void Feed(const InputEvent& ev);
  // Closes the frame: call once before the frame reads Pointer() and Events().
  void BeginFrame();

  const PointerState& Pointer() const { return pointer_; }
  const WindowEvents& Events() const { return events_; }
  bool Minimized() const { return minimized_; }
  bool Focused() const { return focused_; }
  bool Paused() const { return minimized_ || !focused_; }

 private:
  struct Transition {
    bool press;
    glm::vec2 position;  // drawable pixels
  };
  static constexpr size_t kMaxPending = 16;

  Letterbox letterbox_;
  std::deque<Transition> pending_;
  glm::vec2 lastPosition_{0.f};
  bool ignoringPress_ = false;  // a press that began in a bar is still down
  bool physicallyDown_ = false;
  PointerState pointer_;
  WindowEvents events_, incoming_;
  bool minimized_ = false;
  bool focused_ = true;
};

}  // namespace gf::input
