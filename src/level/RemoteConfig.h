#pragma once
#include <string>

#include "base/RunState.h"
#include "platform/scene/Behaviour.h"

namespace gf {
class AnalyticsClient;
}

// The tuning values that remote configuration may set, copied into the store once per run:
// the level scene looks each frame whether the configuration is ready.
class RemoteConfig : public gf::Behaviour {
 public:
  static inline RunState<bool> GaDataFtched{false};
  void Update() override { FetchGaData(); }
  // Copies remote configuration into the store once per run, the first frame it is ready.
  static void FetchGaData();
  static void Describe();

  // Writes "BoosterType" "NoAds", then each key's remote text read as its number, or the
  // key's default text where the remote text is not a number of that kind.
  static void CopyIntoStore(const gf::AnalyticsClient& analytics);
  // Whole numbers: optional sign and digits, spaces around allowed, within 32 bits.
  static bool ReadWhole(const std::string& text, int& out);
  // Decimal numbers written with a point.
  static bool ReadDecimal(const std::string& text, float& out);
};
