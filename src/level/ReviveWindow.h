#pragma once
#include <functional>

#include "platform/scene/Behaviour.h"
#include "base/RunState.h"

// The revive offer made when the last life goes, once per level attempt.
class ReviveWindow : public gf::Behaviour {
 public:
  static inline RunState<gf::Ref<ReviveWindow>> Instance;
  bool Opened = false;  // on screen now
  bool Showed = false;  // already made in this attempt

  void Awake() override { Instance = this; }
  void Show(std::function<void(bool)> callback);
  void ForceHide();  // closes at once; the callback is never called
  static void Describe();

 private:
  std::function<void(bool)> callback_;
};
