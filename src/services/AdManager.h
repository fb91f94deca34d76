#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/scene/Behaviour.h"
#include "base/RunState.h"

using RvRewardFunc = std::function<void()>;

// The game's only door to rewarded ads. Features ask it for an ad and do their work only in
// the reward callback it runs once the ad has paid out. One ad manager serves the whole run:
// it lives on the persistent services object.
class AdManager : public gf::Behaviour {
 public:
  static inline RunState<gf::Ref<AdManager>> instance;
  static inline RunState<RvRewardFunc> RewardFunc;
  std::string RewardedAdUnitId;

  void Awake() override;
  // Nothing is shown and the callback never runs when no ad is ready.
  void ShowRewardedVideo(const nlohmann::json& placement, RvRewardFunc reward);
  // The ads network has a rewarded ad ready for our ad unit.
  bool RewardedVideoLoaded() const;
  static void Describe();
};
