#pragma once
#include <array>
#include <string_view>

namespace gf {

enum class ImpactStrength { Light, Medium, Heavy, Rigid, Soft };
inline constexpr int kImpactStrengthCount = 5;

// "light", "medium", ...; "unknown" for a value outside the enum.
std::string_view ToString(ImpactStrength strength);

// The phone's haptic engine. On desktop a pulse is a debug log line ("haptic: heavy") and a
// counter per strength. The switch follows the vibration setting: while it is off no pulse
// is produced and none is counted, whoever asks.
class HapticsDevice {
 public:
  static void Impact(ImpactStrength strength);
  static void SetEnabled(bool on);
  static bool Enabled();
  static int Count(ImpactStrength strength);
  static int TotalCount();
  static void ResetCounters();
};

}  // namespace gf
