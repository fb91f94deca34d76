/*
 * Counts and logs haptic pulses on a machine that cannot vibrate, with state held per object.
 * Impact checks the range, then the active switch, then adds to the counter that Count and
 * TotalCount read.
 */
#include "platform/sdk/LocalHaptics.h"

#include "platform/core/Log.h"

namespace gf {
namespace {
int Index(ImpactStrength s) { return static_cast<int>(s); }
// Guards the array index: an enum cast from an outside integer can hold 5 or -1, while the slots
// run from 0 to 4.
bool Valid(ImpactStrength s) { return Index(s) >= 0 && Index(s) < kImpactStrengthCount; }
}  // namespace

std::string_view ToString(ImpactStrength strength) {
  switch (strength) {
    case ImpactStrength::Light: return "light";
    case ImpactStrength::Medium: return "medium";
    case ImpactStrength::Heavy: return "heavy";
    case ImpactStrength::Rigid: return "rigid";
    case ImpactStrength::Soft: return "soft";
  }
  return "unknown";
}

void LocalHaptics::Impact(ImpactStrength strength) {
  if (!Valid(strength)) {
    log::Error("haptic: unknown impact strength ", Index(strength));
    return;
  }
  // Pulses asked for while inactive are not counted.
  if (!active_) return;
  ++counts_[static_cast<size_t>(Index(strength))];
  log::Debug("haptic: ", ToString(strength));
}

int LocalHaptics::Count(ImpactStrength strength) const {
  return Valid(strength) ? counts_[static_cast<size_t>(Index(strength))] : 0;
}

int LocalHaptics::TotalCount() const {
  int n = 0;
  for (int c : counts_) n += c;
  return n;
}

}  // namespace gf
