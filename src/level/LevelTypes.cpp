/*
 * Gathers the level behaviours' registrations into one call, which has to come before anything
 * looks these types up by name. The `Describe` methods pass type, field and operation names as
 * strings, so a new behaviour needs its own line here or another caller for its `Describe`.
 */
#include "level/LevelTypes.h"

#include "level/DebugWindow.h"
#include "level/FailScreen.h"
#include "level/GemsMultiplierTimer.h"
#include "level/LevelRewards.h"
#include "level/RemoteConfig.h"
#include "level/Settings.h"
#include "level/ShowMeOffer.h"
#include "level/UpgradeOffer.h"
#include "level/GemsMultiplier.h"
#include "level/Health.h"
#include "level/HitFeedback.h"
#include "level/LevelProgress.h"
#include "level/Tutorial.h"
#include "level/PlayHud.h"
#include "level/RateUsWindow.h"
#include "level/ReviveWindow.h"
#include "level/SpinWheel.h"
#include "level/UiManager.h"
#include "level/WinScreen.h"

void RegisterLevelTypes() {
  UiManager::Describe();
  LevelRewards::Describe();
  GemsMultiplierTimer::Describe();
  RemoteConfig::Describe();
  UpgradeOffer::Describe();
  Settings::Describe();
  ShowMeOffer::Describe();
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
  // This type and the next have no header of their own name above; they come in through the
  // others.
  ForTest::Describe();
  LoadingGameObject::Describe();
}
