#include "base/RunState.h"
#include "base/Tags.h"
#include "boosters/BoostersTypes.h"
#include "services/Services.h"
#include "game/Scenes.h"
#include "level/LevelTypes.h"
#include "meta/MetaTypes.h"
#include "platform/anim/AnimJson.h"
#include "platform/fx/FxSystem.h"
#include "platform/physics/Components.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Visuals.h"
#include "platform/ui/Ui.h"
#include "services/ServicesTypes.h"
#include "shooting/ShootingTypes.h"
#include "world/WorldTypes.h"

void RegisterGameTypes() {
  gf::RegisterUiTypes();
  gf::RegisterVisualTypes();
  gf::RegisterPhysicsTypes();
  gf::RegisterAnimTypes();
  gf::RegisterFxTypes();
  // Each folder lists its own behaviours.
  RegisterServicesTypes();
  RegisterMetaTypes();
  RegisterBoostersTypes();
  RegisterLevelTypes();
  RegisterShootingTypes();
  RegisterWorldTypes();
}

void RegisterTags() { tags::Declare(); }

void RegisterScenes() {
  gf::SceneManager::Register(kLevelScene, "Level", BuildLevelScene);
}

void ResetRunState() {
  // Every static of the game is a RunState, declared where it belongs (src/base/RunState.h).
  runstate::ResetAll();
  Services::ResetStatics();
}
