#pragma once
#include <array>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Event.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Ui.h"
#include "base/Perks.h"
#include "base/RunState.h"

namespace gf {
class AnimatorComponent;
}
class TwoBarrelsCannon;

// The player's cannon: turns presses of the pointer into volleys of balls.
class Cannon : public gf::Behaviour {
 public:

  // Run-wide statics, overwritten by the next level scene's cannon.
  static inline RunState<gf::Ref<Cannon>> instance;
  static inline RunState<gf::Event> OnShoot;  // after every shot

  // The ball spawned last while it exists, otherwise the cannon's own node.
  static gf::GameObject* CurBall();
  static void SetCurBall(gf::GameObject* ball) { curBall_ = ball; }
  static void ResetCurBall() { curBall_ = thisTr_; }

  float StartDelay = 0;
  gf::Ref<gf::AnimatorComponent> Anim;
  float _lastShootTime = 0;
  std::vector<glm::vec3> shootPositions;
  int CurCannon = -1;
  gf::Ref<gf::GameObject> CannonParent;
  std::array<std::string, kCannonCount> CannonModels;  // template paths
  std::array<gf::Ref<gf::GameObject>, kCannonCount> CannonPS;
  std::array<std::string, kCannonCount> CannonBalls;  // template paths
  std::array<CannonPerks, kPerkCount> perks{};
  std::vector<gf::Ref<gf::GameObject>> perksBadges;
  std::array<std::string, kPerkCount> PositivePerks;
  std::array<std::string, kPerkCount> NegativePerks;
  int CurEffect = 0;
  std::vector<gf::Ref<gf::GameObject>> HitEffects;
  int ballsInARow = 1;
  bool isMachineGunType = false;
  gf::Ref<gf::Text> MachineGunTypeBulletsCount;
  gf::Ref<gf::Text> MachineGunTypeReloadTime;
  gf::Ref<gf::GameObject> MachineGunTypeReloadRootGO;
  gf::Ref<gf::GameObject> MachineGunTypeCountRoot;
  gf::Ref<gf::GameObject> ShieldSafeAnim;
  std::array<std::string, 6> BoosterProjectiles;  // template paths by booster type
  gf::Ref<gf::GameObject> PercsInfoBG;  // the perk info panel, a PerkPanel

  float GetCurPerkBonus(Perk perk) const { return perks::Lookup(perks, perk); }
  // The current cannon's lookup; neutral when no cannon is in the scene.
  static float PerkBonus(Perk perk);

  void Awake() override;
  void Start() override;
  void Update() override;

  void HitEffect(glm::vec3 pos, glm::vec3 normal);
  void ShieldSafe();
  static bool IsPointerOverUIObject();
  void SetDefaultPerks();
  void UpdateCannonPerks(int UpgIcon);
  void UpdatePerksBadges(int UpgIcon);
  void ShowPerksInfo(int CannonInd);
  void ClosePercsWindow();

  int machineGunBullets() const { return MachineGunTypeBullets; }
  bool finished() const { return _finished; }
  TwoBarrelsCannon* twoBarrels() const { return TwoBarrelsCannonCS.Get(); }
  static void Describe();

  // Creates a projectile from a template path at a point, as the current ball, scaled by the
  // size bonuses. Shared with the two-barrel cannon.
  static gf::GameObject* SpawnProjectile(const std::string& path, glm::vec3 pos);

 private:
  gf::Routine SpawnBalls(int count);
  gf::Routine MachineGunTypeReload(float reloadTime);
  float FireRateFactor() const;

  static inline RunState<gf::Ref<gf::GameObject>> curBall_;
  static inline RunState<gf::Ref<gf::GameObject>> thisTr_;
  int curEffectGOInd = 0;
  int startMachineGunTypeBullets = 5;
  int MachineGunTypeBullets = 0;
  gf::Ref<TwoBarrelsCannon> TwoBarrelsCannonCS;
  bool _finished = false;
};

// A cannon model with two barrels that fire in turn.
class TwoBarrelsCannon : public gf::Behaviour {
 public:
  std::string CannonBall;  // template path
  std::array<gf::Ref<gf::GameObject>, 2> BarrelsPS;
  std::array<gf::Ref<gf::GameObject>, 2> BarrelsAnims;
  void Start() override;
  gf::Routine SpawnBalls(int count);
  int curBarrelIndex() const { return curBarrel; }
  // Where the next volley leaves from: the barrel whose turn it is.
  glm::vec3 NextShootPosition() const {
    return shootPositions.empty() ? transform().position() : shootPositions[static_cast<size_t>(curBarrel) % shootPositions.size()];
  }
  static void Describe();

 private:
  int curBarrel = 0;
  std::vector<glm::vec3> shootPositions;  // one per barrel, from the template
};
