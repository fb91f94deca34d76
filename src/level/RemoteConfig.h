#pragma once
#include <string>

namespace gf {
class AnalyticsClient;
}

// The tuning values that remote configuration may set, copied into the store once per run.
class RemoteConfig {
 public:
  // Writes "BoosterType" "NoAds", then each key's remote text read as its number, or the
  // key's default text where the remote text is not a number of that kind.
  static void CopyIntoStore(const gf::AnalyticsClient& analytics);
  // Whole numbers: optional sign and digits, spaces around allowed, within 32 bits.
  static bool ReadWhole(const std::string& text, int& out);
  // Decimal numbers written with a point.
  static bool ReadDecimal(const std::string& text, float& out);
};
