#include "level/UiManager.h"

#include "base/Perks.h"
#include "base/PrefsKeys.h"
#include "base/Wallet.h"
#include "boosters/Boosters.h"
#include "level/DebugWindow.h"
#include "level/FailedAttempts.h"
#include "level/HitFeedback.h"
#include "level/LevelRewards.h"
#include "level/RateUsWindow.h"
#include "level/ReviveWindow.h"
#include "level/ShowMeOffer.h"
#include "level/SpinWheel.h"
#include "meta/Background.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/HapticsDevice.h"
#include "base/BlockSkin.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "services/Services.h"
#include "services/SoundsManager.h"

using namespace gf;

void UiManager::Awake() {
  instance = this;
  Time::targetFrameRate = 60;
  BoosterHelper::BoostersObject()->Launch();
  CurBlockInd = prefs::Get(keys::CurCube);
  if (CurBlockInd >= 0 && CurBlockInd < static_cast<int>(BlockMeshes.size()))
    BlockSkins::Use({BlockMeshes[static_cast<size_t>(CurBlockInd)], BlockMaterials[static_cast<size_t>(CurBlockInd)]});
  else
    BlockSkins::UseNone();
  if (Hud) Hud->SetGems(Wallet::Balance());
  prefs::Set(keys::BoosterType, std::string("NoAds"));
  auto open = [] {
    Services::AppEvents().ActivateApp();
    Services::AppEvents().LogAppEvent("Open");
  };
  if (Services::AppEvents().IsInitialized()) open();
  else Services::AppEvents().Init(open);
  _forceLevel = -1;
  // The stored vibration and sound settings are applied by `Settings`, beside this controller.
  BoosterHelper::BoostersObject()->CheckForDisable();
  TargetList::LastGone.Add(this, [this] { noTargetLeft_ = true; }, Life());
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
  const std::string& player = PlayerLayout.value();
  GameObject* level = Resources::Instantiate(player.empty() ? LevelPath(layoutIndex_, DebugWindow::LevelsType()) : player);
  level->transform().SetLocalPosition(glm::vec3(0.f));
  if (Hud) {
    if (player.empty()) Hud->SetLevel(curLevel);
    else Hud->SetPlayerLevel(PlayerLevelName.value());
  }
  Services::Analytics().ProgressionEvent(AnalyticsClient::Progression::Start, "Level_" + std::to_string(curLevel));
  StartRoutine(ShowEndGame());
  if (UpgradeOffer* offer = gameObject()->GetComponent<UpgradeOffer>()) offer->Begin();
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
  // The target list says when its last target goes; a layout emptied within the first second
  // (or with no target at all) is won now.
  if (CylindersCount() <= 0) noTargetLeft_ = true;
  // A level that has just failed (its fail screen waits 0.25 s before it marks the attempt
  // over) must not also be won by a cylinder still falling.
  auto won = [this] {
    if (!noTargetLeft_) return false;
    if (CylindersCount() > 0) return noTargetLeft_ = false;  // a target came after the last went
    return !GameFinished && gameCondition != GameCondition::Failed;
  };
  co_await WaitUntil{won};
  co_await StartRoutine(WinSequence());
}

// The first bar fills in fifths over levels 1-5, later ones in tenths. Level 5 runs from 0.8 to 1,
// level 6 starts again at 0 and level 15 runs from 0.9 to 1, so the bar is full exactly on the
// levels where WinSequence opens a booster.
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

void UiManager::StoreWin(int n) {
  if (!PlayerLayout.value().empty()) {
    // A player's level is no step of the campaign: the gems it earned are stored already.
    winStored_ = true;
    return;
  }
  FailedAttempts::Clear();
  if (n == 5) prefs::Set(keys::OpenedBonuses, 1);
  else if (n == 15 || n == 25 || n == 35 || n == 45) prefs::Set(keys::OpenedBonuses, (n - 5) / 10 + 1);
  prefs::Add(keys::CurLevel, 1);
  winStored_ = true;
  gf::PrefsStore::Instance().WriteSoon();  // the win is progress: on disk now, not in the next batch
}

Routine UiManager::WinSequence() {
  if (ShowMeOffer::Demonstration) {
    // Shown, not played: the cylinders are gone and that is all there is to it.
    gameCondition = GameCondition::Finished;
    GameFinished = true;
    PlayFinishEffect();
    if (SoundsManager* sm = SoundsManager::instance.Get()) sm->WinSound();
    co_return;
  }
  int n = prefs::Get(keys::CurLevel);
  // A multiplier running at the win doubles this reward, even if it runs out on the win screen.
  bool multiplied = prefs::Get(keys::MultiplierTime) > 0;
  bool reached = n == 5 || n == 15 || n == 25 || n == 35 || n == 45;
  LevelRewards* rewards = gameObject()->GetComponent<LevelRewards>();
  int r = rewards ? rewards->PayWin(multiplied) : 0;
  StoreWin(n);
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
    if (rewards) rewards->ShowWinReward(r);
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

  // Reward: stored at the win, shown now.
  win->ShowReward();
  if (rewards) rewards->ShowWinReward(r);

  // Once the triple reward has paid (an ad taken while the control grows), the control stays
  // gone: growing it back would offer the reward a second time.
  if (!(rewards && rewards->TriplePaid())) co_await tween::Ended(win->GrowTripleReward());
  co_await WaitSeconds{0.9};
  win->ShowNoThanks();
}

Routine UiManager::GameFailed() {
  log::Trace("GameFailed");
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

bool UiManager::ShowMeDue() const { return ShowMeOffer::Due(layoutIndex_); }

Routine UiManager::SuccessVibr() {
  Services::HapticsPackage().Impact(ImpactStrength::Light);
  co_await WaitSeconds{0.06};
  Services::HapticsPackage().Impact(ImpactStrength::Medium);
  co_await WaitSeconds{0.06};
  Services::HapticsPackage().Impact(ImpactStrength::Heavy);
  co_await WaitSeconds{0.06};
  Services::HapticsPackage().Impact(ImpactStrength::Heavy);
}

void UiManager::OnDestroy() {
  TargetList::LastGone.Remove(this);
  if (instance.Get() == this) instance.Reset();
}

void UiManager::GameStart() {
  if (Hud) Hud->HideTapToStart();
  gameCondition = GameCondition::Started;
}

// The stored level is untouched, so the reloaded scene plays the same layout again.
void UiManager::RestartButFunc() { SceneManager::LoadScene(SceneManager::ActiveBuildIndex()); }

void UiManager::LoadNextLevel() {
  log::Trace("LoadNextLevel");
  Callback_LoadNextLevel();
}

void UiManager::Callback_LoadNextLevel() {
  log::Trace("Callback_LoadNextLevel");
  if (Background::Instance) Background::Instance->ChangeBackground();
  // A won level raised the number when the win was decided.
  if (!winStored_) prefs::Add(keys::CurLevel, 1);
  winStored_ = true;
  SceneManager::LoadScene(SceneManager::ActiveName());
}

void UiManager::ChangeScene(int ind) { SceneManager::LoadScene(ind); }

void UiManager::Describe() {
  RegisterType<UiManager>("UiManager")
      .Field("Hud", &UiManager::Hud)
      .Field("Win", &UiManager::Win)
      .Field("Fail", &UiManager::Fail)
      .Field("_forceLevel", &UiManager::_forceLevel)
      .Field("FinishPS", &UiManager::FinishPS)
      .Field("BlockMeshes", &UiManager::BlockMeshes)
      .Field("BlockMaterials", &UiManager::BlockMaterials)
      .Field("CameraAnim", &UiManager::CameraAnim)
      .Field("camera", &UiManager::camera)
      .Op("GameStart", &UiManager::GameStart)
      .Op("RestartButFunc", &UiManager::RestartButFunc)
      .Op("LoadNextLevel", &UiManager::LoadNextLevel)
      .Op("Callback_LoadNextLevel", &UiManager::Callback_LoadNextLevel)
      .Op("ChangeScene", &UiManager::ChangeScene)
      .Routine("ShowEndGame", &UiManager::ShowEndGame)
      .Routine("GameFailed", &UiManager::GameFailed)
      .Routine("SuccessVibr", &UiManager::SuccessVibr);
}
