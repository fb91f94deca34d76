/*
 * Records app events through the event log, gated by ready_, which the step posted by Init sets.
 */
#include "platform/sdk/LocalAppEvents.h"

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"

namespace gf {

void LocalAppEvents::Init(std::function<void()> onInitComplete) {
  MainThread::Post([alive = std::weak_ptr<char>(alive_), this, done = std::move(onInitComplete)] {
    if (!alive.lock()) return;
    // A repeated Init writes no second "init" line but still runs its callback. ready_ is set
    // before that callback, so events it logs are kept.
    if (!ready_) log_.Append({{"kind", "init"}});
    ready_ = true;
    if (done) done();
  });
}

bool LocalAppEvents::Ready(const char* what) {
  if (!ready_) log::Debug("app events: ", what, " before initialisation is dropped");
  return ready_;
}

void LocalAppEvents::ActivateApp() {
  if (Ready("activate")) log_.Append({{"kind", "activate"}});
}

void LocalAppEvents::LogAppEvent(const std::string& name, std::optional<double> valueToSum,
                                 const nlohmann::json& parameters) {
  if (!Ready(name.c_str())) return;
  nlohmann::json e = {{"kind", "event"}, {"name", name}, {"params", parameters}};
  // The key is absent when no value was given, which keeps that apart from a value of 0.
  if (valueToSum) e["valueToSum"] = *valueToSum;
  log_.Append(std::move(e));
}

// Not gated by Ready, so options set before Init are recorded too.
void LocalAppEvents::SetDataProcessingOptions(const std::vector<std::string>& options, int country, int state) {
  log_.Append({{"kind", "dataProcessingOptions"}, {"options", options}, {"country", country}, {"state", state}});
}

}  // namespace gf
