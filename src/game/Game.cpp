#include "game/Game.h"

#include "game/Scenes.h"
#include "level/UiManager.h"
#include "shooting/Layers.h"
#include "platform/scene/SceneManager.h"

std::unique_ptr<gf::Application> MakeGame(gf::AppOptions opts) {
  ResetRunState();
  gf::SceneManager::Reset();
  RegisterGameTypes();
  RegisterTemplates();
  RegisterScenes();
  SetUpLayerMatrix();
  auto app = std::make_unique<gf::Application>(std::move(opts));
  app->stateProvider = [](nlohmann::json& j) {
    j["gameCondition"] = ToString(UiManager::gameCondition);
    j["cylindersCount"] = UiManager::CylindersCount();
    UiManager* ui = UiManager::instance.Get();
    j["layoutIndex"] = ui ? ui->layoutIndex() : -1;
    j["gameFinished"] = ui ? ui->GameFinished : false;
  };
  return app;
}
