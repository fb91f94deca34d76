#pragma once
#include <memory>

#include "platform/sdk/AppEventsClient.h"
#include "platform/sdk/EventLog.h"

namespace gf {

// App events as JSON lines in "app-events.jsonl" of the data folder. Initialisation completes
// in the next frame; until then events are dropped, as the real SDK would not send them.
class LocalAppEvents : public AppEventsClient {
 public:
  bool IsInitialized() const override { return ready_; }
  void Init(std::function<void()> onInitComplete) override;
  void ActivateApp() override;
  void LogAppEvent(const std::string& name, std::optional<double> valueToSum,
                   const nlohmann::json& parameters) override;
  void SetDataProcessingOptions(const std::vector<std::string>& options, int country, int state) override;
  EventLog& log() { return log_; }

 private:
  bool Ready(const char* what);
  EventLog log_{"app-events.jsonl"};
  bool ready_ = false;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace gf
