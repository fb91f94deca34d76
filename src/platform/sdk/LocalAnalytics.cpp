#include "platform/sdk/LocalAnalytics.h"

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/MainThread.h"

namespace gf {

const char* ToString(AnalyticsClient::Progression p) {
  switch (p) {
    case AnalyticsClient::Progression::Start: return "start";
    case AnalyticsClient::Progression::Complete: return "complete";
  }
  return "?";
}

const char* ToString(AnalyticsClient::AdAction a) {
  switch (a) {
    case AnalyticsClient::AdAction::Show: return "Show";
    case AnalyticsClient::AdAction::Loaded: return "Loaded";
    case AnalyticsClient::AdAction::Clicked: return "Clicked";
    case AnalyticsClient::AdAction::RewardReceived: return "RewardReceived";
    case AnalyticsClient::AdAction::FailedShow: return "FailedShow";
  }
  return "?";
}

// The value is ignored: every ad type is written with the same text.
const char* ToString(AnalyticsClient::AdType) { return "RewardedVideo"; }

LocalAnalytics::LocalAnalytics(std::filesystem::path remoteConfig, double delaySeconds)
    : remoteConfig_(std::move(remoteConfig)), delaySeconds_(delaySeconds) {}

void LocalAnalytics::Initialize() {
  if (initialized_) return;
  // Set before the path check, so later calls do nothing even when no file was given.
  initialized_ = true;
  if (remoteConfig_.empty()) return;  // a remote configuration that never arrives
  MainThread::Post(
      [alive = std::weak_ptr<char>(alive_), this] {
        // Skips the read if this object was destroyed during the delay.
        if (alive.lock()) ReadRemoteConfig();
      },
      delaySeconds_);
}

void LocalAnalytics::ReadRemoteConfig() {
  std::filesystem::path path = remoteConfig_.is_absolute() ? remoteConfig_ : Paths::DataDir() / remoteConfig_;
  const std::string name = path.string();
  remote_.clear();
  std::string text;
  if (!std::filesystem::exists(path)) {
    // Like a remote configuration that never arrives: the store keeps what it has.
    log::Info("remote config ", name, ": no such file; it never becomes ready");
    return;
  }
  // A file that cannot be read as an object of keys is like one that never arrives: the store
  // keeps what earlier runs copied into it.
  // Only a regular file of a bounded size: a FIFO or a device would stall or fill the game.
  std::string why;
  if (!ReadFile(path, text, kMaxRemoteConfigBytes, &why)) {
    log::Error("remote config ", name, ": cannot read the file (", why, "); it never becomes ready");
    return;
  }
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {  // a syntax error, or a number no double holds (1e400)
    log::Error("remote config ", name, ": not JSON (", e.what(), "); it never becomes ready");
    return;
  }
  if (!j.is_object()) {
    log::Error("remote config ", name, ": expected an object of keys, got ", j.type_name(),
               "; it never becomes ready");
    return;
  }
  ready_ = true;
  for (auto& [key, v] : j.items()) {
    if (v.is_string()) remote_[key] = v.get<std::string>();
    else if (v.is_number()) remote_[key] = v.dump();
    else log::Error("remote config ", name, ": key \"", key, "\" must be text or a number, got ", v.type_name(),
                    "; its default applies");
  }
}

std::string LocalAnalytics::GetRemoteConfigsValueAsString(const std::string& key,
                                                          const std::string& defaultValue) const {
  auto it = remote_.find(key);
  // A key present with an empty text returns that empty text, not the default.
  return ready_ && it != remote_.end() ? it->second : defaultValue;
}

void LocalAnalytics::ProgressionEvent(Progression status, const std::string& name) {
  log_.Append({{"kind", "progression"}, {"status", ToString(status)}, {"name", name}});
}

void LocalAnalytics::AdEvent(AdAction action, AdType type, const std::string& sdkName, const std::string& placement) {
  log_.Append({{"kind", "ad"},
               {"action", ToString(action)},
               {"adType", ToString(type)},
               {"sdkName", sdkName},
               {"placement", placement}});
}

void LocalAnalytics::AdEvent(AdAction action, AdType type, const std::string& sdkName, const std::string& placement,
                             long duration) {
  // Only this overload writes a duration field, so a reader can tell an unmeasured ad from one of
  // length 0.
  log_.Append({{"kind", "ad"},
               {"action", ToString(action)},
               {"adType", ToString(type)},
               {"sdkName", sdkName},
               {"placement", placement},
               {"duration", duration}});
}

}  // namespace gf
