#include "level/LevelTypes.h"

#include "level/Health.h"
#include "level/ReviveWindow.h"
#include "level/UiManager.h"

void RegisterLevelTypes() {
  UiManager::Describe();
  Health::Describe();
  ReviveWindow::Describe();
}
