#include "boosters/Boosters.h"

#include "level/PrefsKeys.h"
#include "platform/core/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Types.h"

using namespace gf;

void Boosters::Awake() { Instance = this; }

void Boosters::Launch() {
  if (_flyBoosterIconRoot) return;
  if (prefs::Get(keys::BoosterType) == "NoAds" && prefs::Get(keys::OpenedBonuses) <= 0) return;
  _flyBoosterIconRoot = _flyBoosterObject;
  log::Info("Coroutine_Logic Start");
}

void Boosters::CheckForDisable() {
  log::Info("BoosterStart");
  gameObject()->SetActive(SceneManager::ActiveBuildIndex() == 0);
}

void Boosters::ReduceAmmo(bool isHealthReduce) {
  BoosterPreset* b = CurrentBooster();
  if (!b || !b->Active) return;
  bool lives = b->Type == BoosterType::Lives;
  if (isHealthReduce == lives) --AmmoCount;
}

const char* Boosters::TypeName(BoosterType t) {
  switch (t) {
    case BoosterType::Normal: return "Normal";
    case BoosterType::Magnet: return "Magnet";
    case BoosterType::Bomb: return "Bomb";
    case BoosterType::MachineGun: return "MachineGun";
    case BoosterType::BallSize: return "BallSize";
    case BoosterType::Lives: return "Lives";
  }
  return "Normal";
}

void Boosters::Describe() {
  RegisterType<Boosters>("Boosters").Field("_flyBoosterObject", &Boosters::_flyBoosterObject);
}

Boosters* BoosterHelper::BoostersObject() {
  if (Boosters* b = Boosters::Instance.Get()) return b;
  GameObject* go = Resources::Instantiate("Tools/BoostersCanvas");
  Scene::Current()->MarkPersistent(go);
  Boosters* b = go->GetComponentInChildren<Boosters>(true);
  if (!b) throw LoadError("Tools/BoostersCanvas: the template has no Boosters behaviour");
  Boosters::Instance = b;
  return b;
}

void BoosterHelper::ResetStatics() {
  Boosters::Instance.Reset();
  Boosters::AmmoCount = 0;
}
