#include "level/UiManager.h"

#include <algorithm>

#include "boosters/Boosters.h"
#include "level/PrefsKeys.h"
#include "meta/Background.h"
#include "platform/audio/Mixer.h"
#include "platform/core/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/EventLog.h"
#include "platform/sdk/HapticsDevice.h"
#include "platform/time/Time.h"

using namespace gf;

void UiManager::ResetStatics() {
  gameCondition = GameCondition::NotStarted;
  AllCylinders.clear();
  AllCylindersWatching.clear();
  instance.Reset();
  temporaryPerks.clear();
  GaDataFtched = false;
  CannonUpgDla = -100.f;
}

void UiManager::Awake() {
  instance = this;
  Time::targetFrameRate = 60;
  BoosterHelper::BoostersObject()->Launch();
  CurBlockInd = prefs::Get(keys::CurCube);
  if (GemsTotal) GemsTotal->text = std::to_string(prefs::Get(keys::Gems));
  prefs::Set(keys::BoosterType, std::string("NoAds"));
  auto open = [] {
    AppEvents::ActivateApp();
    AppEvents::LogEvent("Open");
  };
  if (AppEvents::IsInitialized()) open();
  else AppEvents::Init(open);
  _forceLevel = -1;
  if (prefs::Get(keys::Vibrations) == 1) {
    HapticsDevice::SetEnabled(true);
    if (VibrationsButImg) VibrationsButImg->picture = VibrationsOn;
  } else {
    HapticsDevice::SetEnabled(false);
    if (VibrationsButImg) VibrationsButImg->picture = VibrationsOff;
  }
  if (prefs::Get(keys::Sounds) != 0) {
    Mixer::Main().SetMasterVolume(1.f);
    if (SoundsButImg) SoundsButImg->picture = SoundsOn;
  } else {
    Mixer::Main().SetMasterVolume(0.f);
    if (SoundsButImg) SoundsButImg->picture = SoundsOff;
  }
  BoosterHelper::BoostersObject()->CheckForDisable();
}

void UiManager::Start() {
  gameCondition = GameCondition::Started;
  int curLevel = prefs::Get(keys::CurLevel);
  if (_forceLevel >= 0) {
    layoutIndex_ = _forceLevel;
  } else {
    // Level numbers only grow from 1, but a hand-edited store must not index below 0.
    layoutIndex_ = ((curLevel - 1) % LEVELS_COUNT + LEVELS_COUNT) % LEVELS_COUNT;
  }
  std::string path = "Levels/Level_" + std::to_string(layoutIndex_);
  GameObject* level = Resources::Instantiate(path);
  level->transform().SetLocalPosition(glm::vec3(0.f));
  if (CurLevelText) CurLevelText->text = "Level " + std::to_string(curLevel);
  Analytics::ProgressionEvent(Analytics::Progression::Start, "Level_" + std::to_string(curLevel));
  StartRoutine(ShowEndGame());
  UpdatePerksBadges();
  if (camera) BoosterHelper::BoostersObject()->SetWorldCamera(camera.Get());
}

Routine UiManager::ShowEndGame() {
  co_await WaitSeconds{1.0};
  auto noCylinderLeft = [this] { return CylindersCount() <= 0 && !GameFinished; };
  co_await WaitUntil{noCylinderLeft};
  // The win sequence proper comes with the level-end flow; this ends the attempt as won.
  GameFinished = true;
  gameCondition = GameCondition::Finished;
  log::Info("Level won");
}

void UiManager::Update() {
  CountDownTemporaryPerks();
}

void UiManager::CountDownTemporaryPerks() {
  for (auto& p : temporaryPerks) p.time -= Time::deltaTime;
  for (size_t i = 0; i < temporaryPerks.size();) {
    if (temporaryPerks[i].time <= 0) {
      temporaryPerks.erase(temporaryPerks.begin() + static_cast<long>(i));
      UpdatePerksBadges();
    } else {
      ++i;
    }
  }
}

float UiManager::GetCurTempPerkBonus(int perk) {
  for (const auto& p : temporaryPerks)
    if (p.ind == perk) return 1.5f;
  return 1.f;
}

void UiManager::UpdatePerksBadges() {
  for (auto& g : temporaryPerksBadges)
    if (g) g->SetActive(false);
  if (temporaryPerks.empty()) return;
  size_t group = temporaryPerks.size() - 1;
  if (group >= temporaryPerksBadges.size() || !temporaryPerksBadges[group]) return;
  GameObject* g = temporaryPerksBadges[group].Get();
  g->SetActive(true);
  for (size_t i = 0; i < temporaryPerks.size(); ++i) {
    int child = static_cast<int>(i) + 1;
    if (child >= g->transform().childCount()) break;
    auto* img = g->transform().GetChild(child)->gameObject()->GetComponent<Image>();
    size_t kind = static_cast<size_t>(temporaryPerks[i].ind);
    if (img && kind < temporaryPerksSprites.size()) img->picture = temporaryPerksSprites[kind];
  }
}

void UiManager::OnDestroy() {
  if (instance.Get() == this) instance.Reset();
}

void UiManager::GameStart() {
  if (TapToStart) TapToStart->SetActive(false);
  gameCondition = GameCondition::Started;
}

void UiManager::RestartButFunc() { SceneManager::LoadScene(SceneManager::ActiveBuildIndex()); }

void UiManager::LoadNextLevel() {
  log::Info("LoadNextLevel");
  Callback_LoadNextLevel();
}

void UiManager::Callback_LoadNextLevel() {
  log::Info("Callback_LoadNextLevel");
  if (Background::Instance) Background::Instance->ChangeBackground();
  prefs::Set(keys::CurLevel, prefs::Get(keys::CurLevel) + 1);
  SceneManager::LoadScene(SceneManager::ActiveName());
}

void UiManager::ChangeScene(int ind) { SceneManager::LoadScene(ind); }

void UiManager::Describe() {
  RegisterType<UiManager>("UiManager")
      .Field("_forceLevel", &UiManager::_forceLevel)
      .Op("GameStart", &UiManager::GameStart)
      .Op("RestartButFunc", &UiManager::RestartButFunc)
      .Op("LoadNextLevel", &UiManager::LoadNextLevel)
      .Op("Callback_LoadNextLevel", &UiManager::Callback_LoadNextLevel)
      .Op("ChangeScene", &UiManager::ChangeScene)
      .Routine("ShowEndGame", &UiManager::ShowEndGame);
}
