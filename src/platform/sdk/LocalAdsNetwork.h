#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/sdk/AdsNetwork.h"

namespace gf {

// How the local ad network behaves, so every path of the ad manager can be played.
enum class AdFill {
  Fill,      // every load succeeds after loadSeconds
  None,      // every load fails with kNoFill after loadSeconds
  FailShow,  // loads, but every show fails with kDisplayFailed
  Slow,      // every load succeeds after kSlowLoadSeconds
};
// "fill", "none", "fail-show", "slow"; false for anything else.
bool ParseAdFill(const std::string& text, AdFill& out);
const char* ToString(AdFill f);

struct LocalAdsSettings {
  AdFill fill = AdFill::Fill;
  double loadSeconds = 0.5;  // unscaled seconds
  double adSeconds = 5;      // length of an ad; 0 pays at once
  double initSeconds = 0.1;
};

// A stand-in for an ads mediation SDK on a machine without network or vendor. An ad "plays"
// for adSeconds of unscaled time: watching to the end reports the reward and then hidden,
// Close() before the end reports hidden only, Click() reports clicked. The full-screen panel
// that shows it reads Showing() and SecondsLeft().
class LocalAdsNetwork : public AdsNetwork {
 public:
  static constexpr int kNotInitialized = -1;
  static constexpr int kNoFill = 204;
  static constexpr int kDisplayFailed = -23;
  static constexpr int kNotReady = -24;
  static constexpr double kSlowLoadSeconds = 10;

  explicit LocalAdsNetwork(LocalAdsSettings settings = {}) : settings_(settings) {}

  bool IsInitialized() const override { return initialized_; }
  void SetSdkKey(const std::string& key) override { key_ = key; }
  void Initialize(std::function<void()> done) override;
  void SetRewardedHandlers(RewardedHandlers handlers) override { handlers_ = std::move(handlers); }
  void LoadRewardedAd(const std::string& adUnit) override;
  bool IsRewardedAdReady(const std::string& adUnit) const override;
  void ShowRewardedAd(const std::string& adUnit) override;

  // The ad on screen, for its panel.
  bool Showing() const { return !showingUnit_.empty(); }
  double SecondsLeft() const;
  void Close();  // the panel's close control
  void Click();  // the panel's click area
  const LocalAdsSettings& settings() const { return settings_; }

 private:
  enum class UnitState { Idle, Loading, Ready };
  void Finish(long show);
  // Posts to the main thread; nothing runs once this network is gone.
  void Later(std::function<void()> fn, double delaySeconds = 0);

  LocalAdsSettings settings_;
  std::string key_;
  bool initialized_ = false;
  bool initializing_ = false;
  RewardedHandlers handlers_;
  std::map<std::string, UnitState> units_;
  std::string showingUnit_;
  long show_ = 0;  // the ad on screen; scheduled steps of an older one do nothing
  double showEnd_ = 0;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace gf
