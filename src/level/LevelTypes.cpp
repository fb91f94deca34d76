#include "level/LevelTypes.h"

#include "level/DebugWindow.h"
#include "level/FailScreen.h"
#include "level/GemsMultiplier.h"
#include "level/Health.h"
#include "level/HitFeedback.h"
#include "level/LevelProgress.h"
#include "level/MotionToggle.h"
#include "level/Tutorial.h"
#include "level/PlayHud.h"
#include "level/RateUsWindow.h"
#include "level/ReviveWindow.h"
#include "level/SpinWheel.h"
#include "level/UiManager.h"
#include "level/WinScreen.h"

void RegisterLevelTypes() {
  UiManager::Describe();
  PlayHud::Describe();
  WinScreen::Describe();
  FailScreen::Describe();
  GemsMultiplier::Describe();
  Health::Describe();
  ReviveWindow::Describe();
  SpinWheel::Describe();
  RateUsWindow::Describe();
  DebugWindow::Describe();
  HitFeedback::Describe();
  LevelProgress::Describe();
  Tutorial::Describe();
  MotionToggle::Describe();
  ForTest::Describe();
  LoadingGameObject::Describe();
}
