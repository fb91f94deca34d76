#pragma once
#include <array>

#include "platform/sdk/HapticsDevice.h"

namespace gf {

// On desktop a pulse is a debug log line ("haptic: heavy") and a counter per strength.
class LocalHaptics : public HapticsDevice {
 public:
  void Impact(ImpactStrength strength) override;
  void SetHapticsActive(bool on) override { active_ = on; }
  bool HapticsActive() const override { return active_; }

  int Count(ImpactStrength strength) const;
  int TotalCount() const;
  void ResetCounters() { counts_.fill(0); }

 private:
  bool active_ = true;
  std::array<int, kImpactStrengthCount> counts_{};
};

}  // namespace gf
