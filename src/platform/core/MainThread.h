#pragma once
#include <functional>

namespace gf {

// Where the outside services deliver their notifications: on the main thread, at the start
// of a later frame, never inside the call that caused them. Delays are in unscaled seconds,
// so a paused game (time scale 0) still hears from its services.
class MainThread {
 public:
  static void Post(std::function<void()> fn, double delaySeconds = 0);
  // Runs what has come due and was posted before this frame; the frame loop calls it once a
  // frame. Anything posted while it runs waits for a later frame.
  static void Pump();
  static size_t Pending();
  static void Clear();  // a fresh start of the app
  // While held, Pump delivers nothing: what is posted waits until the hold ends.
  static void Hold(bool held);
};

}  // namespace gf
