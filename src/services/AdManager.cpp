#include "services/AdManager.h"

#include "platform/core/Log.h"
#include "platform/scene/Types.h"
#include "services/Services.h"

using namespace gf;

void AdManager::Awake() {
  instance = this;
  RewardedAdUnitId = Services::settings().rewardedAdUnit;
}

bool AdManager::RewardedVideoLoaded() const { return Services::Ads().IsRewardedAdReady(RewardedAdUnitId); }

void AdManager::ShowRewardedVideo(const nlohmann::json& placement, RvRewardFunc reward) {
  if (!RewardedVideoLoaded()) {
    log::Info("Rewarded ad not ready: ", placement.value("placement", std::string("?")));
    return;
  }
  RewardFunc = std::move(reward);
}

void AdManager::Describe() { RegisterType<AdManager>("AdManager"); }
