#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/scene/Behaviour.h"
#include "base/RunState.h"

using RvRewardFunc = std::function<void()>;

// The game's only door to rewarded ads. Features ask it for an ad and do their work only in
// the reward callback it runs once the ad has paid out. One ad manager serves the whole run:
// it lives on the persistent services object, and everything its notification handlers use
// (the pending callback, the ad unit, the retry) outlives every scene.
class AdManager : public gf::Behaviour {
 public:
  static inline RunState<gf::Ref<AdManager>> instance;
  static inline RunState<RvRewardFunc> RewardFunc;
  // Sent as the SDK name of every ad event.
  static constexpr const char* kMediationSdkName = "local-mediation";
  std::string RewardedAdUnitId;

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;

  // Nothing is shown and the callback never runs when no ad is ready; the callback replaces
  // any pending one all the same.
  void ShowRewardedVideo(const nlohmann::json& placement, RvRewardFunc reward);
  // The ads network has a rewarded ad ready for our ad unit.
  bool RewardedVideoLoaded() const;
  void LoadRewardedAd();
  // From a successful show request until the ad is hidden, fails or pays.
  static bool AdShowing() { return showing_; }
  // Rewards reported in this run.
  static long RewardsReceived() { return rewards_; }
  // What ad events carry for an ad unit: a fingerprint, never the id itself ("null" for none).
  static std::string PlacementTag(const std::string& adUnit);
  static void Describe();

 private:
  void AdsInit();
  void InitializeRewardedAds();
  // The seven notification handlers; static so that they never reach a destroyed manager.
  static void OnRewardedAdLoadedEvent(const std::string& adUnit);
  static void OnRewardedAdFailedEvent(const std::string& adUnit, int code);
  static void OnRewardedAdFailedToDisplayEvent(const std::string& adUnit, int code);
  static void OnRewardedAdDisplayedEvent(const std::string& adUnit);
  static void OnRewardedAdClickedEvent(const std::string& adUnit);
  static void OnRewardedAdDismissedEvent(const std::string& adUnit);
  static void OnRewardedAdReceivedRewardEvent(const std::string& adUnit);
  static void RestoreAudio();
  static void EndPause();

  static inline RunState<bool> sdkStarted_{false};
  static inline RunState<bool> showing_{false};
  static inline RunState<long> rewards_{0};
};
