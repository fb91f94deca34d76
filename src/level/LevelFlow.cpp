#include "level/LevelFlow.h"

#include "level/FailedAttempts.h"
#include "level/HitFeedback.h"
#include "level/Health.h"
#include "level/ReviveWindow.h"
#include "level/UiManager.h"
#include "platform/core/Log.h"
#include "services/AdManager.h"

bool LevelFlow::ObstacleHitsCount() {
  // A won level is over too: a late ball must not fail it on the win screen.
  GameCondition c = UiManager::gameCondition;
  if (c == GameCondition::Failed || c == GameCondition::Finished) return false;
  ReviveWindow* rw = ReviveWindow::Instance.Get();
  return !(rw && rw->Opened());
}

void LevelFlow::NoteObstacleHit(gf::GameObject* obstacle, glm::vec3 point) {
  HitFeedback::ObstacleHit();
  if (UiManager* ui = UiManager::instance.Get())
    if (ui->Fail) ui->Fail->NoteCause(obstacle, point);
}

void LevelFlow::LifeLost() {
  Health* hp = Health::Instance.Get();
  if (!hp || !hp->ReduceLives()) return;
  ReviveWindow* rw = ReviveWindow::Instance.Get();
  AdManager* ad = AdManager::instance.Get();
  if (rw && !rw->Showed && ad && ad->RewardedVideoLoaded()) {
    rw->Show(&LevelFlow::Callback_CheckRevive);
  } else if (UiManager* ui = UiManager::instance.Get()) {
    FailedAttempts::Count();
    ui->StartRoutine("GameFailed");
  }
}

void LevelFlow::Callback_CheckRevive(bool revive) {
  if (revive) {
    if (Health* h = Health::Instance.Get()) h->ResetHealth();
    return;
  }
  gf::log::Trace("OnLevelFailed");
  FailedAttempts::Count();
  UiManager* ui = UiManager::instance.Get();
  if (!ui) return;
  // From the third failure on, the fail screen comes up with its "show me" rather than the
  // restart at once: otherwise a player who is always offered a revive would never see it.
  if (ui->ShowMeDue()) ui->StartRoutine("GameFailed");
  else ui->RestartButFunc();
}
