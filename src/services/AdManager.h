#pragma once
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/scene/Behaviour.h"

using RvRewardFunc = std::function<void()>;

// The game's only door to rewarded ads. Features ask it for an ad and do their work only in
// the reward callback it runs once the ad has paid out.
class AdManager : public gf::Behaviour {
 public:
  static inline gf::Ref<AdManager> instance;
  static inline RvRewardFunc RewardFunc;

  void Awake() override { instance = this; }
  // Nothing is shown and the callback never runs when no ad is ready.
  void ShowRewardedVideo(const nlohmann::json& placement, RvRewardFunc reward);
  bool RewardedVideoLoaded() const;
  static void Describe();
};
