#include "services/AdManager.h"

#include "platform/core/Log.h"
#include "platform/scene/Types.h"

using namespace gf;

bool AdManager::RewardedVideoLoaded() const {
  // No ad network is connected yet, so no rewarded ad is ever ready.
  return false;
}

void AdManager::ShowRewardedVideo(const nlohmann::json& placement, RvRewardFunc reward) {
  if (!RewardedVideoLoaded()) {
    log::Info("Rewarded ad not ready: ", placement.value("placement", std::string("?")));
    return;
  }
  RewardFunc = std::move(reward);
}

void AdManager::Describe() { RegisterType<AdManager>("AdManager"); }
