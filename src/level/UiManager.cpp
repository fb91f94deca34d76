#include "level/UiManager.h"

#include <algorithm>

#include <cmath>
#include <cstdio>

#include "boosters/Boosters.h"
#include "level/RemoteConfig.h"
#include "level/ReviveWindow.h"
#include "platform/anim/AnimatorComponent.h"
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

using namespace gf;

void UiManager::Awake() {
  instance = this;
  Time::targetFrameRate = 60;
  BoosterHelper::BoostersObject()->Launch();
  CurBlockInd = prefs::Get(keys::CurCube);
  if (GemsTotal) GemsTotal->text = std::to_string(prefs::Get(keys::Gems));
  prefs::Set(keys::BoosterType, std::string("NoAds"));
  auto open = [] {
    Services::AppEvents().ActivateApp();
    Services::AppEvents().LogAppEvent("Open");
  };
  if (Services::AppEvents().IsInitialized()) open();
  else Services::AppEvents().Init(open);
  _forceLevel = -1;
  if (prefs::Get(keys::Vibrations) == 1) {
    Services::HapticsPackage().SetHapticsActive(true);
    if (VibrationsButImg) VibrationsButImg->picture = VibrationsOn;
  } else {
    Services::HapticsPackage().SetHapticsActive(false);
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

namespace {
float EaseOutBack(float a, float b, float v) {
  float w = v - 1;
  return a + (b - a) * (w * w * (2.70158f * w + 1.70158f) + 1);
}
float EaseInOutQuad(float a, float b, float v) {
  float u = 2 * v;
  if (u < 1) return a + (b - a) * u * u / 2;
  return a - (b - a) * ((u - 1) * (u - 3) - 1) / 2;
}
float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
void SetUniformScale(RectTransform* rt, float s) {
  if (rt) rt->transform().SetLocalScale(glm::vec3(s));
}
void SetActive(const Ref<GameObject>& g, bool on) {
  if (g) g->SetActive(on);
}
}  // namespace

int UiManager::LevelReward() {
  int base = 3 * prefs::Get(keys::LvlIncome);
  if (prefs::Get(keys::MultiplierTime) > 0) base *= 2;
  float r = perks::ActiveBonus(Perk::gems) * static_cast<float>(base);
  r *= GetCurTempPerkBonus(0);
  r *= prefs::Get(keys::DailyExtraGems);
  return static_cast<int>(r);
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
  SetActive(RestartBut, false);
  PlayFinishEffect();
  StartRoutine("SuccessVibr");
  if (SoundsManager* sm = SoundsManager::instance.Get()) sm->WinSound();
  Services::Analytics().ProgressionEvent(AnalyticsClient::Progression::Complete, "Level_" + std::to_string(n));
  gameCondition = GameCondition::Finished;
  SetActive(ShopButGO, false);
  SetActive(InGameRestartButGO, false);
  SetActive(SettingsButGO, false);

  // Praise.
  if (BG) BG->gameObject()->SetActive(true);
  for (float t = 0; t < 1.2f;) {
    t += 4 * Time::deltaTime;
    SetUniformScale(PerfectText.Get(), EaseOutBack(0, 1, Clamp01(t - 0.2f)));
    if (BG) BG->color = glm::vec4(0, 0, 0, EaseInOutQuad(0, 0.282353f, Clamp01(t)));
    co_await NextFrame{};
  }

  // Booster progress.
  if (prefs::Get(keys::BoosterType) == "NoAds" && n <= 45) {
    SetActive(BonusGO, true);
    int opened = prefs::Get(keys::OpenedBonuses);
    // Within the five pictures even after a debug level reset.
    int iconIndex = std::clamp(reached ? opened - 1 : opened, 0, 4);
    if (icon) icon->picture = hidenBoostes[static_cast<size_t>(iconIndex)];
    auto [from, to] = BoosterProgress(n);
    if (Slider) Slider->fillAmount = from;
    if (SliderPercent) SliderPercent->text = std::to_string(static_cast<int>(std::ceil(from * 100.f - 1e-4f))) + "%";
    for (float t = 0; t < 1;) {
      t += 3 * Time::deltaTime;
      float b = EaseOutBack(0, 1, t);
      if (SliderRT) SliderRT->transform().SetLocalScale({0.7f * b, 0.7f * b, b});
      co_await NextFrame{};
    }
    for (float t = 0; t < 1;) {
      t += 4 * Time::deltaTime;
      float f = from + (to - from) * Clamp01(t);
      if (Slider) Slider->fillAmount = f;
      if (SliderPercent) SliderPercent->text = std::to_string(static_cast<int>(std::floor(f * 100.f + 1e-4f))) + "%";
      co_await NextFrame{};
    }
    if (reached) {
      if (BonusGO) {
        if (auto* anim = BonusGO->GetComponent<AnimatorComponent>()) {
          anim->SetEnabled(true);
          anim->SetTrigger("ShowBooster");
        }
      }
      if (BonusImg) {
        BonusImg->picture = BonuseSprites[static_cast<size_t>((n - 5) / 10)];
        BonusImg->color.a = 1.f;  // the reached booster shows over its hidden picture
      }
    }
  }

  // Reward.
  if (GemsForTheLevel) GemsForTheLevel->gameObject()->SetActive(true);
  int r = LevelReward();
  StartRoutine(AddGems(r, r));

  // Triple-reward control.
  if (x3RewardButRT) x3RewardButRT->gameObject()->SetActive(true);
  // Once the triple reward has paid (an ad taken while the control grows), the control stays
  // gone: growing it back would offer the reward a second time.
  for (float t = 0; t < 1 && !x3Paid_;) {
    t += 5 * Time::deltaTime;
    SetUniformScale(x3RewardButRT.Get(), 0.75f * EaseInOutQuad(0, 1, t));
    co_await NextFrame{};
  }
  co_await WaitSeconds{0.9};
  SetActive(NoThanks, true);
}

Routine UiManager::AddGems(int AddAmount, int ShowAmount) {
  int step = ShowAmount / 20;
  if (step <= 0) step = 1;  // a tiny reward still ends its count
  for (int i = 0; i < ShowAmount - AddAmount; i += step) {
    if (GemsForTheLevel) GemsForTheLevel->text = "+" + std::to_string(i);
    co_await NextFrame{};
  }
  if (GemsForTheLevel) GemsForTheLevel->text = "+" + std::to_string(ShowAmount);
  int gems = prefs::Get(keys::Gems) + AddAmount;
  prefs::Set(keys::Gems, gems);
  if (GemsTotal) GemsTotal->text = std::to_string(gems);
}

Routine UiManager::GameFailed() {
  log::Info("GameFailed");
  gameCondition = GameCondition::Failed;
  co_await WaitSeconds{0.25};
  if (EndGameBG) EndGameBG->gameObject()->SetActive(true);
  GameFinished = true;
  for (float t = 0; t < 1;) {
    t += 5 * Time::deltaTime;
    if (EndGameBG) EndGameBG->color = glm::vec4(0, 0, 0, t * 0.65f);
    co_await NextFrame{};
  }
  SetActive(LevelFailedText, true);
  co_await WaitSeconds{0.3};
  SetActive(RestartBut, true);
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
  if (GemsTotal) GemsTotal->text = "0";
}

void UiManager::x3Reward() {
  x3Paid_ = true;
  SetUniformScale(x3RewardButRT.Get(), 0);
  SetActive(NextBut, true);
  if (NoThanks) NoThanks->transform().SetLocalScale(glm::vec3(0.f));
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
    SetActive(multiplier5minBut, false);
    SetActive(multiplierTimerGO, true);
    SetActive(multiplier15minBut, left <= 300.f);
    int m = static_cast<int>(std::floor(t / 60.f));
    int sec = static_cast<int>(std::floor(t)) - 60 * m;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d", m, sec);
    if (GemsMultiplierTime) GemsMultiplierTime->text = buf;
  } else {
    SetActive(multiplier5minBut, true);
    SetActive(multiplierTimerGO, false);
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
      .Op("Getx3Reward", &UiManager::Getx3Reward)
      .Op("GemsMult5Mins", &UiManager::GemsMult5Mins)
      .Op("GemsMult15Mins", &UiManager::GemsMult15Mins)
      .Op("ClearGems", &UiManager::ClearGems)
      .Op("x3Reward", &UiManager::x3Reward)
      .Routine("ShowEndGame", &UiManager::ShowEndGame)
      .Routine("GameFailed", &UiManager::GameFailed)
      .Routine("SuccessVibr", &UiManager::SuccessVibr);
}
