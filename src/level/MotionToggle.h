#pragma once
#include "platform/scene/Behaviour.h"
#include "platform/ui/Ui.h"

// The settings' "Reduce motion" control, on the button it belongs to: camera kicks, the
// obstacle shake and the confetti go; everything else stays the same.
class MotionToggle : public gf::Behaviour {
 public:
  gf::Ref<gf::Image> Check;  // shown while motion is reduced

  void Awake() override;
  void Toggle();
  void Refresh();
  static void Describe();
};
