#pragma once
#include <cstdint>

#include "platform/input/Input.h"

struct SDL_Window;
union SDL_Event;

namespace gf::input {

// The only place that reads SDL events. Follows the first touch (other fingers are ignored
// until it lifts) or else the left mouse button, and converts window points to drawable pixels
// so that high-DPI windows map right.
class SdlInput {
 public:
  // Drains SDL's event queue into `state`; returns how many events were read.
  int Pump(SDL_Window* window, InputState& state);
  // One event; exposed so the conversion is testable with synthetic SDL events.
  void Translate(const SDL_Event& e, SDL_Window* window, InputState& state);

 private:
  bool fingerActive_ = false;
  int64_t finger_ = 0;
  bool sizeKnown_ = false;
};

}  // namespace gf::input
