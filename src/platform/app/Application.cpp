#include "platform/app/Application.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Random.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "platform/store/PrefsStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Ui.h"

namespace gf {
namespace {
Application* g_app = nullptr;
double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
// Taken while the program is loaded, before main(): the start the first frame is timed from.
const double g_startedAt = WallSeconds();
}  // namespace

Application* Application::Instance() { return g_app; }

Application::Application(AppOptions opts)
    : opts_(std::move(opts)), scene_(std::make_unique<Scene>()), loop_(*scene_) {
  g_app = this;
  Scene::SetCurrent(scene_.get());
}

Application::~Application() {
  // Objects first (their destroy callbacks may still write the store), then the store.
  scene_.reset();
  PrefsStore::Close();
  if (g_app == this) g_app = nullptr;
}

void Application::Init() {
  if (!opts_.logFile.empty()) log::SetFile(opts_.logFile);
  log::SetVerbose(opts_.verbose);
  if (opts_.seed) Random::Seed(*opts_.seed);
  Time::Reset();
  Paths::SetDataDir(opts_.dataDir.empty() ? Paths::DefaultDataDir() : opts_.dataDir);
  std::vector<std::filesystem::path> dirs = opts_.assetDirs;
  dirs.push_back(Paths::BuiltInAssets());
  Resources::SetSearchPaths(dirs);
  PrefsStore::Open(Paths::DataDir() / "prefs.db");
  SceneManager::AddBeforeLoad([] { PrefsStore::Instance().Flush(); });
  lastWall_ = WallSeconds();
}

void Application::LoadFirstScene() { SceneManager::LoadImmediately(*scene_, opts_.startScene); }

void Application::SetScriptedPointer(bool pressed, glm::vec2 pos) {
  scripted_ = true;
  scriptedPressed_ = pressed;
  scriptedPos_ = pos;
}

void Application::Quit(int code) {
  if (!quit_) quit_ = code;
}

void Application::Frame() {
  Scene::SetCurrent(scene_.get());
  // Drivers (script, bot) act first: they may set the pointer or quit.
  for (auto& d : drivers_) {
    if (quit_) return;
    d->BeforeFrame(*this);
  }
  if (quit_) return;

  // 1. Input.
  bool pressed = false;
  glm::vec2 pos{0.f};
  Presenter::Events ev;
  if (presenter_) presenter_->Poll(pressed, pos, ev);
  if (ev.quit) {
    Quit(0);
    return;
  }
  paused_ = ev.paused;
  if (ev.escape && !(onEscape && onEscape())) {
    Quit(0);
    return;
  }
  if (scripted_) {
    pressed = scriptedPressed_;
    pos = scriptedPos_;
  }
  if (ev.screenshotKey) {
    auto path = Paths::DataDir() / ("screenshot-" + std::to_string(Time::frameCount) + ".png");
    if (Screenshot(path.string())) log::Info("screenshot saved to ", path.string());
  }

  // Time for this frame: fixed headless, real and capped in a window.
  float unscaled = kFixedFrame;
  if (opts_.realtime || (presenter_ && presenter_->HasWindow())) {
    double now = WallSeconds();
    unscaled = static_cast<float>(std::min(now - lastWall_, static_cast<double>(Time::kMaxFrameTime)));
    lastWall_ = now;
    if (unscaled <= 0) unscaled = kFixedFrame;
  }
  if (paused_) unscaled = 0;
  loop_.Step(
      unscaled,
      [&] {
        Pointer::BeginFrame(pressed, pos);
        UiInput::Process(*scene_);
      },
      [&] {
        if (presenter_) presenter_->Render(*scene_);
      });
  if (opts_.seconds >= 0 && Time::time + 1e-9 >= opts_.seconds) Quit(0);
  if (Time::frameCount == 1) log::Debug("first frame done ", int((WallSeconds() - g_startedAt) * 1e3), " ms after the start");

  if (opts_.realtime || (presenter_ && presenter_->HasWindow())) {
    // 60 frames per wall second: headless when asked, and in a window where vsync is off.
    double target = lastWall_ + kFixedFrame;
    double now = WallSeconds();
    if (target > now) std::this_thread::sleep_for(std::chrono::duration<double>(target - now));
  }
}

void Application::RunSeconds(double gameSeconds) {
  double end = Time::time + gameSeconds;
  while (!quit_ && Time::time + 1e-9 < end) Frame();
}

int Application::Run() {
  while (!quit_) Frame();
  if (!opts_.screenshot.empty()) Screenshot(opts_.screenshot);
  PrefsStore::Instance().Flush();
  return exitCode();
}

bool Application::Screenshot(const std::string& path) {
  if (!presenter_) {
    log::Error("screenshot ", path, ": no renderer in this run");
    return false;
  }
  return presenter_->Screenshot(*scene_, path);
}

nlohmann::json Application::DumpState() {
  nlohmann::json j;
  j["scene"] = SceneManager::ActiveName();
  j["buildIndex"] = SceneManager::ActiveBuildIndex();
  j["timeScale"] = Time::timeScale;
  j["frame"] = Time::frameCount;
  j["time"] = Time::time;
  j["unscaledTime"] = Time::unscaledTime;
  if (stateProvider) stateProvider(j);
  return j;
}

nlohmann::json Application::DumpTexts() {
  nlohmann::json j = nlohmann::json::object();
  for (Graphic* g : UiInput::DrawOrder(*scene_)) {
    auto* t = dynamic_cast<Text*>(g);
    if (!t || t->EffectiveAlpha() <= 0.f) continue;
    if (!j.contains(t->name())) j[t->name()] = t->text;
  }
  return j;
}

}  // namespace gf
