/*
 * Drains SDL's queue and feeds each relevant event to InputState in plain form. Pump sets the
 * letterbox once from the window before reading events; later size changes arrive as Resized
 * events. Translate reduces mouse and touch to a single pointer: while a finger is tracked, mouse
 * events are dropped. The window is queried again for each point converted, so a new size or pixel
 * density takes effect at once.
 */
#include "platform/input/SdlInput.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace gf::input {
namespace {

struct Sizes {
  glm::vec2 window{1.f};
  glm::ivec2 drawable{1};
};

Sizes Query(SDL_Window* window) {
  Sizes s;
  // The defaults of 1 leave mouse points unscaled and touch points in their 0 to 1 range.
  if (!window) return s;
  int w = 0, h = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_GL_GetDrawableSize(window, &dw, &dh);
  if (dw <= 0 || dh <= 0) {  // not a GL window: the drawable is the window
    dw = w;
    dh = h;
  }
  // At least 1, because mousePoint divides by the window size.
  s.window = glm::vec2(std::max(w, 1), std::max(h, 1));
  s.drawable = glm::ivec2(std::max(dw, 1), std::max(dh, 1));
  return s;
}

}  // namespace

int SdlInput::Pump(SDL_Window* window, InputState& state) {
  // Without a window the flag stays unset, so a later call with one can still set the letterbox.
  if (!sizeKnown_ && window) {
    Sizes s = Query(window);
    state.SetLetterbox(Letterbox::Fit(s.drawable.x, s.drawable.y));
    sizeKnown_ = true;
  }
  int n = 0;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    Translate(e, window, state);
    ++n;
  }
  return n;
}

void SdlInput::Translate(const SDL_Event& e, SDL_Window* window, InputState& state) {
  auto mousePoint = [&](int x, int y) {
    Sizes s = Query(window);
    // In a 400×800 window with an 800×1600 drawable, (100, 200) becomes (200, 400).
    return glm::vec2(x, y) * glm::vec2(s.drawable) / s.window;
  };
  auto touchPoint = [&](float x, float y) {
    Sizes s = Query(window);
    // SDL gives finger positions as fractions of the window, so the drawable size alone scales
    // them.
    return glm::vec2(x, y) * glm::vec2(s.drawable);
  };
  switch (e.type) {
    case SDL_QUIT: state.Feed({EventType::Quit}); break;
    case SDL_APP_WILLENTERBACKGROUND: state.Feed({EventType::Minimized}); break;
    case SDL_APP_DIDENTERFOREGROUND: state.Feed({EventType::Restored}); break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED: state.Feed({EventType::Minimized}); break;
        case SDL_WINDOWEVENT_RESTORED: state.Feed({EventType::Restored}); break;
        // A browser tab that is hidden or shown again.
        case SDL_WINDOWEVENT_HIDDEN: state.Feed({EventType::Minimized}); break;
        case SDL_WINDOWEVENT_SHOWN: state.Feed({EventType::Restored}); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: state.Feed({EventType::FocusLost}); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: state.Feed({EventType::FocusGained}); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          // Asks for the drawable size, since the event itself carries the size in window units,
          // which differs on high-DPI displays.
          Sizes s = Query(window);
          state.Feed({EventType::Resized, {}, s.drawable});
          break;
        }
        case SDL_WINDOWEVENT_CLOSE: state.Feed({EventType::Quit}); break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
      // A key held down would otherwise send Escape or Screenshot again and again.
      if (e.key.repeat) break;
      if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) state.Feed({EventType::Escape});
      if (e.key.keysym.sym == SDLK_F12) state.Feed({EventType::Screenshot});
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touches also arrive as synthetic mouse events; the finger path handles those.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || fingerActive_) break;
      state.Feed({e.type == SDL_MOUSEBUTTONDOWN ? EventType::PointerDown : EventType::PointerUp,
                  mousePoint(e.button.x, e.button.y)});
      break;
    case SDL_MOUSEMOTION:
      // A mouse move during a touch would pull the pointer away from the finger.
      if (e.motion.which == SDL_TOUCH_MOUSEID || fingerActive_) break;
      state.Feed({EventType::PointerMove, mousePoint(e.motion.x, e.motion.y)});
      break;
    case SDL_FINGERDOWN:
      if (fingerActive_) break;
      fingerActive_ = true;
      // Motion and release are matched against this id, so other fingers cannot move or end the
      // press.
      finger_ = e.tfinger.fingerId;
      state.Feed({EventType::PointerDown, touchPoint(e.tfinger.x, e.tfinger.y)});
      break;
    case SDL_FINGERMOTION:
      if (fingerActive_ && e.tfinger.fingerId == finger_)
        state.Feed({EventType::PointerMove, touchPoint(e.tfinger.x, e.tfinger.y)});
      break;
    case SDL_FINGERUP:
      if (!fingerActive_ || e.tfinger.fingerId != finger_) break;
      // From here the mouse counts again, and the next finger to go down is followed; one already
      // resting on the screen is not taken up.
      fingerActive_ = false;
      state.Feed({EventType::PointerUp, touchPoint(e.tfinger.x, e.tfinger.y)});
      break;
    default: break;
  }
}

}  // namespace gf::input
