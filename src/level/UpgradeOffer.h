#pragma once
#include <array>
#include <string>
#include <vector>

#include "base/RunState.h"
#include "platform/scene/Behaviour.h"
#include "platform/ui/Ui.h"

struct TemporaryPerk {
  int ind = 0;      // perk kind 0-5
  float time = 0;   // seconds of game time left
  bool operator==(const TemporaryPerk&) const = default;
};

// The cannon upgrade offer that drifts across the play screen, and the temporary perks it
// grants for a rewarded ad. Lives beside the level controller, which starts its cycle.
class UpgradeOffer : public gf::Behaviour {
 public:
  static constexpr float kTempPerkSeconds = 300.f;
  // Run-wide: the running perks and the delay until the next offer (-100: not loaded yet).
  static inline RunState<std::vector<TemporaryPerk>> temporaryPerks;
  static inline RunState<float> CannonUpgDla{-100.f};

  gf::Ref<gf::RectTransform> CannonUpgRoot;
  std::array<gf::Ref<gf::GameObject>, 6> CannonUpgButs;
  std::vector<gf::Ref<gf::GameObject>> temporaryPerksBadges;
  std::vector<std::string> temporaryPerksSprites;
  gf::RoutineHandle CannonUpgradeLogicCoroutine;
  int UpgPerkInd = 0;

  // The level start: the offer cycle begins and the badges show the perks carried over.
  void Begin();
  void Update() override;

  gf::Routine CannonUpgradeLogic();
  void CannonUpgradeRV();
  // The ad's reward callback; never bound to a control.
  void CannonUpgrade();
  static float GetCurTempPerkBonus(int perk);
  void UpdatePerksBadges();
  // The kind an offer shows: random, never one of the running kinds; -1 with every kind running.
  // `first` is the first draw, which the cycle keeps even when it offers nothing.
  static int RollKind(const std::vector<TemporaryPerk>& running, int* first = nullptr);
  static void Describe();

 private:
  void CountDownTemporaryPerks();
};
