#pragma once

namespace gf {

// Game time as the game reads it. The application advances it once per frame; one value per
// frame is read by every behaviour and routine.
struct Time {
  static inline double time = 0;           // game time since start, seconds (scaled)
  static inline double unscaledTime = 0;   // real (or fixed headless) time since start
  static inline float deltaTime = 0;       // scaled frame time (0 while timeScale is 0)
  static inline float unscaledDeltaTime = 0;
  static inline float timeScale = 1;       // 0 stops game time and fixed steps
  static inline float fixedDeltaTime = 0.02f;
  static inline double fixedTime = 0;      // game time of the last fixed step
  static inline bool inFixedStep = false;  // true while fixed-step callbacks run
  static inline long frameCount = 0;
  static inline int targetFrameRate = 60;
  static constexpr float kMaxFrameTime = 1.0f / 3.0f;

  static void Reset() {
    time = unscaledTime = fixedTime = 0;
    deltaTime = unscaledDeltaTime = 0;
    timeScale = 1;
    fixedDeltaTime = 0.02f;
    inFixedStep = false;
    frameCount = 0;
    targetFrameRate = 60;
  }
};

}  // namespace gf
