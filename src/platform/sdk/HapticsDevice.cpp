/*
 * Turns an impact request into a debug log line and a count per strength, all kept in one
 * process-wide state. A request is checked for range first, then against the switch, and only then
 * counted, so the queries report pulses that really went out.
 */
#include "platform/sdk/HapticsDevice.h"

#include "platform/core/Log.h"

namespace gf {
namespace {
struct State {
  bool enabled = true;
  std::array<int, kImpactStrengthCount> counts{};
};
// Built on the first call, so code running during static initialisation can use it too.
State& S() {
  static State s;
  return s;
}
int Index(ImpactStrength s) { return static_cast<int>(s); }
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

void HapticsDevice::Impact(ImpactStrength strength) {
  if (!Valid(strength)) {
    log::Error("haptic: unknown impact strength ", Index(strength));
    return;
  }
  State& s = S();
  // Tested after the range check, so an unknown strength is logged even while haptics are off.
  if (!s.enabled) return;
  ++s.counts[static_cast<size_t>(Index(strength))];
  log::Debug("haptic: ", ToString(strength));
}

void HapticsDevice::SetEnabled(bool on) { S().enabled = on; }
bool HapticsDevice::Enabled() { return S().enabled; }

int HapticsDevice::Count(ImpactStrength strength) {
  // An unknown strength counts as zero here, without a log line.
  if (!Valid(strength)) return 0;
  return S().counts[static_cast<size_t>(Index(strength))];
}

int HapticsDevice::TotalCount() {
  int n = 0;
  for (int c : S().counts) n += c;
  return n;
}

void HapticsDevice::ResetCounters() { S().counts.fill(0); }

}  // namespace gf
