#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "game/Game.h"
#include "level/UiManager.h"
#include "services/Services.h"
#include "platform/context/Context.h"
#include "platform/core/Log.h"
#include "platform/sdk/LocalHaptics.h"
#include "platform/store/PrefsStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Ui.h"

// The whole game, headless, with a fresh data folder and the test layouts before the built-in
// ones. Set store values in Prepare(), before the level scene is loaded.
class GameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    inContext_.emplace(context_);
    gf::log::SetQuiet(true);
    dataDir = std::filesystem::temp_directory_path() /
              ("gf-game-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(dataDir);
    gf::AppOptions o;
    o.headless = true;
    o.dataDir = dataDir;
    o.assetDirs = {std::filesystem::path(GF_TEST_ASSETS)};
    o.seed = 1;
    o.settings.push_back({"url_opener", "record", "the test fixture"});  // never a browser
    o.settings.push_back({"ads.fill", adFill, "the test fixture"});
    Configure(o);
    app = MakeGame(o);
    app->Init();
    Prepare();
    if (loadScene) app->LoadFirstScene();
  }
  void TearDown() override {
    app.reset();
    inContext_.reset();
    std::filesystem::remove_all(dataDir);
  }
  virtual void Configure(gf::AppOptions&) {}
  virtual void Prepare() {}
  gf::PrefsStore& Prefs() { return gf::PrefsStore::Instance(); }
  void Frames(int n) { app->RunFrames(n); }
  // Runs frames until game time reaches t (seconds since the start of the run).
  void RunUntil(double t) {
    while (gf::Time::time + 1e-9 < t && !app->quitRequested()) app->Frame();
  }
  UiManager* Ui() { return UiManager::instance.Get(); }
  // A rule's home in the level scene (beside the controller, or a panel's behaviour).
  template <class T>
  T* Home() {
    if (UiManager* ui = Ui())
      if (T* t = ui->gameObject()->GetComponent<T>()) return t;
    return app->scene().template FindComponent<T>(true);
  }
  gf::GameObject* Obj(const std::string& name) { return app->scene().FindIncludingInactive(name); }
  bool Shown(const std::string& name) {
    gf::GameObject* g = Obj(name);
    return g && g->activeInHierarchy();
  }
  // Clicks the active, interactable button on the object named so, as a tap on it would.
  void Press(const std::string& name) {
    gf::Button* b = gf::UiInput::FindButton(app->scene(), name);
    ASSERT_NE(b, nullptr) << name;
    b->Click();
  }
  // The desktop haptics package counts the pulses it gives.
  gf::LocalHaptics& Pulses() { return dynamic_cast<gf::LocalHaptics&>(Services::HapticsPackage()); }
  // Starts the ads network and loads a rewarded ad for the ad manager's unit, as its start-up
  // would; frames run until the ad is ready.
  void ReadyRewardedAd() {
    gf::AdsNetwork& ads = Services::Ads();
    const std::string& unit = Services::settings().rewardedAdUnit;
    if (ads.IsInitialized()) {
      ads.LoadRewardedAd(unit);
    } else {
      ads.SetSdkKey(Services::settings().sdkKey);
      ads.Initialize([&ads, unit] { ads.LoadRewardedAd(unit); });
    }
    for (int i = 0; i < 120 && !ads.IsRewardedAdReady(unit); ++i) app->Frame();
    ASSERT_TRUE(ads.IsRewardedAdReady(unit));
  }
  std::filesystem::path AnalyticsFile() const { return dataDir / "analytics.jsonl"; }
  std::filesystem::path AppEventsFile() const { return dataDir / "app-events.jsonl"; }

  std::filesystem::path dataDir;
  std::unique_ptr<gf::Application> app;
  bool loadScene = true;
  // How the local ad network fills: "none" for a game in which no ad is ever ready.
  std::string adFill = "fill";

 private:
  // Each test is a run of its own.
  gf::Context context_;
  std::optional<gf::Context::Scope> inContext_;
  static inline int counter_ = 0;
};
