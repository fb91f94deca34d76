#include "platform/sdk/EventLog.h"

#include <fstream>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/time/Time.h"

namespace gf {

std::filesystem::path EventLog::Path() const { return Paths::DataDir() / fileName_; }

void EventLog::Append(nlohmann::json event) {
  event["t"] = Time::unscaledTime;
  std::ofstream f(Path(), std::ios::app);
  if (!f) {
    log::Warn("cannot append to ", Path().string());
    return;
  }
  f << event.dump() << '\n';
  ++count_;
}

namespace {
bool g_appEventsReady = false;
}

bool AppEvents::IsInitialized() { return g_appEventsReady; }

void AppEvents::Init(std::function<void()> onInitComplete) {
  g_appEventsReady = true;
  Log().Append({{"kind", "init"}});
  if (onInitComplete) onInitComplete();
}

void AppEvents::ActivateApp() {
  if (!g_appEventsReady) return;
  Log().Append({{"kind", "activate"}});
}

void AppEvents::LogEvent(const std::string& name, const nlohmann::json& parameters) {
  if (!g_appEventsReady) return;
  Log().Append({{"kind", "event"}, {"name", name}, {"params", parameters}});
}

void AppEvents::LogEvent(const std::string& name, double valueToSum, const nlohmann::json& parameters) {
  if (!g_appEventsReady) return;
  Log().Append({{"kind", "event"}, {"name", name}, {"value", valueToSum}, {"params", parameters}});
}

EventLog& AppEvents::Log() {
  static EventLog l("app-events.jsonl");
  return l;
}

void AppEvents::ResetForTests() { g_appEventsReady = false; }

static const char* Status(Analytics::Progression p) {
  switch (p) {
    case Analytics::Progression::Start: return "start";
    case Analytics::Progression::Complete: return "complete";
    case Analytics::Progression::Fail: return "fail";
  }
  return "?";
}

void Analytics::ProgressionEvent(Progression status, const std::string& name) {
  Log().Append({{"kind", "progression"}, {"status", Status(status)}, {"name", name}});
}

void Analytics::ProgressionEvent(Progression status, const std::string& name, int score) {
  Log().Append({{"kind", "progression"}, {"status", Status(status)}, {"name", name}, {"score", score}});
}

void Analytics::DesignEvent(const std::string& name, const nlohmann::json& fields) {
  Log().Append({{"kind", "design"}, {"name", name}, {"fields", fields}});
}

EventLog& Analytics::Log() {
  static EventLog l("analytics.jsonl");
  return l;
}

}  // namespace gf
