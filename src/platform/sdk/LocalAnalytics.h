#pragma once
#include <filesystem>
#include <map>
#include <memory>

#include "platform/sdk/AnalyticsClient.h"
#include "platform/sdk/EventLog.h"

namespace gf {

// Events as JSON lines in "analytics.jsonl" of the data folder. The remote configuration is a
// JSON object of keys to texts (or numbers) in a file, read `delaySeconds` (unscaled) after
// Initialize, as a remote fetch would arrive, and ready from then on. A missing file never
// becomes ready (no remote configuration arrives), nor does a broken one (not JSON, not an
// object), which also gives a log line naming the file and the fault; a key whose value is
// neither text nor a number is left out with a log line.
class LocalAnalytics : public AnalyticsClient {
 public:
  // A remote configuration is a few dozen keys; a larger file is refused as unreadable.
  static constexpr unsigned long kMaxRemoteConfigBytes = 1u << 20;
  // `remoteConfig` relative to the data folder unless absolute; empty: never ready.
  explicit LocalAnalytics(std::filesystem::path remoteConfig, double delaySeconds = 0);
  void Initialize() override;
  void ProgressionEvent(Progression status, const std::string& name) override;
  void AdEvent(AdAction action, AdType type, const std::string& sdkName, const std::string& placement) override;
  void AdEvent(AdAction action, AdType type, const std::string& sdkName, const std::string& placement,
               long duration) override;
  bool IsRemoteConfigsReady() const override { return ready_; }
  std::string GetRemoteConfigsValueAsString(const std::string& key, const std::string& defaultValue) const override;

  EventLog& log() { return log_; }
  // Reads the file now (what Initialize schedules).
  void ReadRemoteConfig();

 private:
  EventLog log_{"analytics.jsonl"};
  std::filesystem::path remoteConfig_;
  double delaySeconds_ = 0;
  std::map<std::string, std::string> remote_;
  bool ready_ = false;
  bool initialized_ = false;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace gf
