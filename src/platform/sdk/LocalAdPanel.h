#pragma once
#include "platform/scene/Behaviour.h"
#include "platform/scene/Types.h"
#include "platform/ui/Lang.h"

namespace gf {

class LocalAdsNetwork;
class Text;

// The full-screen picture of an ad of the local ad network, drawn above everything while the
// network shows one: a title, a countdown in unscaled seconds, a close control ("AdCloseBut")
// and a click area ("AdClickArea"). Headless it exists all the same, so scripts can press it.
class LocalAdPanel : public Behaviour {
 public:
  static constexpr int kSortOrder = 10000;
  // A canvas under `owner` for `network`; the owner keeps the network alive as long as itself.
  static LocalAdPanel* Create(GameObject* owner, LocalAdsNetwork& network);

  void Update() override;
  // "Reward in 5": whole seconds left, rounded up.
  static lang::Message CountdownText(double secondsLeft);

 private:
  LocalAdsNetwork* network_ = nullptr;
  Ref<GameObject> screen_;
  Ref<Text> countdown_;
};

}  // namespace gf
