#include "boosters/Boosters.h"
#include "game/Scenes.h"
#include "level/UiManager.h"
#include "meta/Background.h"
#include "platform/physics/Components.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Visuals.h"
#include "platform/sdk/EventLog.h"
#include "platform/ui/Ui.h"
#include "shooting/Cannon.h"
#include "world/Cylinder.h"

void RegisterGameTypes() {
  gf::RegisterUiTypes();
  gf::RegisterVisualTypes();
  gf::RegisterPhysicsTypes();
  UiManager::Describe();
  Cylinder::Describe();
  CylinderWatching::Describe();
  Boosters::Describe();
  Background::Describe();
}

void RegisterScenes() {
  gf::SceneManager::Register(kLevelScene, "Level", BuildLevelScene);
}

void ResetRunState() {
  UiManager::ResetStatics();
  Cannon::ResetStatics();
  BoosterHelper::ResetStatics();
  Background::Instance.Reset();
  gf::AppEvents::ResetForTests();
}
