#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace gf {

// The social network's app-events SDK.
class AppEventsClient {
 public:
  virtual ~AppEventsClient() = default;
  virtual bool IsInitialized() const = 0;
  // `onInitComplete` runs once the SDK is ready, a moment later.
  virtual void Init(std::function<void()> onInitComplete) = 0;
  virtual void ActivateApp() = 0;
  virtual void LogAppEvent(const std::string& name, std::optional<double> valueToSum = std::nullopt,
                           const nlohmann::json& parameters = nlohmann::json::object()) = 0;
  virtual void SetDataProcessingOptions(const std::vector<std::string>& options, int country, int state) = 0;
};

}  // namespace gf
