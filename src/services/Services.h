#pragma once
#include <memory>

#include "base/RunState.h"
#include "platform/scene/Behaviour.h"
#include "platform/sdk/AdsNetwork.h"
#include "platform/sdk/AnalyticsClient.h"
#include "platform/sdk/AppEventsClient.h"
#include "platform/sdk/HapticsDevice.h"
#include "platform/sdk/ServiceSettings.h"
#include "platform/sdk/UrlOpener.h"

// The one services object of a run: the outside services, chosen from the settings at
// start-up, and the game's service behaviours (AdManager, Haptics, SoundsManager) on the same
// persistent object. Like the booster overlay it is created at the first scene that needs it
// and survives every scene load. The game reaches outside only through these interfaces.
class Services : public gf::Behaviour {
 public:
  // The settings of this run; set at start-up, before the first scene.
  static void Configure(gf::ServiceSettings settings);
  static const gf::ServiceSettings& settings();
  static Services& Get();
  static bool Exists() { return static_cast<bool>(instance_); }
  static void ResetStatics();

  static gf::AdsNetwork& Ads() { return *Get().ads_; }
  static gf::AnalyticsClient& Analytics() { return *Get().analytics_; }
  static gf::AppEventsClient& AppEvents() { return *Get().appEvents_; }
  static gf::HapticsDevice& HapticsPackage() { return *Get().haptics_; }
  static gf::UrlOpener& Opener() { return *Get().opener_; }

  // While muted, analytics and app events record nothing and no remote configuration is
  // ready (the show-me demonstration is no play of the player's); the other services go on.
  // Muted before the services object is made, it is made so.
  static void Mute(bool muted);
  static bool Muted();

  Services();  // builds the stand-ins from the settings

 private:
  static inline RunState<gf::Ref<Services>> instance_;
  static inline RunState<bool> muted_{false};
  std::unique_ptr<gf::AdsNetwork> ads_;
  std::unique_ptr<gf::AnalyticsClient> analytics_;
  std::unique_ptr<gf::AppEventsClient> appEvents_;
  std::unique_ptr<gf::AnalyticsClient> mutedAnalytics_;  // the real ones while muted
  std::unique_ptr<gf::AppEventsClient> mutedAppEvents_;
  std::unique_ptr<gf::HapticsDevice> haptics_;
  std::unique_ptr<gf::UrlOpener> opener_;
};
