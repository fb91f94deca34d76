#include "level/UiManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "boosters/Boosters.h"
#include "level/RemoteConfig.h"
#include "level/ReviveWindow.h"
#include "platform/fx/ParticleSystem.h"
#include "services/AdManager.h"
#include "services/SoundsManager.h"
#include "base/Perks.h"
#include "base/PrefsKeys.h"
#include "meta/Background.h"
#include "platform/audio/Mixer.h"
#include "platform/core/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/HapticsDevice.h"
#include "services/Services.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"

using namespace gf;

void UiManager::Awake() {
  instance = this;
  Time::targetFrameRate = 60;
  BoosterHelper::BoostersObject()->Launch();
  CurBlockInd = prefs::Get(keys::CurCube);
  if (Hud) Hud->SetGems(prefs::Get(keys::Gems));
  prefs::Set(keys::BoosterType, std::string("NoAds"));
  auto open = [] {
    Services::AppEvents().ActivateApp();
    Services::AppEvents().LogAppEvent("Open");
  };
  if (Services::AppEvents().IsInitialized()) open();
  else Services::AppEvents().Init(open);
  _forceLevel = -1;
  bool vibrations = prefs::Get(keys::Vibrations) == 1;
  Services::HapticsPackage().SetHapticsActive(vibrations);
  bool sounds = prefs::Get(keys::Sounds) != 0;
  Mixer::Main().SetMasterVolume(sounds ? 1.f : 0.f);
  if (Hud) Hud->ShowSettings(vibrations, sounds);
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
  if (Hud) Hud->SetLevel(curLevel);
  Services::Analytics().ProgressionEvent(AnalyticsClient::Progression::Start, "Level_" + std::to_string(curLevel));
  StartRoutine(ShowEndGame());
  UpdatePerksBadges();
  if (camera) BoosterHelper::BoostersObject()->SetWorldCamera(camera.Get());
}

Routine UiManager::ShowEndGame() {
  co_await WaitSeconds{1.0};
  // A level that has just failed (its fail screen waits 0.25 s before it marks the attempt
  // over) must not also be won by a cylinder still falling.
  auto noCylinderLeft = [this] {
    return CylindersCount() <= 0 && !GameFinished && gameCondition != GameCondition::Failed;
  };
  co_await WaitUntil{noCylinderLeft};
  co_await StartRoutine(WinSequence());
}

int UiManager::LevelReward() {
  double base = 3.0 * prefs::Get(keys::LvlIncome);
  if (prefs::Get(keys::MultiplierTime) > 0) base *= 2;
  double r = perks::ActiveBonus(Perk::gems) * base;
  r *= GetCurTempPerkBonus(0);
  r *= prefs::Get(keys::DailyExtraGems);
  // A failed level shows three times the reward: that too must fit an int.
  constexpr double kMaxReward = std::numeric_limits<int>::max() / 3;
  if (!(r >= 0)) return 0;
  return static_cast<int>(std::min(r, kMaxReward));
}

std::pair<float, float> UiManager::BoosterProgress(int n) {
  if (n >= 1 && n <= 5) return {(n - 1) / 5.f, n / 5.f};
  int k = ((n - 6) % 10 + 10) % 10;
  return {k / 10.f, (k + 1) / 10.f};
}

void UiManager::PlayFinishEffect() {
  if (!FinishPS) return;
  FinishPS->SetActive(true);
  if (auto* ps = FinishPS->GetComponent<ParticleSystem>()) ps->Play();
}

Routine UiManager::WinSequence() {
  int n = prefs::Get(keys::CurLevel);
  bool reached = false;
  if (n == 5) {
    prefs::Set(keys::OpenedBonuses, 1);
    reached = true;
  } else if (n == 15 || n == 25 || n == 35 || n == 45) {
    prefs::Set(keys::OpenedBonuses, (n - 5) / 10 + 1);
    reached = true;
  }
  if (ReviveWindow* rw = ReviveWindow::Instance.Get()) rw->ForceHide();
  Time::timeScale = 0.5f;
  GameFinished = true;
  if (Fail) Fail->ShowRestart(false);
  PlayFinishEffect();
  StartRoutine("SuccessVibr");
  if (SoundsManager* sm = SoundsManager::instance.Get()) sm->WinSound();
  Services::Analytics().ProgressionEvent(AnalyticsClient::Progression::Complete, "Level_" + std::to_string(n));
  gameCondition = GameCondition::Finished;
  if (Hud) Hud->HideControls();
  WinScreen* win = Win.Get();
  if (!win) {
    // A scene without a win screen still pays the level.
    int r = LevelReward();
    StartRoutine(AddGems(r, r));
    co_return;
  }

  co_await tween::Ended(win->Praise());

  // Booster progress.
  if (prefs::Get(keys::BoosterType) == "NoAds" && n <= 45) {
    int opened = prefs::Get(keys::OpenedBonuses);
    auto [from, to] = BoosterProgress(n);
    win->ShowProgress(reached ? opened - 1 : opened, from);
    co_await tween::Ended(win->PopInBar());
    co_await tween::Ended(win->FillBar(from, to));
    if (reached) win->RevealBooster((n - 5) / 10);
  }

  // Reward.
  win->ShowReward();
  int r = LevelReward();
  StartRoutine(AddGems(r, r));

  // Once the triple reward has paid (an ad taken while the control grows), the control stays
  // gone: growing it back would offer the reward a second time.
  if (!x3Paid_) co_await tween::Ended(win->GrowTripleReward());
  co_await WaitSeconds{0.9};
  win->ShowNoThanks();
}

Routine UiManager::AddGems(int AddAmount, int ShowAmount) {
  int step = ShowAmount / 20;
  if (step <= 0) step = 1;  // a tiny reward still ends its count
  for (int i = 0; i < ShowAmount - AddAmount; i += step) {
    if (Win) Win->SetRewardLabel(i);
    co_await NextFrame{};
  }
  if (Win) Win->SetRewardLabel(ShowAmount);
  int gems = prefs::Add(keys::Gems, AddAmount);
  if (Hud) Hud->SetGems(gems);
}

Routine UiManager::GameFailed() {
  log::Info("GameFailed");
  gameCondition = GameCondition::Failed;
  co_await WaitSeconds{0.25};
  GameFinished = true;
  if (!Fail) co_return;
  co_await tween::Ended(Fail->Dim());
  Fail->ShowCaption();
  co_await WaitSeconds{0.3};
  Fail->ShowRestart(true);
}

Routine UiManager::SuccessVibr() {
  Services::HapticsPackage().Impact(ImpactStrength::Light);
  co_await WaitSeconds{0.06};
  Services::HapticsPackage().Impact(ImpactStrength::Medium);
  co_await WaitSeconds{0.06};
  Services::HapticsPackage().Impact(ImpactStrength::Heavy);
  co_await WaitSeconds{0.06};
  Services::HapticsPackage().Impact(ImpactStrength::Heavy);
}

void UiManager::Getx3Reward() {
  if (AdManager* ad = AdManager::instance.Get())
    ad->ShowRewardedVideo({{"placement", "3xReward"}}, [self = Ref<UiManager>(this)] {
      if (UiManager* u = self.Get()) u->x3Reward();
    });
}

void UiManager::GemsMult5Mins() {
  if (AdManager* ad = AdManager::instance.Get())
    ad->ShowRewardedVideo({{"placement", "GemsMultiplier-5 mins"}}, [self = Ref<UiManager>(this)] {
      if (UiManager* u = self.Get()) u->GemsMult5MinsReward();
    });
}

void UiManager::GemsMult15Mins() {
  if (AdManager* ad = AdManager::instance.Get())
    ad->ShowRewardedVideo({{"placement", "GemsMultiplier-15 mins"}}, [self = Ref<UiManager>(this)] {
      if (UiManager* u = self.Get()) u->GemsMult15MinsReward();
    });
}

void UiManager::ClearGems() {
  prefs::Set(keys::Gems, 0);
  if (Hud) Hud->SetGems(0);
}

void UiManager::x3Reward() {
  x3Paid_ = true;
  if (Win) Win->TripleRewardPaid();
  int r = LevelReward();
  StartRoutine(AddGems(2 * r, 3 * r));
}

void UiManager::GemsMult5MinsReward() { prefs::Set(keys::MultiplierTime, 300.f); }
void UiManager::GemsMult15MinsReward() { prefs::Set(keys::MultiplierTime, prefs::Get(keys::MultiplierTime) + 900.f); }

void UiManager::UpdateGemsMultButtons() {
  float t = prefs::Get(keys::MultiplierTime);
  if (t > 0) {
    float left = t - Time::deltaTime;
    prefs::Set(keys::MultiplierTime, left);
    if (Multiplier) Multiplier->ShowRunning(t, left <= 300.f);
  } else if (Multiplier) {
    Multiplier->ShowIdle();
  }
}

void UiManager::Update() {
  UpdateGemsMultButtons();
  FetchGaData();
  CountDownTemporaryPerks();
}

void UiManager::FetchGaData() {
  if (GaDataFtched || !Services::Analytics().IsRemoteConfigsReady()) return;
  RemoteConfig::CopyIntoStore(Services::Analytics());
  GaDataFtched = true;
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
  if (Hud) Hud->HideTapToStart();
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
  prefs::Add(keys::CurLevel, 1);
  SceneManager::LoadScene(SceneManager::ActiveName());
}

void UiManager::ChangeScene(int ind) { SceneManager::LoadScene(ind); }

void UiManager::Describe() {
  RegisterType<UiManager>("UiManager")
      .Field("Hud", &UiManager::Hud)
      .Field("Win", &UiManager::Win)
      .Field("Fail", &UiManager::Fail)
      .Field("Multiplier", &UiManager::Multiplier)
      .Field("_forceLevel", &UiManager::_forceLevel)
      .Field("FinishPS", &UiManager::FinishPS)
      .Field("BlockMeshes", &UiManager::BlockMeshes)
      .Field("temporaryPerksBadges", &UiManager::temporaryPerksBadges)
      .Field("temporaryPerksSprites", &UiManager::temporaryPerksSprites)
      .Field("CameraAnim", &UiManager::CameraAnim)
      .Field("camera", &UiManager::camera)
      .Op("GameStart", &UiManager::GameStart)
      .Op("RestartButFunc", &UiManager::RestartButFunc)
      .Op("LoadNextLevel", &UiManager::LoadNextLevel)
      .Op("Callback_LoadNextLevel", &UiManager::Callback_LoadNextLevel)
      .Op("ChangeScene", &UiManager::ChangeScene)
      .Op("Getx3Reward", &UiManager::Getx3Reward)
      .Op("GemsMult5Mins", &UiManager::GemsMult5Mins)
      .Op("GemsMult15Mins", &UiManager::GemsMult15Mins)
      .Op("ClearGems", &UiManager::ClearGems)
      .Op("x3Reward", &UiManager::x3Reward)
      .Routine("ShowEndGame", &UiManager::ShowEndGame)
      .Routine("GameFailed", &UiManager::GameFailed)
      .Routine("SuccessVibr", &UiManager::SuccessVibr);
}
