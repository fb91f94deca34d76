#pragma once
#include <string_view>

namespace gf {

enum class ImpactStrength { Light, Medium, Heavy, Rigid, Soft };
inline constexpr int kImpactStrengthCount = 5;

// "light", "medium", ...; "unknown" for a value outside the enum.
std::string_view ToString(ImpactStrength strength);

// The phone's haptics package: impact pulses behind a global switch. While the switch is off
// no pulse is produced, whoever asks.
class HapticsDevice {
 public:
  virtual ~HapticsDevice() = default;
  virtual void Impact(ImpactStrength strength) = 0;
  virtual void SetHapticsActive(bool on) = 0;
  virtual bool HapticsActive() const = 0;
};

}  // namespace gf
