/*
 * Runs rewarded ads from SDK start to payout. Awake publishes the instance, Start initializes the
 * network once, and its callback installs the handlers and requests the first ad.
 * ShowRewardedVideo keeps the caller's callback and pauses the game through the time scale; the
 * network's notifications then end the pause, request the next ad and run the callback. The
 * handlers are static and share run-wide state, reaching the manager only through `instance`.
 */
#include "services/AdManager.h"

#include <cstdint>
#include <cstdio>

#include "base/PrefsKeys.h"
#include "platform/audio/Mixer.h"
#include "platform/core/Log.h"
#include "platform/scene/Types.h"
#include "platform/time/Time.h"
#include "services/Services.h"

using namespace gf;

namespace {
using Action = AnalyticsClient::AdAction;

void AdEvent(Action action, const std::string& adUnit) {
  Services::Analytics().AdEvent(action, AnalyticsClient::AdType::RewardedVideo, AdManager::kMediationSdkName,
                                AdManager::PlacementTag(adUnit));
}
}  // namespace

std::string AdManager::PlacementTag(const std::string& adUnit) {
  if (adUnit.empty()) return "null";
  // The ad unit id is a build secret: events tell units apart by a 32-bit FNV-1a digest.
  uint32_t h = 2166136261u;
  // Unsigned bytes keep characters above 127 from sign-extending into the high bits, and the
  // product wraps at 32 bits. The tag is 13 characters long, so it fits the buffer.
  for (unsigned char c : adUnit) h = (h ^ c) * 16777619u;
  char buf[16];
  std::snprintf(buf, sizeof buf, "unit-%08x", h);
  return buf;
}

void AdManager::Awake() {
  instance = this;
  RewardedAdUnitId = Services::settings().rewardedAdUnit;
}

void AdManager::OnEnable() { RestoreAudio(); }

// The flag is set before Initialize, so a later Start in the same run can't begin a second
// initialization. The key has to be in place by then too.
void AdManager::Start() {
  AdsNetwork& ads = Services::Ads();
  if (sdkStarted_ || ads.IsInitialized()) return;
  sdkStarted_ = true;
  ads.SetSdkKey(Services::settings().sdkKey);
  // Captures no `this`: the callback looks the manager up when it runs and skips AdsInit if there
  // is none.
  ads.Initialize([] {
    Services::AppEvents().SetDataProcessingOptions({"LDU"}, 1, 1000);
    if (AdManager* m = instance.Get()) m->AdsInit();
  });
}

void AdManager::Update() {
  // A scene that starts while an ad is on screen (a reload under it) sets the time scale
  // back to 1; the game stays paused until the ad is over.
  if (showing_) Time::timeScale = 0.f;
}

void AdManager::AdsInit() {
  log::Trace("AdsInitialized");
  InitializeRewardedAds();
}

// The handlers go in before the first load, so its result can't arrive unheard.
void AdManager::InitializeRewardedAds() {
  AdsNetwork::RewardedHandlers h;
  h.loaded = &OnRewardedAdLoadedEvent;
  h.loadFailed = &OnRewardedAdFailedEvent;
  h.displayFailed = &OnRewardedAdFailedToDisplayEvent;
  h.displayed = &OnRewardedAdDisplayedEvent;
  h.clicked = &OnRewardedAdClickedEvent;
  h.hidden = &OnRewardedAdDismissedEvent;
  h.rewardReceived = [](const std::string& adUnit, const std::string&, int) { OnRewardedAdReceivedRewardEvent(adUnit); };
  Services::Ads().SetRewardedHandlers(std::move(h));
  LoadRewardedAd();
}

bool AdManager::RewardedVideoLoaded() const { return Services::Ads().IsRewardedAdReady(RewardedAdUnitId); }

void AdManager::LoadRewardedAd() { Services::Ads().LoadRewardedAd(RewardedAdUnitId); }

void AdManager::ShowRewardedVideo(const nlohmann::json& placement, RvRewardFunc reward) {
  RewardFunc = std::move(reward);
  if (!RewardedVideoLoaded()) return;
  // The pause is set before the network is asked to show, so a handler that runs inside that call
  // can end it without being overwritten.
  Time::timeScale = 0.f;
  showing_ = true;
  AdEvent(Action::Show, RewardedAdUnitId);
  Services::AppEvents().LogAppEvent("AdWatched", 1.0, placement);
  Services::Ads().ShowRewardedAd(RewardedAdUnitId);
}

// Only ever raises the volume: with sounds switched off in the prefs it changes nothing.
void AdManager::RestoreAudio() {
  if (prefs::Get(keys::Sounds) == 1) Mixer::Main().SetMasterVolume(1.f);
}

// showing_ has to fall as well, or the next Update would set the time scale back to 0.
void AdManager::EndPause() {
  showing_ = false;
  Time::timeScale = 1.f;
}

void AdManager::OnRewardedAdLoadedEvent(const std::string& adUnit) {
  log::Trace("Rewarded ad loaded");
  AdEvent(Action::Loaded, adUnit);
}

void AdManager::OnRewardedAdFailedEvent(const std::string&, int code) {
  log::Trace("Rewarded ad failed to load with error code: ", code);
  // Retries by name, the one registered in Describe. Each failure schedules another attempt, with
  // no limit on how many.
  if (AdManager* m = instance.Get()) m->Invoke("LoadRewardedAd", 1.f);
  // Also when an ad is on screen: the time scale is 1 after any load failure. The pause
  // itself ends with the ad.
  Time::timeScale = 1.f;
}

void AdManager::OnRewardedAdFailedToDisplayEvent(const std::string& adUnit, int code) {
  log::Trace("Rewarded ad failed to display with error code: ", code);
  if (AdManager* m = instance.Get()) m->LoadRewardedAd();
  RestoreAudio();
  EndPause();
  Services::Analytics().AdEvent(Action::FailedShow, AnalyticsClient::AdType::RewardedVideo, kMediationSdkName,
                                PlacementTag(adUnit), code);
}

void AdManager::OnRewardedAdDisplayedEvent(const std::string& adUnit) {
  log::Trace("Rewarded ad displayed");
  AdEvent(Action::Show, adUnit);
}

void AdManager::OnRewardedAdClickedEvent(const std::string& adUnit) {
  log::Trace("Rewarded ad clicked");
  AdEvent(Action::Clicked, adUnit);
}

// Leaves RewardFunc alone, so a reward reported after the ad is hidden still pays.
void AdManager::OnRewardedAdDismissedEvent(const std::string&) {
  log::Trace("Rewarded ad dismissed");
  if (AdManager* m = instance.Get()) m->LoadRewardedAd();
  RestoreAudio();
  EndPause();
}

// The pause ends before the callback runs, so a callback that shows another ad keeps the new
// pause. A second report with no callback pending is counted and logged but pays nothing.
void AdManager::OnRewardedAdReceivedRewardEvent(const std::string& adUnit) {
  RestoreAudio();
  EndPause();
  log::Trace("Rewarded ad received reward");
  ++rewards_;
  AdEvent(Action::RewardReceived, adUnit);
  // Cleared before it runs, so a callback that asks for another ad keeps its new one.
  RvRewardFunc pay = std::move(RewardFunc.value());
  // A moved-from std::function isn't guaranteed to be empty, so it is emptied explicitly.
  RewardFunc = nullptr;
  if (pay) pay();
}

void AdManager::Describe() {
  RegisterType<AdManager>("AdManager").Op("LoadRewardedAd", &AdManager::LoadRewardedAd);
}
