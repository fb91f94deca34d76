#include "services/Services.h"

#include <utility>

#include "platform/context/Context.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/sdk/LocalAdsNetwork.h"
#include "platform/sdk/LocalAnalytics.h"
#include "platform/sdk/LocalAppEvents.h"
#include "platform/sdk/LocalHaptics.h"
#include "platform/core/MainThread.h"
#include "platform/sdk/LocalAdPanel.h"
#include "services/AdManager.h"
#include "services/Haptics.h"
#include "services/SoundsManager.h"

using namespace gf;

namespace {
// The start-up settings of the run, set by every MakeGame; a side run reads its run's.
ServiceSettings& Current() { return gf::Context::Setup<ServiceSettings>(); }

// Refuses every address, for runs that must never start a browser.
class NoUrlOpener : public UrlOpener {
 public:
  bool Open(const std::string&) override {
    log::Info("open address: opening addresses is switched off in the settings");
    return false;
  }
};
// What analytics and app events are while muted: they hear everything and keep nothing.
class SilentAnalytics : public AnalyticsClient {
 public:
  void Initialize() override {}
  void ProgressionEvent(Progression, const std::string&) override {}
  void AdEvent(AdAction, AdType, const std::string&, const std::string&) override {}
  void AdEvent(AdAction, AdType, const std::string&, const std::string&, long) override {}
  bool IsRemoteConfigsReady() const override { return false; }
  std::string GetRemoteConfigsValueAsString(const std::string&, const std::string& defaultValue) const override {
    return defaultValue;
  }
};

class SilentAppEvents : public AppEventsClient {
 public:
  bool IsInitialized() const override { return true; }
  // Completes at once, so a caller that continues from this callback is not left waiting while
  // muted.
  void Init(std::function<void()> onInitComplete) override {
    if (onInitComplete) onInitComplete();
  }
  void ActivateApp() override {}
  void LogAppEvent(const std::string&, std::optional<double>, const nlohmann::json&) override {}
  void SetDataProcessingOptions(const std::vector<std::string>&, int, int) override {}
};
}  // namespace

void Services::Mute(bool muted) {
  if (muted == Muted()) return;
  muted_ = muted;
  Services* s = instance_.Get();
  if (!s) return;  // the one made next is born so
  if (muted) {
    s->mutedAnalytics_ = std::exchange(s->analytics_, std::make_unique<SilentAnalytics>());
    s->mutedAppEvents_ = std::exchange(s->appEvents_, std::make_unique<SilentAppEvents>());
  } else {
    s->analytics_ = std::move(s->mutedAnalytics_);
    s->appEvents_ = std::move(s->mutedAppEvents_);
    // Born muted, they have not started yet.
    s->analytics_->Initialize();
  }
}

bool Services::Muted() { return muted_; }

// A services object already built keeps its clients; only code that reads settings() afterwards
// sees the new values.
void Services::Configure(ServiceSettings settings) { Current() = std::move(settings); }
const ServiceSettings& Services::settings() { return Current(); }

Services::Services() {
  const ServiceSettings& s = Current();
  ads_ = std::make_unique<LocalAdsNetwork>(s.ads);
  analytics_ = std::make_unique<LocalAnalytics>(s.remoteConfig, s.remoteDelaySeconds);
  appEvents_ = std::make_unique<LocalAppEvents>();
  haptics_ = std::make_unique<LocalHaptics>();
  switch (s.opener) {
    case ServiceSettings::Opener::Desktop: opener_ = std::make_unique<DesktopUrlOpener>(s.openerProgram); break;
    case ServiceSettings::Opener::Record: opener_ = std::make_unique<RecordingUrlOpener>(); break;
    case ServiceSettings::Opener::Off: opener_ = std::make_unique<NoUrlOpener>(); break;
  }
  if (muted_) {
    // A side run (the show-me demonstration) mutes its services before it makes them.
    mutedAnalytics_ = std::exchange(analytics_, std::make_unique<SilentAnalytics>());
    mutedAppEvents_ = std::exchange(appEvents_, std::make_unique<SilentAppEvents>());
    return;
  }
  analytics_->Initialize();
}

Services& Services::Get() {
  if (Services* s = instance_.Get()) return *s;
  GameObject* go = Scene::Current()->CreateObject("Services");
  Scene::Current()->MarkPersistent(go);
  Services* s = go->AddComponent<Services>();
  // Set before the other behaviours are added, so one that calls Get() while being added finds
  // this object instead of creating another.
  instance_ = s;
  go->AddComponent<AdManager>();
  go->AddComponent<SoundsManager>();
  go->AddComponent<Haptics>();
  // The stand-in's ad needs a screen to be watched on.
  if (auto* local = dynamic_cast<LocalAdsNetwork*>(s->ads_.get())) LocalAdPanel::Create(go, *local);
  return *s;
}

void Services::ResetStatics() {
  // The instance itself is run state (reset with the rest); queued notifications are not.
  MainThread::Clear();
}
