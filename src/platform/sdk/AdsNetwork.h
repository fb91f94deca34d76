#pragma once
#include <functional>
#include <string>

namespace gf {

// The ads mediation SDK, rewarded ads only. Every notification arrives on the main thread in
// a later frame (MainThread), never inside the call that caused it.
class AdsNetwork {
 public:
  // The seven rewarded-ad notifications. Each names the ad unit it is about (empty when the
  // SDK reports none); the failures carry the SDK's error code.
  struct RewardedHandlers {
    std::function<void(const std::string& adUnit)> loaded;
    std::function<void(const std::string& adUnit, int code)> loadFailed;
    std::function<void(const std::string& adUnit, int code)> displayFailed;
    std::function<void(const std::string& adUnit)> displayed;
    std::function<void(const std::string& adUnit)> clicked;
    std::function<void(const std::string& adUnit)> hidden;
    std::function<void(const std::string& adUnit, const std::string& label, int amount)> rewardReceived;
  };

  virtual ~AdsNetwork() = default;
  virtual bool IsInitialized() const = 0;
  virtual void SetSdkKey(const std::string& key) = 0;
  // `done` runs a moment later, once the SDK is ready.
  virtual void Initialize(std::function<void()> done) = 0;
  virtual void SetRewardedHandlers(RewardedHandlers handlers) = 0;
  virtual void LoadRewardedAd(const std::string& adUnit) = 0;
  virtual bool IsRewardedAdReady(const std::string& adUnit) const = 0;
  virtual void ShowRewardedAd(const std::string& adUnit) = 0;
};

}  // namespace gf
