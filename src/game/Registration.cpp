#include <mutex>

#include "base/RunState.h"
#include "base/Tags.h"
#include "boosters/Boosters.h"
#include "level/Health.h"
#include "level/UpgradeOffer.h"
#include "boosters/BoostersTypes.h"
#include "services/Services.h"
#include "game/Scenes.h"
#include "game/ShowMePanel.h"
#include "level/LevelTypes.h"
#include "meta/MetaTypes.h"
#include "platform/anim/AnimJson.h"
#include "platform/fx/FxSystem.h"
#include "platform/physics/Components.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Visuals.h"
#include "platform/ui/Ui.h"
#include "services/ServicesTypes.h"
#include "shooting/ShootingTypes.h"
#include "shop/ShopTypes.h"
#include "world/WorldTypes.h"

namespace {
// The booster overlay sits below the level flow; the game hands it what it needs from there.
// The same for every game of the process, so set once: games may start on several threads.
void WireBoosters() {
  static std::once_flag wired;  // not run state: the wiring is the process's
  std::call_once(wired, [] {
    Boosters::TempPerkBonus = [](Perk p) { return UpgradeOffer::GetCurTempPerkBonus(static_cast<int>(p)); };
    Boosters::GrantLives = [] {
      if (Health* h = Health::Instance.Get()) h->ActiveteBooster(false);
      else Health::Value = 3;
    };
  });
}
}  // namespace

void RegisterGameTypes() {
  WireBoosters();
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
  RegisterShopTypes();
  ShowMePanel::Describe();
}

void RegisterTags() { tags::Declare(); }

void RegisterScenes() {
  // A scene is a template: "Scenes/<name>" under assets/, its behaviours registered above.
  auto fromTemplate = [](int index, const std::string& name) {
    gf::SceneManager::Register(index, name, [name](gf::Scene&) {
      Services::Get();  // the run-wide services, made by the first scene
      gf::Resources::InstantiateScene("Scenes/" + name);
    });
  };
  fromTemplate(kLevelScene, "Level");
  fromTemplate(kCannonShop, "CannonShop");
  fromTemplate(kHitShop, "HitShop");
  fromTemplate(kTrailShop, "TrailShop");
  fromTemplate(kBlockShop, "BlockShop");
  fromTemplate(kCoinPusher, "CoinPusher");
}

void ResetRunState() {
  // Every static of the game is a RunState, declared where it belongs (src/base/RunState.h).
  runstate::ResetAll();
  Services::ResetStatics();
}
