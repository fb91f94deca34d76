#include "boosters/Boosters.h"

#include "base/PrefsKeys.h"
#include "base/SceneIndex.h"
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
  gameObject()->SetActive(SceneManager::ActiveBuildIndex() == kLevelScene);
}

void Boosters::ReduceAmmo(bool isHealthReduce) {
  BoosterPreset* b = CurrentBooster();
  if (!b || !b->Active) return;
  bool lives = b->Type == BoosterType::Lives;
  if (isHealthReduce == lives) --AmmoCount;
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
