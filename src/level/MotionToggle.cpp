/*
 * Flips the stored reduce-motion setting from a button and mirrors it in the check mark; the store
 * holds the state, so `Refresh` can run at any time.
 */
#include "level/MotionToggle.h"

#include "base/PrefsKeys.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Types.h"

using namespace gf;

void MotionToggle::Awake() {
  if (auto* b = gameObject()->GetComponent<Button>()) b->AddListener([this] { Toggle(); });
  Refresh();
}

void MotionToggle::Toggle() {
  prefs::Set(keys::ReduceMotion, prefs::Get(keys::ReduceMotion) != 0 ? 0 : 1);
  Refresh();
}

void MotionToggle::Refresh() {
  // When off, the mark stays faintly visible at 0.15 alpha.
  if (Check) Check->color.a = prefs::Get(keys::ReduceMotion) != 0 ? 1.f : 0.15f;
}

void MotionToggle::Describe() {
  RegisterType<MotionToggle>("MotionToggle").Field("Check", &MotionToggle::Check).Op("Toggle", &MotionToggle::Toggle);
}
