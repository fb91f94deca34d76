/*
 * Turns pointer presses into volleys of balls and keeps the cannon's perks, badges and hit
 * effects. Awake settles which cannon is in use, builds its model and loads its perks, from which
 * the volley size and the machine-gun mode follow. Update then decides each frame whether a press
 * may fire and hands the volley to a routine, the cannon's own or that of a two-barrel model. Both
 * routines create balls through SpawnProjectile, which scales them and records the newest as the
 * current ball.
 */
#include "shooting/Cannon.h"

#include <cmath>

#include "boosters/Boosters.h"
#include "base/PrefsKeys.h"
#include "level/UiManager.h"
#include "level/UpgradeOffer.h"
#include "platform/anim/AnimatorComponent.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Types.h"
#include "platform/time/Time.h"
#include "services/Haptics.h"
#include "services/SoundsManager.h"
#include "level/HitFeedback.h"
#include "shooting/CannonSpawnPoints.h"
#include "shooting/PerkPanel.h"

using namespace gf;
using BoosterType = Boosters::BoosterType;

namespace {
void PlayEffect(GameObject* g) {
  if (!g) return;
  g->SetActive(true);
  if (auto* ps = g->GetComponent<ParticleSystem>()) ps->Play();
}
void SetText(const Ref<Text>& t, const std::string& s) {
  if (t) t->text = s;
}
Boosters::BoosterPreset* ActiveBooster() {
  Boosters* b = Boosters::Instance.Get();
  Boosters::BoosterPreset* p = b ? b->CurrentBooster() : nullptr;
  return p && p->Active ? p : nullptr;
}
}  // namespace

GameObject* Cannon::CurBall() {
  if (GameObject* b = curBall_.Get()) return b;
  return thisTr_.Get();
}

float Cannon::PerkBonus(Perk perk) { return perks::ActiveBonus(perk); }

// The order matters: CurCannon must be in range before it indexes the tables, and
// UpdateCannonPerks must run before the GetCurPerkBonus calls that set the volley size and the
// machine-gun mode.
void Cannon::Awake() {
  instance = this;
  perks::SetActive(this, &perks);
  auto activate = [this](int i, bool on) {
    if (i >= 0 && i < static_cast<int>(HitEffects.size()) && HitEffects[static_cast<size_t>(i)])
      HitEffects[static_cast<size_t>(i)]->SetActive(on);
  };
  activate(CurEffect, true);
  if (CurCannon == -1) CurCannon = prefs::Get(keys::CurCannon);
  if (CurCannon < 0 || CurCannon >= kCannonCount) {
    // A hand-edited or damaged store must not index past the cannon table.
    log::Warn("CurCannon ", CurCannon, " is not a cannon; using 0");
    CurCannon = 0;
  }
  const std::string& model = CannonModels[static_cast<size_t>(CurCannon)];
  CannonSpawnPoints* modelPoints = nullptr;
  if (!model.empty()) {
    GameObject* m = Resources::Instantiate(model, CannonParent.Get());
    TwoBarrelsCannonCS = m->GetComponentInChildren<TwoBarrelsCannon>(true);
    modelPoints = m->GetComponent<CannonSpawnPoints>();
  }
  // Every group goes off first, so that only the stored one is left on. With no groups the index
  // becomes 0 and activate's bounds check ignores it.
  for (size_t i = 0; i < HitEffects.size(); ++i) activate(static_cast<int>(i), false);
  CurEffect = prefs::Get(keys::CurHit);
  if (CurEffect < 0 || CurEffect >= static_cast<int>(HitEffects.size())) {
    if (!HitEffects.empty()) log::Warn("CurHit ", CurEffect, " is not a hit effect; using 0");
    CurEffect = 0;
  }
  activate(CurEffect, true);
  SetDefaultPerks();
  UpdateCannonPerks(-1);
  // The model's template knows where its barrels are; by default the balls start here.
  if (modelPoints && !modelPoints->Points.empty()) shootPositions = modelPoints->Points;
  else shootPositions = {transform().position()};
  // Zero leaves ballsInARow as it was; otherwise the fraction is dropped, so 3.0 gives three balls
  // per point in each volley.
  if (float v = GetCurPerkBonus(Perk::ballsInRow); v != 0) ballsInARow = static_cast<int>(v);
  if (GetCurPerkBonus(Perk::machineGunDelay) != 0) {
    startMachineGunTypeBullets = 5;
    isMachineGunType = true;
  }
  MachineGunTypeBullets = startMachineGunTypeBullets;
  SetText(MachineGunTypeBulletsCount, std::to_string(MachineGunTypeBullets));
  SetActive(MachineGunTypeCountRoot, isMachineGunType);
}

// Until the first ball exists the current ball is the cannon itself. Setting _lastShootTime to now
// makes the first ordinary shot wait for a full interval as well as for StartDelay.
void Cannon::Start() {
  curBall_ = gameObject();
  thisTr_ = gameObject();
  Anim = gameObject()->GetComponent<AnimatorComponent>();
  StartDelay = 0.2f;
  _lastShootTime = static_cast<float>(Time::time);
}

bool Cannon::IsPointerOverUIObject() { return Pointer::OverUi(); }

// Both bonuses are multipliers around 1, and the part above 1 shortens the delay: 1.2 and 1.1 give
// 0.8 * 0.9 = 0.72 of it. A bonus below 1 lengthens it.
float Cannon::FireRateFactor() const {
  float p = GetCurPerkBonus(Perk::fireRate);
  float t = UpgradeOffer::GetCurTempPerkBonus(static_cast<int>(Perk::fireRate));
  return (1.f - (p - 1.f)) * (1.f - (t - 1.f));
}

void Cannon::Update() {
  if (_finished) return;
  StartDelay -= Time::deltaTime;
  const float F = FireRateFactor();
  const float now = static_cast<float>(Time::time);
  Boosters::BoosterPreset* booster = ActiveBooster();
  const bool gunBooster = booster && booster->Type == BoosterType::MachineGun;
  bool pressed;
  // An ordinary cannon needs a new press for each volley. In gun mode a held pointer counts once
  // more than 0.1 s times F has passed since the last shot, 0.08 s at F = 0.8; before that only a
  // new press does, so quick taps can outrun holding.
  if (!gunBooster && !isMachineGunType) {
    pressed = Pointer::Down();
  } else if (now - _lastShootTime > 0.1f * F) {
    pressed = Pointer::Held();
  } else {
    pressed = Pointer::Down();
  }
  // An empty magazine blocks firing until the reload refills it, even under a MachineGun booster.
  if (isMachineGunType) pressed = pressed && MachineGunTypeBullets > 0;
  if (!pressed || IsPointerOverUIObject()) return;
  const float interval = prefs::Get(keys::ShootDelay) * F;
  const bool gunMode = gunBooster || isMachineGunType;
  if (UiManager::gameCondition == GameCondition::Started && StartDelay <= 0 &&
      (now - _lastShootTime > interval || gunMode)) {
    _lastShootTime = now;
    int count = gunMode ? 1 : ballsInARow;
    // Shots under the booster cost no rounds. The shot that takes the count to 0 starts the
    // reload, and as no round can be spent until the refill, two reloads never overlap.
    if (isMachineGunType && !gunBooster) {
      --MachineGunTypeBullets;
      SetText(MachineGunTypeBulletsCount, std::to_string(MachineGunTypeBullets));
      if (MachineGunTypeBullets <= 0) StartRoutine(MachineGunTypeReload(GetCurPerkBonus(Perk::machineGunDelay)));
    }
    if (TwoBarrelsCannon* two = TwoBarrelsCannonCS.Get()) {
      two->StartRoutine(two->SpawnBalls(count));
    } else {
      StartRoutine(SpawnBalls(count));
    }
    if (Haptics* h = Haptics::instance.Get()) h->CannonShootTaptics();
    if (Boosters* b = Boosters::Instance.Get()) b->ReduceAmmo(false);
    if (OnShoot.size() > 0) OnShoot.Invoke();
    return;
  }
  // Reached only by a press off the UI that did not fire, so _finished is set by the first such
  // press after the game ends, and Update does nothing from then on.
  if (UiManager::gameCondition == GameCondition::Finished) _finished = true;
}

GameObject* Cannon::SpawnProjectile(const std::string& path, glm::vec3 pos) {
  GameObject* ball = Resources::Instantiate(path);
  ball->transform().SetPosition(pos);
  ball->transform().SetRotation(glm::quat(1, 0, 0, 0));
  curBall_ = ball;
  // The bonuses multiply the template's own scale: 1.2 and 1.5 make the ball 1.8 times as large.
  float k = PerkBonus(Perk::size) * UpgradeOffer::GetCurTempPerkBonus(static_cast<int>(Perk::size));
  ball->transform().SetLocalScale(ball->transform().localScale() * k);
  return ball;
}

Routine Cannon::SpawnBalls(int count) {
  if (SoundsManager* s = SoundsManager::instance.Get()) s->CannonSound();
  HitFeedback::Shot();
  // The projectile is chosen once, before the first wait, so a volley is all of one kind even if
  // the booster ends meanwhile.
  std::string projectile = CannonBalls[static_cast<size_t>(CurCannon)];
  if (Boosters::BoosterPreset* b = ActiveBooster()) projectile = BoosterProjectiles[static_cast<size_t>(b->Type)];
  // The perk chances override both the cannon's ball and the booster's. The grenade is rolled only
  // when the magnet roll fails: with uniform draws from 0 to 1, chances of 0.2 and 0.5 give 20%
  // magnets and 0.8 * 0.5 = 40% bombs.
  if (Random::Value() < GetCurPerkBonus(Perk::magnetChance)) {
    projectile = BoosterProjectiles[static_cast<size_t>(BoosterType::Magnet)];
  } else if (Random::Value() < GetCurPerkBonus(Perk::grenadeChance)) {
    projectile = BoosterProjectiles[static_cast<size_t>(BoosterType::Bomb)];
  }
  // Each round fires one ball from every point: a count of 3 with two points makes six balls, in
  // pairs 0.05 s apart. No wait follows the last round, so the animation and effect come right
  // after it.
  for (int i = 0; i < count; ++i) {
    for (const glm::vec3& p : shootPositions) SpawnProjectile(projectile, p);
    if (i < count - 1) co_await WaitSeconds{0.05};
  }
  if (AnimatorComponent* a = Anim.Get()) a->Play("CannonAnim");
  PlayEffect(CannonPS[static_cast<size_t>(CurCannon)].Get());
}

// The magazine is refilled only after the countdown, which is what keeps Update from firing
// meanwhile. A negative time refills at once.
Routine Cannon::MachineGunTypeReload(float reloadTime) {
  if (MachineGunTypeBulletsCount) MachineGunTypeBulletsCount->gameObject()->SetActive(false);
  SetActive(MachineGunTypeReloadRootGO, true);
  float remaining = reloadTime;
  while (remaining > 0) {
    remaining -= Time::deltaTime;
    SetText(MachineGunTypeReloadTime, perks::Number(std::trunc(remaining * 10.f) / 10.f));
    co_await NextFrame{};
  }
  MachineGunTypeBullets = startMachineGunTypeBullets;
  SetText(MachineGunTypeBulletsCount, std::to_string(MachineGunTypeBullets));
  if (MachineGunTypeBulletsCount) MachineGunTypeBulletsCount->gameObject()->SetActive(true);
  SetActive(MachineGunTypeReloadRootGO, false);
}

// The group's children are used in turn, so a new hit need not cut off the one before; with three
// children the fourth hit reuses the first. An empty group returns early, since the modulo needs a
// nonzero count.
void Cannon::HitEffect(glm::vec3 pos, glm::vec3 normal) {
  if (CurEffect < 0 || CurEffect >= static_cast<int>(HitEffects.size())) return;
  GameObject* group = HitEffects[static_cast<size_t>(CurEffect)].Get();
  if (!group || group->transform().childCount() == 0) return;
  int n = group->transform().childCount();
  GameObject* fx = group->transform().GetChild(curEffectGOInd % n)->gameObject();
  fx->SetActive(true);
  fx->transform().SetPosition(pos);
  fx->transform().SetRotation(LookRotation(-normal - pos));
  if (auto* ps = fx->GetComponent<ParticleSystem>()) ps->Play();
  if (auto* an = fx->GetComponent<AnimatorComponent>()) an->Play("Hit");
  ++curEffectGOInd;
}

void Cannon::ShieldSafe() {
  if (!ShieldSafeAnim) return;
  ShieldSafeAnim->SetActive(true);
  if (auto* an = ShieldSafeAnim->GetComponent<AnimatorComponent>()) an->Play("Shield");
  if (auto* ps = ShieldSafeAnim->GetComponent<ParticleSystem>()) ps->Play();
}

void Cannon::SetDefaultPerks() { perks::SetDefaultPerks(); }

// Refills the array that Awake registered with perks::SetActive. ballsInARow and the machine-gun
// mode are worked out in Awake and do not follow a later call.
void Cannon::UpdateCannonPerks(int UpgIcon) {
  UpdatePerksBadges(UpgIcon);
  perks::Load(perks, CurCannon);
}

// Row n-1 is laid out for n badges. An empty list must return before n - 1 is computed, as the
// unsigned value would wrap round.
void Cannon::UpdatePerksBadges(int /*UpgIcon*/) {
  auto list = perks::DisplayList(CurCannon);
  size_t n = list.size();
  if (n == 0) return;
  for (auto& row : perksBadges) SetActive(row, false);
  if (n - 1 >= perksBadges.size() || !perksBadges[n - 1]) return;
  GameObject* row = perksBadges[n - 1].Get();
  row->SetActive(true);
  for (size_t k = 0; k < n; ++k) {
    // Child 0 of the row is left alone, so perk k goes to child k + 1.
    int child = static_cast<int>(k) + 1;
    if (child >= row->transform().childCount()) break;
    auto* img = row->transform().GetChild(child)->gameObject()->GetComponent<Image>();
    auto j = static_cast<size_t>(list[k].perk);
    if (img) img->picture = list[k].value > 0 ? PositivePerks[j] : NegativePerks[j];
  }
}

void Cannon::ShowPerksInfo(int CannonInd) {
  if (PerkPanel* p = PercsInfoBG ? PercsInfoBG->GetComponent<PerkPanel>() : nullptr)
    p->Show(perks::DisplayList(CannonInd), PositivePerks, NegativePerks);
}

void Cannon::ClosePercsWindow() {
  if (PerkPanel* p = PercsInfoBG ? PercsInfoBG->GetComponent<PerkPanel>() : nullptr) p->Close();
  else SetActive(PercsInfoBG, false);
}

// Exactly two points are required because curBarrel, 0 or 1, indexes them unchecked in SpawnBalls;
// any other count, even three, is replaced by two copies of this object's position.
void TwoBarrelsCannon::Start() {
  if (shootPositions.size() == 2) return;
  // A template without its two points still fires, from the cannon, and its author hears of it.
  log::Error("TwoBarrelsCannon on ", name(), ": shootPositions needs two points, one per barrel; firing from the cannon");
  shootPositions.assign(2, transform().position());
}

Routine TwoBarrelsCannon::SpawnBalls(int count) {
  if (SoundsManager* s = SoundsManager::instance.Get()) s->CannonSound();
  HitFeedback::Shot();
  std::string projectile = CannonBall;
  if (Boosters::BoosterPreset* b = ActiveBooster())
    projectile = ProjectilePath(b->Type);
  // The barrel is read at every ball: a volley that ends meanwhile switches it for the others.
  for (int i = 0; i < count; ++i) {
    Cannon::SpawnProjectile(projectile, shootPositions[static_cast<size_t>(curBarrel)]);
    if (i < count - 1) co_await WaitSeconds{0.05};
  }
  if (GameObject* a = BarrelsAnims[static_cast<size_t>(curBarrel)].Get())
    if (auto* an = a->GetComponent<AnimatorComponent>()) an->Play("Shoot");
  PlayEffect(BarrelsPS[static_cast<size_t>(curBarrel)].Get());
  // Flipping between 0 and 1 keeps curBarrel a valid index into the two-element arrays.
  curBarrel = 1 - curBarrel;
}

// The strings are the names that data uses, so they must stay when a member is renamed.
// StartDelay, shootPositions and perks are not listed because Awake or Start fills them.
void Cannon::Describe() {
  RegisterType<Cannon>("Cannon")
      .Field("CurCannon", &Cannon::CurCannon)
      .Field("ballsInARow", &Cannon::ballsInARow)
      .Field("isMachineGunType", &Cannon::isMachineGunType)
      .Field("CannonParent", &Cannon::CannonParent)
      .Field("CannonModels", &Cannon::CannonModels)
      .Field("CannonPS", &Cannon::CannonPS)
      .Field("CannonBalls", &Cannon::CannonBalls)
      .Field("BoosterProjectiles", &Cannon::BoosterProjectiles)
      .Field("HitEffects", &Cannon::HitEffects)
      .Field("PositivePerks", &Cannon::PositivePerks)
      .Field("NegativePerks", &Cannon::NegativePerks)
      .Field("perksBadges", &Cannon::perksBadges)
      .Field("ShieldSafeAnim", &Cannon::ShieldSafeAnim)
      .Field("MachineGunTypeBulletsCount", &Cannon::MachineGunTypeBulletsCount)
      .Field("MachineGunTypeReloadTime", &Cannon::MachineGunTypeReloadTime)
      .Field("MachineGunTypeReloadRootGO", &Cannon::MachineGunTypeReloadRootGO)
      .Field("MachineGunTypeCountRoot", &Cannon::MachineGunTypeCountRoot)
      .Field("PercsInfoBG", &Cannon::PercsInfoBG)
      .Op("ShieldSafe", &Cannon::ShieldSafe)
      .Op("ShowPerksInfo", &Cannon::ShowPerksInfo)
      .Op("ClosePercsWindow", &Cannon::ClosePercsWindow);
}

void TwoBarrelsCannon::Describe() {
  RegisterType<TwoBarrelsCannon>("TwoBarrelsCannon")
      .Field("CannonBall", &TwoBarrelsCannon::CannonBall)
      .Field("BarrelsPS", &TwoBarrelsCannon::BarrelsPS)
      .Field("BarrelsAnims", &TwoBarrelsCannon::BarrelsAnims)
      .Field("shootPositions", &TwoBarrelsCannon::shootPositions);
}
