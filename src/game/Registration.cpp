#include "base/Tags.h"
#include "boosters/Boosters.h"
#include "level/Health.h"
#include "level/ReviveWindow.h"
#include "services/AdManager.h"
#include "services/Haptics.h"
#include "services/Services.h"
#include "services/SoundsManager.h"
#include "game/Scenes.h"
#include "level/UiManager.h"
#include "meta/Background.h"
#include "platform/anim/AnimJson.h"
#include "platform/fx/FxSystem.h"
#include "platform/physics/Components.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Visuals.h"
#include "platform/ui/Ui.h"
#include "shooting/Ball.h"
#include "shooting/Cannon.h"
#include "world/Platform.h"
#include "world/Cylinder.h"

void RegisterGameTypes() {
  gf::RegisterUiTypes();
  gf::RegisterVisualTypes();
  gf::RegisterPhysicsTypes();
  gf::RegisterAnimTypes();
  gf::RegisterFxTypes();
  UiManager::Describe();
  Cylinder::Describe();
  CylinderWatching::Describe();
  Boosters::Describe();
  Background::Describe();
  Cannon::Describe();
  TwoBarrelsCannon::Describe();
  Ball::Describe();
  BallTrail::Describe();
  Platform::Describe();
  Obstacle::Describe();
  LoopingPathComponent::Describe();
  Obstacle_Mover::Describe();
  OutObstacle::Describe();
  Health::Describe();
  ReviveWindow::Describe();
  AdManager::Describe();
  SoundsManager::Describe();
  Haptics::Describe();
  HitAnimCallback::Describe();
  ParticleSystemCallback::Describe();
}

void RegisterTags() { tags::Declare(); }

void RegisterScenes() {
  gf::SceneManager::Register(kLevelScene, "Level", BuildLevelScene);
}

void ResetRunState() {
  UiManager::ResetStatics();
  Cannon::ResetStatics();
  BoosterHelper::ResetStatics();
  Background::Instance.Reset();
  Health::Value = 1;
  Health::Instance.Reset();
  ReviveWindow::Instance.Reset();
  AdManager::instance.Reset();
  AdManager::RewardFunc = nullptr;
  SoundsManager::instance.Reset();
  Haptics::instance.Reset();
  Services::ResetStatics();
}
