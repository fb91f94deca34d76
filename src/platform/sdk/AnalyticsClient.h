#pragma once
#include <string>

namespace gf {

// The analytics client: progression and ad events, and the remote configuration.
class AnalyticsClient {
 public:
  enum class Progression { Start, Complete };
  enum class AdAction { Show, Loaded, Clicked, RewardReceived, FailedShow };
  enum class AdType { RewardedVideo };

  virtual ~AnalyticsClient() = default;
  virtual void Initialize() = 0;
  virtual void ProgressionEvent(Progression status, const std::string& name) = 0;
  virtual void AdEvent(AdAction action, AdType type, const std::string& sdkName, const std::string& placement) = 0;
  virtual void AdEvent(AdAction action, AdType type, const std::string& sdkName, const std::string& placement,
                       long duration) = 0;
  virtual bool IsRemoteConfigsReady() const = 0;
  // The remote text for `key`, or `defaultValue` when the key is absent.
  virtual std::string GetRemoteConfigsValueAsString(const std::string& key, const std::string& defaultValue) const = 0;
};

const char* ToString(AnalyticsClient::Progression p);
const char* ToString(AnalyticsClient::AdAction a);
const char* ToString(AnalyticsClient::AdType t);

}  // namespace gf
