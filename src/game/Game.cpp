/*
 * Builds the game's application and wires it to state kept outside it. MakeGame resets what an
 * earlier game left, applies the settings, makes the registrations, runs the setups that
 * AddFolderSetup collected, and then creates the application. The application owns the
 * demonstration driver, while the offer callbacks, the state dump and the escape handler reach it
 * through a plain pointer. The setup list belongs to the process, so it outlives each game and
 * sits behind a mutex.
 */
#include "game/Game.h"

#include "game/Scenes.h"
#include "game/ShowMe.h"
#include "level/Health.h"
#include "base/Wallet.h"
#include "level/FailedAttempts.h"
#include "level/ShowMeOffer.h"
#include "level/UiManager.h"
#include "shooting/Ball.h"
#include "shooting/Cannon.h"
#include "shop/CoinPusher.h"
#include "world/Cylinder.h"
#include "base/Layers.h"
#include "platform/core/Paths.h"
#include "platform/core/SettingsFile.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/ServiceSettings.h"
#include "platform/ui/Lang.h"
#include "services/Services.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {
struct FolderSetups {
  std::mutex lock;
  std::vector<FolderSetup> list;
};
// A function-local static is built on first use, so AddFolderSetup works even from a static
// initialiser in another source file.
FolderSetups& Setups() {
  static FolderSetups s;  // not run state: which folders are linked is the process's
  return s;
}

// The build's settings, the player's file over them, the command line over both.
gf::ServiceSettings ReadSettings(const gf::AppOptions& opts) {
  gf::SettingsFile f;
  f.Read((gf::Paths::BuiltInAssets() / "settings.ini").string());
  if (!opts.settingsFile.empty()) f.Read(opts.settingsFile);
  for (const auto& s : opts.settings) f.Set(s.key, s.value, s.option);
  return gf::ServiceSettings::From(f);
}
}  // namespace

void AddFolderSetup(FolderSetup setup) {
  std::lock_guard<std::mutex> hold(Setups().lock);
  if (std::find(Setups().list.begin(), Setups().list.end(), setup) == Setups().list.end()) Setups().list.push_back(setup);
}

std::unique_ptr<gf::Application> MakeGame(gf::AppOptions opts) {
  ResetRunState();
  Services::Configure(ReadSettings(opts));
  gf::SceneManager::Reset();
  RegisterGameTypes();
  RegisterTemplates();
  RegisterTags();
  RegisterScenes();
  {
    std::vector<FolderSetup> setups;
    {
      // Copied under the lock and run after its release: std::mutex is not recursive, so a setup
      // that called AddFolderSetup would otherwise deadlock.
      std::lock_guard<std::mutex> hold(Setups().lock);
      setups = Setups().list;
    }
    for (FolderSetup s : setups) s();
  }
  SetUpLayerMatrix();
  // Copied before opts is moved into the application, because ShowMe needs the folders too.
  std::vector<std::filesystem::path> assetDirs = opts.assetDirs;
  auto app = std::make_unique<gf::Application>(std::move(opts));
  // First of the drivers: a demonstration starts before the script or the bot look at the frame.
  auto showMe = std::make_unique<ShowMe>(std::move(assetDirs));
  ShowMe* demo = showMe.get();
  app->AddDriver(std::move(showMe));
  // Both callbacks hold demo without owning it, so they may be called only while this application
  // lives.
  ShowMeOffer::HasDemonstration = [demo](int layout) { return demo->Available(layout); };
  ShowMeOffer::StartDemonstration = [demo](int layout) { demo->Request(layout); };
  app->stateProvider = [demo](nlohmann::json& j) {
    j["gameCondition"] = ToString(UiManager::gameCondition);
    j["cylindersCount"] = UiManager::CylindersCount();
    UiManager* ui = UiManager::instance.Get();
    // -1 tells "no UiManager" apart from layout 0; the coin fields below do the same for the
    // pusher.
    j["layoutIndex"] = ui ? ui->layoutIndex() : -1;
    j["gameFinished"] = ui ? ui->GameFinished : false;
    auto cyl = nlohmann::json::array();
    for (auto* c : UiManager::AllCylinders) {
      glm::vec3 p = c->transform().position();
      cyl.push_back({p.x, p.y, p.z});
    }
    j["cylinders"] = cyl;
    j["balls"] = gf::Scene::Current()->FindComponents<Ball>().size();
    j["lives"] = Health::Value.value();
    CoinPusher* pusher = CoinPusher::Get();
    j["coins"] = pusher ? pusher->CoinCount() : -1;
    j["giftBalls"] = pusher ? static_cast<int>(pusher->Balls.size()) : -1;
    j["failedAttempts"] = FailedAttempts::Here();
    j["gems"] = Wallet::Balance();
    j["gemsLedger"] = Wallet::MovedJson();
    j["showMe"] = demo->running();
    j["showMeOutcome"] = demo->lastOutcome();
    j["language"] = gf::lang::Active().code;
  };
  // One press does one thing: a running demonstration is skipped first, then an open window is
  // closed. False means nothing here used the key.
  app->onEscape = [demo] {
    if (demo->running()) {
      demo->Skip();
      return true;
    }
    if (Cannon* c = Cannon::instance.Get(); c && c->PercsInfoBG && c->PercsInfoBG->activeSelf()) {
      c->ClosePercsWindow();
      return true;
    }
    return false;
  };
  return app;
}
