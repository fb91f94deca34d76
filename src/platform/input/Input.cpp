/*
 * Turns window events into one pointer state and one set of window flags per frame. Feed gathers
 * events between frames and queues button changes in drawable pixels. BeginFrame then publishes
 * the flags, applies at most one queued change and converts the position to UI units.
 */
#include "platform/input/Input.h"

namespace gf::input {

PointerState PointerState::Advance(const PointerState& prev, bool pressed, glm::vec2 position) {
  PointerState s;
  s.down = pressed && !prev.held;
  s.up = !pressed && prev.held;
  s.held = pressed;
  s.position = position;
  // The bounds come from UiScreen, as a static step has no letterbox_.
  s.inside = Letterbox::InsideReference(position);
  return s;
}

void InputState::Feed(const InputEvent& ev) {
  switch (ev.type) {
    case EventType::PointerMove:
      lastPosition_ = ev.position;
      break;
    case EventType::PointerDown: {
      lastPosition_ = ev.position;
      if (physicallyDown_ || ignoringPress_) break;  // a second button or a repeated event
      if (!letterbox_.Inside(letterbox_.ToReference(ev.position))) {
        ignoringPress_ = true;
        break;
      }
      physicallyDown_ = true;
      // With the queue full the press is dropped but physicallyDown_ is still set, so its release
      // overwrites the last entry; BeginFrame ignores a release when nothing is held.
      if (pending_.size() < kMaxPending) pending_.push_back({true, ev.position});
      break;
    }
    case EventType::PointerUp:
      lastPosition_ = ev.position;
      if (ignoringPress_) {
        ignoringPress_ = false;
        break;
      }
      if (!physicallyDown_) break;
      physicallyDown_ = false;
      if (pending_.size() < kMaxPending) {
        pending_.push_back({false, ev.position});
      } else {
        pending_.back() = {false, ev.position};  // never leave the pointer stuck down
      }
      break;
    case EventType::Quit: incoming_.quit = true; break;
    case EventType::Minimized:
      incoming_.minimized = true;
      minimized_ = true;
      break;
    case EventType::Restored:
      incoming_.restored = true;
      minimized_ = false;
      break;
    case EventType::FocusLost:
      // The release fed below takes the normal path, so it also ends a press ignored in a bar.
      incoming_.focusLost = true;
      focused_ = false;
      // The release may never reach us once focus is gone.
      Feed({EventType::PointerUp, lastPosition_, {}});
      break;
    case EventType::FocusGained:
      incoming_.focusGained = true;
      focused_ = true;
      break;
    case EventType::Resized:
      incoming_.resized = true;
      incoming_.drawableSize = ev.size;
      letterbox_ = Letterbox::Fit(ev.size.x, ev.size.y);
      break;
    case EventType::Escape: incoming_.escape = true; break;
    case EventType::Screenshot: incoming_.screenshot = true; break;
  }
}

void InputState::BeginFrame() {
  // Each flag lasts one frame, while minimized_ and focused_ hold until the opposite event.
  events_ = incoming_;
  incoming_ = WindowEvents{};

  PointerState s;
  s.held = pointer_.held;
  // With a press at A and its release both queued, the first call reports down at A, the second
  // reports up at the latest pointer position.
  glm::vec2 at = lastPosition_;
  if (!pending_.empty()) {
    Transition t = pending_.front();
    pending_.pop_front();
    if (t.press && !s.held) {
      s.down = s.held = true;
    } else if (!t.press && s.held) {
      s.up = true;
      s.held = false;
    }
    // Later transitions wait for later frames; until then the pointer stays where this one was.
    if (!pending_.empty()) at = t.position;
  }
  s.position = letterbox_.ToReference(at);
  s.inside = letterbox_.Inside(s.position);
  pointer_ = s;
}

}  // namespace gf::input
