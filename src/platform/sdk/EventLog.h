#pragma once
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace gf {

// Appends events as JSON lines to a file in the data folder: the local stand-in for the
// outside services that receive events.
class EventLog {
 public:
  explicit EventLog(std::string fileName) : fileName_(std::move(fileName)) {}
  void Append(nlohmann::json event);
  std::filesystem::path Path() const;
  long count() const { return count_; }

 private:
  std::string fileName_;
  long count_ = 0;
};

// The social network's app-events service.
class AppEvents {
 public:
  static bool IsInitialized();
  // Completes at once here; the callback runs after initialisation.
  static void Init(std::function<void()> onInitComplete);
  static void ActivateApp();
  static void LogEvent(const std::string& name, const nlohmann::json& parameters = nlohmann::json::object());
  static void LogEvent(const std::string& name, double valueToSum, const nlohmann::json& parameters);
  static EventLog& Log();
  static void ResetForTests();  // back to not initialised
};

// The analytics client: progression and ad events. Remote configuration lives here too.
class Analytics {
 public:
  enum class Progression { Start, Complete, Fail };
  static void ProgressionEvent(Progression status, const std::string& name);
  static void ProgressionEvent(Progression status, const std::string& name, int score);
  static void DesignEvent(const std::string& name, const nlohmann::json& fields = nlohmann::json::object());
  static EventLog& Log();
};

}  // namespace gf
