#pragma once
#include <string>

#include "platform/core/SettingsFile.h"
#include "platform/sdk/LocalAdsNetwork.h"

namespace gf {

// How the outside services are set up for a run: read from the settings files and the command
// line (docs/settings.md). The SDK key and the ad unit id are secrets: no message, log line or
// event ever shows them.
struct ServiceSettings {
  enum class Opener { Desktop, Record, Off };

  LocalAdsSettings ads;
  std::string sdkKey;          // 86 letters, digits or underscores
  std::string rewardedAdUnit;  // 16 lowercase hexadecimal digits
  std::string remoteConfig = "remote-config.json";  // in the data folder; empty: never ready
  double remoteDelaySeconds = 2.0;  // how long the remote configuration takes to arrive
  Opener opener = Opener::Desktop;
  std::string openerProgram = "xdg-open";
  std::string storeUrl;

  // Environment variable that, when set, replaces ads.sdk_key (a key kept out of files).
  static constexpr const char* kSdkKeyEnv = "GLASSFALL_ADS_SDK_KEY";

  // Checks every key; throws SettingsError naming the file and line (or option) and the key
  // for an unknown key, a bad value, or a missing or malformed key or ad unit id.
  static ServiceSettings From(const SettingsFile& file);
};

}  // namespace gf
