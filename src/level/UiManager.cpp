#include "level/UiManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "boosters/Boosters.h"
#include "level/DebugWindow.h"
#include "level/HitFeedback.h"
#include "level/RemoteConfig.h"
#include "level/SpinWheel.h"
#include "level/RateUsWindow.h"
#include "level/ReviveWindow.h"
#include "platform/fx/ParticleSystem.h"
#include "services/AdManager.h"
#include "services/SoundsManager.h"
#include "base/Perks.h"
#include "base/PrefsKeys.h"
#include "meta/Background.h"
#include "platform/audio/Mixer.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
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
  GameObject* level = Resources::Instantiate(LevelPath(layoutIndex_, DebugWindow::LevelsType()));
  level->transform().SetLocalPosition(glm::vec3(0.f));
  if (Hud) Hud->SetLevel(curLevel);
  Services::Analytics().ProgressionEvent(AnalyticsClient::Progression::Start, "Level_" + std::to_string(curLevel));
  StartRoutine(ShowEndGame());
  CannonUpgradeLogicCoroutine = StartRoutine(CannonUpgradeLogic());
  UpdatePerksBadges();
  if (camera) BoosterHelper::BoostersObject()->SetWorldCamera(camera.Get());
  if (RateUsWindow* r = RateUsWindow::Instance.Get()) r->Show();
}

std::string UiManager::LevelPath(int layout, int levelSet) {
  const std::string file = "/Level_" + std::to_string(layout);
  if (levelSet >= 1) {
    std::string chosen = "Levels" + std::to_string(levelSet) + file;
    if (Resources::Exists(chosen)) return chosen;
    log::Info("level set ", levelSet, " has no ", chosen, "; the built-in layout plays");
  }
  return "Levels" + file;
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

int UiManager::LevelReward() { return LevelReward(prefs::Get(keys::MultiplierTime) > 0); }

int UiManager::LevelReward(bool multiplied) {
  double base = 3.0 * prefs::Get(keys::LvlIncome);
  if (multiplied) base *= 2;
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
  // The confetti always took one seed of the effects stream, and what follows depends on it.
  Random::EffectsEngine()();
  if (HitFeedback::MotionReduced()) return;
  FinishPS->SetActive(true);
  HitFeedback::PlayApart(FinishPS->GetComponent<ParticleSystem>());
}

Routine UiManager::WinSequence() {
  if (Demonstration) {
    // Shown, not played: the cylinders are gone and that is all there is to it.
    gameCondition = GameCondition::Finished;
    GameFinished = true;
    PlayFinishEffect();
    if (SoundsManager* sm = SoundsManager::instance.Get()) sm->WinSound();
    co_return;
  }
  FailedAttempts = 0;
  int n = prefs::Get(keys::CurLevel);
  // A multiplier running at the win doubles this reward, even if it runs out on the win screen.
  bool multiplied = prefs::Get(keys::MultiplierTime) > 0;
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
  // The wheel's entry and badges sit where the praise banner and the card come in.
  if (SpinWheel* wheel = scene().FindComponent<SpinWheel>()) wheel->HideForWin();
  WinScreen* win = Win.Get();
  if (!win) {
    // A scene without a win screen still pays the level.
    int r = LevelReward();
    StartRoutine(AddGems(r, r));
    co_return;
  }

  win->SetPraise(ChoosePraise(HitFeedback::report));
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
  int r = LevelReward(multiplied);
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
  if (ShowMeDue()) Fail->OfferShowMe(true);
}

bool UiManager::ShowMeDue() const {
  return !Demonstration && FailedAttemptsHere() >= SHOW_ME_AFTER && HasDemonstration && HasDemonstration(layoutIndex_);
}

void UiManager::CountFailedAttempt() {
  if (Demonstration) return;
  int level = prefs::Get(keys::CurLevel);
  if (FailedLevel != level) {
    FailedLevel = level;
    FailedAttempts = 0;
  }
  ++FailedAttempts;
}

int UiManager::FailedAttemptsHere() { return FailedLevel == prefs::Get(keys::CurLevel) ? FailedAttempts.value() : 0; }

void UiManager::ShowMe() {
  if (StartDemonstration && !Demonstration) StartDemonstration(layoutIndex_);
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

namespace {
// Straight towards `to` by at most `step` UI units, or onto it when nearer.
glm::vec2 MoveTowards(glm::vec2 from, glm::vec2 to, float step) {
  glm::vec2 d = to - from;
  float len = glm::length(d);
  return len <= step || len == 0.f ? to : from + d / len * step;
}
float SignOf(float v) { return v < 0 ? -1.f : 1.f; }  // 0 counts as positive
bool Running(int kind) {
  for (const auto& p : UiManager::temporaryPerks)
    if (p.ind == kind) return true;
  return false;
}
}  // namespace

Routine UiManager::CannonUpgradeLogic() {
  if (CannonUpgDla == -100.f) CannonUpgDla = static_cast<float>(prefs::Get(keys::CannonUpgDla));
  while (CannonUpgDla > 0) {
    CannonUpgDla = CannonUpgDla - Time::deltaTime;
    co_await NextFrame{};
  }
  for (auto& b : CannonUpgButs) SetActive(b, false);
  if (CannonUpgRoot) CannonUpgRoot->gameObject()->SetActive(true);
  UpgPerkInd = Random::Range(0, 6);
  // With every kind running there is nothing to offer: the root stays, empty, for this scene.
  if (temporaryPerks.size() > 5) co_return;
  while (Running(UpgPerkInd)) UpgPerkInd = Random::Range(0, 6);
  SetActive(CannonUpgButs[static_cast<size_t>(UpgPerkInd)], true);
  auto pos = [this] { return CannonUpgRoot ? CannonUpgRoot->anchoredPosition : glm::vec2(0.f); };
  auto place = [this](glm::vec2 p) {
    if (CannonUpgRoot) CannonUpgRoot->anchoredPosition = p;
  };
  glm::vec2 target{Random::Range(-70.f, 50.f), Random::Range(-170.f, 170.f)};
  for (float t = 0; t < 1;) {
    t += 0.0625f * Time::deltaTime;
    place(MoveTowards(pos(), target, 1.5f));
    if (glm::length(pos() - target) < 0.01f)
      target = {-Random::Range(10.f, 50.f) * SignOf(target.x), -Random::Range(30.f, 170.f) * SignOf(target.y)};
    co_await NextFrame{};
  }
  target = {200.f, Random::Range(-170.f, 170.f)};
  for (float t = 0; t < 1;) {
    t += Time::deltaTime / 5;
    place(MoveTowards(pos(), target, 1.5f));
    co_await NextFrame{};
  }
  CannonUpgDla = static_cast<float>(prefs::Get(keys::CannonUpgDla));
  CannonUpgradeLogicCoroutine = StartRoutine(CannonUpgradeLogic());
}

void UiManager::CannonUpgradeRV() {
  SetActive(CannonUpgButs[static_cast<size_t>(std::clamp(UpgPerkInd, 0, 5))], false);
  if (CannonUpgRoot) CannonUpgRoot->gameObject()->SetActive(false);
  if (AdManager* ad = AdManager::instance.Get())
    ad->ShowRewardedVideo({{"placement", "CannonUpgrade-" + std::to_string(UpgPerkInd)}},
                          [self = Ref<UiManager>(this)] {
                            if (UiManager* u = self.Get()) u->CannonUpgrade();
                          });
}

void UiManager::CannonUpgrade() {
  // A kind already running (a second payout of one ad) runs its full time again instead of twice.
  bool renewed = false;
  for (auto& p : temporaryPerks)
    if (p.ind == UpgPerkInd) {
      p.time = kTempPerkSeconds;
      renewed = true;
    }
  if (!renewed) temporaryPerks.push_back({UpgPerkInd, kTempPerkSeconds});
  StopRoutine(CannonUpgradeLogicCoroutine);
  CannonUpgradeLogicCoroutine = StartRoutine(CannonUpgradeLogic());
  UpdatePerksBadges();
}

void UiManager::SettingsBut() {
  for (GameObject* g : {SettingsPanel.Get(), Multiplier ? Multiplier->gameObject() : nullptr, SpinWheelGO.Get()})
    if (g) g->SetActive(!g->activeSelf());
}

void UiManager::VibrationsBut() {
  bool on = prefs::Get(keys::Vibrations) == 0;
  prefs::Set(keys::Vibrations, on ? 1 : 0);
  Services::HapticsPackage().SetHapticsActive(on);
  if (Hud) Hud->ShowSettings(on, prefs::Get(keys::Sounds) != 0);
}

void UiManager::SoundsBut() {
  bool on = prefs::Get(keys::Sounds) == 0;
  Mixer::Main().SetMasterVolume(on ? 1.f : 0.f);
  prefs::Set(keys::Sounds, on ? 1 : 0);
  if (Hud) Hud->ShowSettings(prefs::Get(keys::Vibrations) == 1, on);
}

void UiManager::OpenAllInShop() {
  prefs::Set(keys::OpenedCannons, 12);
  prefs::Set(keys::OpenedHits, 9);
  prefs::Set(keys::OpenedTrails, 9);
}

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
      .Op("ShowMe", &UiManager::ShowMe)
      .Op("Getx3Reward", &UiManager::Getx3Reward)
      .Op("GemsMult5Mins", &UiManager::GemsMult5Mins)
      .Op("GemsMult15Mins", &UiManager::GemsMult15Mins)
      .Op("ClearGems", &UiManager::ClearGems)
      .Op("x3Reward", &UiManager::x3Reward)
      .Field("CannonUpgRoot", &UiManager::CannonUpgRoot)
      .Field("CannonUpgButs", &UiManager::CannonUpgButs)
      .Field("SpinWheelGO", &UiManager::SpinWheelGO)
      .Field("SettingsPanel", &UiManager::SettingsPanel)
      .Op("CannonUpgradeRV", &UiManager::CannonUpgradeRV)
      .Op("CannonUpgrade", &UiManager::CannonUpgrade)
      .Op("SettingsBut", &UiManager::SettingsBut)
      .Op("VibrationsBut", &UiManager::VibrationsBut)
      .Op("SoundsBut", &UiManager::SoundsBut)
      .Op("OpenAllInShop", &UiManager::OpenAllInShop)
      .Routine("CannonUpgradeLogic", &UiManager::CannonUpgradeLogic)
      .Routine("ShowEndGame", &UiManager::ShowEndGame)
      .Routine("GameFailed", &UiManager::GameFailed)
      .Routine("SuccessVibr", &UiManager::SuccessVibr);
}
