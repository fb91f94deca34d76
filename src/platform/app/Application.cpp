#include "platform/app/Application.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <random>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Random.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Types.h"
#include "platform/store/PrefsStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Ui.h"

namespace gf {
namespace {
// The run's application.
struct App {
  Application* app = nullptr;
};
Application*& TheApp() { return Context::Setup<App>().app; }
double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
// Taken while the program is loaded, before main(): the start the first frame is timed from.
const double g_startedAt = WallSeconds();
}  // namespace

#ifdef __EMSCRIPTEN__
void ReplayWebJournal();
#endif

Application* Application::Instance() { return TheApp(); }

Application::Application(AppOptions opts)
    : opts_(std::move(opts)), scene_(std::make_unique<Scene>()), loop_(*scene_) {
  TheApp() = this;
  Scene::SetCurrent(scene_.get());
}

Application::~Application() {
  EndRecording();  // a run ended by an error still says how long it was
  // Objects first (their destroy callbacks may still write the store), then the store.
  EndSideScene();
  scene_.reset();
  PrefsStore::Close();
  if (TheApp() == this) TheApp() = nullptr;
}

std::string CheckAssetDirs(const std::vector<std::filesystem::path>& dirs, const std::string& option) {
  for (const auto& d : dirs) {
    std::error_code ec;
    if (!std::filesystem::exists(d, ec)) return option + " " + d.string() + ": no such folder";
    if (!std::filesystem::is_directory(d, ec)) return option + " " + d.string() + ": not a folder";
  }
  return {};
}

void Application::Init() {
  if (std::string bad = CheckAssetDirs(opts_.assetDirs, "--assets"); !bad.empty()) throw AppExit(2, bad);
  if (!opts_.logFile.empty() && !log::SetFile(opts_.logFile)) throw AppExit(1, "cannot write the log file " + opts_.logFile);
  log::SetVerbose(opts_.verbose);
  Paths::SetDataDir(opts_.dataDir.empty() ? Paths::DefaultDataDir() : opts_.dataDir);
#ifndef __EMSCRIPTEN__
  {
    // Before anything is read or written there: a second game would play on a store the first
    // one writes, and lose what it earns.
    std::string why;
    bool busy = false;
    if (!lock_.Take(Paths::DataDir(), why, busy)) {
      if (busy) throw AppExit(DataLock::kBusyExitCode, why);
      log::Warn(why, "; going on without the lock");  // a read-only folder: play keeps to memory
    }
  }
#endif
  if (!opts_.record.empty()) {
    // A recording always has a seed, so it can be played back.
    if (!opts_.seed) opts_.seed = (static_cast<uint64_t>(std::random_device{}()) << 32) | std::random_device{}();
    record_ = std::make_unique<std::ofstream>(opts_.record);
    if (*record_) *record_ << "glassfall-record 1\nseed " << *opts_.seed << "\n" << std::flush;
    if (!*record_) {
      record_.reset();
      throw AppExit(1, "cannot write the recording " + opts_.record);
    }
  }
  if (opts_.seed) Random::Seed(*opts_.seed);
  Time::Reset();
  std::vector<std::filesystem::path> dirs = opts_.assetDirs;
  dirs.push_back(Paths::BuiltInAssets());
  Resources::SetSearchPaths(dirs);
  PrefsStore::Open(Paths::DataDir() / "prefs.db");
#ifdef __EMSCRIPTEN__
  ReplayWebJournal();
#endif
  SceneManager::AddBeforeLoad([] { PrefsStore::Instance().Flush(); });
  lastWall_ = WallSeconds();
}

void Application::LoadFirstScene() { SceneManager::LoadImmediately(*scene_, opts_.startScene); }

void Application::SetScriptedPointer(bool pressed, glm::vec2 pos) {
  scripted_ = true;
  scriptedPressed_ = pressed;
  scriptedPos_ = pos;
}

Scene& Application::BeginSideScene(Context* context) {
  EndSideScene();
  sideContext_ = context;
  side_ = std::make_unique<Scene>();
  sideLoop_ = std::make_unique<FrameLoop>(*side_);
  Scene::SetCurrent(side_.get());
  return *side_;
}

void Application::EndSideScene() {
  if (!side_) return;
  {
    std::optional<Context::Scope> in;
    if (sideContext_) in.emplace(*sideContext_);
    Scene::SetCurrent(side_.get());
    sideLoop_.reset();
    side_.reset();
  }
  sideContext_ = nullptr;
  Scene::SetCurrent(scene_.get());
}

void Application::Quit(int code) {
  if (!quit_) quit_ = code;
}

void Application::Frame() {
  Scene::SetCurrent(&scene());
  // Drivers (script, bot) act first: they may set the pointer, quit or start a side scene.
  // Each sees the run being played: the side scene's context while one has one.
  for (auto& d : drivers_) {
    if (quit_) return;
    std::optional<Context::Scope> in;
    if (side_ && sideContext_) in.emplace(*sideContext_);
    d->BeforeFrame(*this);
  }
  if (quit_) return;
  Scene& played = scene();
  FrameLoop& loop = side_ ? *sideLoop_ : loop_;
  std::optional<Context::Scope> in;  // the rest of the frame is the side run's
  if (side_ && sideContext_) in.emplace(*sideContext_);
  Scene::SetCurrent(&played);

  // 1. Input.
  input::PointerState window;
  Presenter::Events ev;
  if (presenter_) presenter_->Poll(window, ev);
  // A press that strays into a bar is let go.
  bool pressed = window.held && window.inside;
  glm::vec2 pos = window.position;
  if (ev.quit) {
    Quit(0);
    return;
  }
  paused_ = ev.paused;
  if (ev.escape && !(onEscape && onEscape())) {
#ifndef __EMSCRIPTEN__  // a page cannot close itself
    Quit(0);
    return;
#endif
  }
  if (scripted_) {
    pressed = scriptedPressed_;
    pos = scriptedPos_;
  }
  RecordPointer(pressed, pos);
  ++inputFrames_;
  if (pointerFilter) pointerFilter(pressed, pos);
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
    if (unscaled <= 0 || side_) unscaled = kFixedFrame;
  }
  if (paused_) unscaled = 0;
  loop.Step(
      unscaled,
      [&] {
        Pointer::BeginFrame(input::PointerState::Advance(Pointer::State(), pressed, pos));
        UiInput::Process(played);
      },
      [&] {
        if (presenter_) presenter_->Render(played);
      });
  if (opts_.seconds >= 0 && Time::time + 1e-9 >= opts_.seconds) Quit(0);
  if (Time::frameCount == 1) log::Debug("first frame done ", int((WallSeconds() - g_startedAt) * 1e3), " ms after the start");

#ifndef __EMSCRIPTEN__  // the browser calls each frame at its display's pace
  if (opts_.realtime || (presenter_ && presenter_->HasWindow())) Pace();
#endif
}

void Application::Pace() {
  // 60 frames per wall second on a fixed schedule: each deadline is the last one plus a frame,
  // so the time a frame takes does not move the next one. A display with vsync holds the swap
  // until its refresh and the deadline has passed by then; a run that falls more than a frame
  // behind starts the schedule afresh rather than rushing frames to catch up.
  double now = WallSeconds();
  deadline_ = deadline_ > 0 ? deadline_ + kFixedFrame : now + kFixedFrame;
  if (now > deadline_ + kFixedFrame) {
    deadline_ = now;
  } else if (deadline_ > now) {
    using namespace std::chrono;
    std::this_thread::sleep_until(steady_clock::time_point(duration_cast<steady_clock::duration>(duration<double>(deadline_))));
  }
  double done = WallSeconds();
  if (lastPaced_ > 0) intervals_.push_back(static_cast<float>(done - lastPaced_));
  lastPaced_ = done;
}

void Application::LogPacing() const {
  if (intervals_.size() < 2) return;
  std::vector<float> sorted = intervals_;
  std::sort(sorted.begin(), sorted.end());
  double total = 0;
  for (float d : sorted) total += d;
  float p99 = sorted[std::min(sorted.size() - 1, static_cast<size_t>(0.99 * double(sorted.size())))];
  char line[160];
  std::snprintf(line, sizeof line, "pacing: %zu frames, %.2f fps, frame interval median %.2f ms, 99th percentile %.2f ms, max %.2f ms",
                sorted.size(), double(sorted.size()) / total, 1e3 * sorted[sorted.size() / 2], 1e3 * p99, 1e3 * sorted.back());
  log::Info(line);
}

void Application::RunSeconds(double gameSeconds) {
  double end = Time::time + gameSeconds;
  while (!quit_ && Time::time + 1e-9 < end) Frame();
}

void Application::EndRecording() {
  if (!record_) return;
  *record_ << "end " << inputFrames_ << "\n";
  record_->close();
  if (record_->fail() && !recordFailed_) log::Error("cannot write the recording ", opts_.record);
  if (record_->fail()) recordFailed_ = true;
  record_.reset();
}

void Application::RecordPointer(bool pressed, glm::vec2 pos) {
  if (!record_ || (pressed == recPressed_ && (!pressed || pos == recPos_))) return;
  char line[96];
  std::snprintf(line, sizeof line, "%ld %s %.9g %.9g\n", inputFrames_, pressed ? "down" : "up", pos.x, pos.y);
  // On disk at once: a run that crashes or is killed still leaves its input behind.
  *record_ << line << std::flush;
  if (!*record_ && !recordFailed_) {
    recordFailed_ = true;
    log::Error("cannot write the recording ", opts_.record);
  }
  recPressed_ = pressed;
  recPos_ = pos;
}

#ifdef __EMSCRIPTEN__
namespace {
uint64_t g_syncedCommits = 0, g_syncedFiles = 0;
double g_lastFileSync = 0;
// Copies the data folder to IndexedDB when the store has written since the last copy, or when
// a file of the folder was replaced (the coin pusher's save, every 10th frame: such copies are
// at most two a second).
// The page keeps a copy of the store in localStorage, written at once (IndexedDB is written
// asynchronously and a closing page does not wait for it): the store's values as JSON.
void WriteWebJournal() {
  std::string prefs = PrefsStore::Instance().Dump().dump();
  EM_ASM({ Module.gfJournal && Module.gfJournal(UTF8ToString($0)); }, prefs.c_str());
}

void SyncDataFolder() {
  uint64_t c = PrefsStore::Instance().Commits();
  uint64_t files = FilesReplaced();
  double now = emscripten_get_now();
  bool fileDue = files != g_syncedFiles && now - g_lastFileSync >= 500.0;
  if (c == g_syncedCommits && !fileDue) return;
  g_syncedCommits = c;
  g_syncedFiles = files;
  g_lastFileSync = now;
  WriteWebJournal();
  EM_ASM(Module.gfSync && Module.gfSync(););
}
}  // namespace

// The page's journal (written by WriteWebJournal) is never older than the store IndexedDB gave
// back: the page leaves it at kJournalFile when there is one, and its values win.
void ReplayWebJournal() {
  static const char* kJournalFile = "/tmp/gf-journal-prefs.json";
  std::ifstream in(kJournalFile);
  if (!in) return;
  nlohmann::json journal = nlohmann::json::parse(in, nullptr, false);
  in.close();
  std::remove(kJournalFile);
  if (!journal.is_object()) {
    log::Error("store: the page's journal is not a JSON object; the store is used as IndexedDB kept it");
    return;
  }
  PrefsStore& store = PrefsStore::Instance();
  nlohmann::json now = store.Dump();
  int changed = 0;
  for (const auto& [key, v] : journal.items()) {
    auto have = now.find(key);
    if (have != now.end() && *have == v && have->is_number_float() == v.is_number_float()) continue;
    if (v.is_number_integer()) store.SetInt(key, v.get<std::int32_t>());
    else if (v.is_number_float()) store.SetFloat(key, v.get<float>());
    else if (v.is_string()) store.SetString(key, v.get<std::string>());
    else continue;
    ++changed;
  }
  for (const auto& [key, v] : now.items())
    if (!journal.contains(key)) store.DeleteKey(key), ++changed;
  if (changed) {
    log::Info("store: ", changed, " values restored from the page's journal");
    store.Flush();
  }
}

// The store's values as JSON, for the browser test (valid until the next call).
extern "C" EMSCRIPTEN_KEEPALIVE const char* gf_web_prefs() {
  static std::string text;
  text = PrefsStore::Instance().Dump().dump();
  return text.c_str();
}

// The page calls this when it is hidden or closed: what is pending goes to IndexedDB now.
extern "C" EMSCRIPTEN_KEEPALIVE void gf_web_flush() {
  PrefsStore::Instance().Flush();
  g_syncedCommits = PrefsStore::Instance().Commits();
  g_syncedFiles = FilesReplaced();
  WriteWebJournal();
  EM_ASM(Module.gfSync && Module.gfSync(););
}
#endif

int Application::Run() {
#ifdef __EMSCRIPTEN__
  // The browser owns the loop: a frame per animation frame. There is no writer thread here,
  // so the loop also writes the store when its half second is up. This call never returns.
  emscripten_set_main_loop_arg(
      [](void* self) {
        auto& app = *static_cast<Application*>(self);
        static double last = emscripten_get_now();
        double start = emscripten_get_now();
        try {
          app.Frame();
        } catch (const std::exception& e) {
          // Nothing above the loop catches here: end the run as the desktop's main() would.
          log::Error(e.what());
          emscripten_cancel_main_loop();
          gf_web_flush();
          EM_ASM({ Module.gfExited && Module.gfExited(1); });
          return;
        }
        EM_ASM({ Module.gfFrame($0, $1); }, emscripten_get_now() - start, start - last);
        last = start;
        PrefsStore::Instance().WriteIfDue();
        if (app.quitRequested()) {
          emscripten_cancel_main_loop();
          if (!app.opts_.screenshot.empty()) app.Screenshot(app.opts_.screenshot);
          gf_web_flush();
          EM_ASM({ Module.gfExited && Module.gfExited($0); }, app.exitCode());
          return;
        }
        SyncDataFolder();
      },
      this, 0, true);
#endif
  try {
    while (!quit_) Frame();
  } catch (const LoadError& e) {
    for (auto& d : drivers_) d->OnRunError(*this, e.what());
    throw;
  }
  LogPacing();
  EndRecording();
  // An output asked for and not written is a failed run, whatever the run itself did.
  bool outputFailed = recordFailed_;
  if (!opts_.screenshot.empty() && !Screenshot(opts_.screenshot)) outputFailed = true;
  PrefsStore::Instance().Flush();
  if (log::FileFailed()) outputFailed = true;
  return outputFailed && exitCode() == 0 ? 1 : exitCode();
}

bool Application::Screenshot(const std::string& path) {
  if (!presenter_) {
    log::Error("screenshot ", path, ": no renderer in this run");
    return false;
  }
  return presenter_->Screenshot(scene(), path);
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
  for (Graphic* g : UiInput::DrawOrder(scene())) {
    auto* t = dynamic_cast<Text*>(g);
    if (!t || t->EffectiveAlpha() <= 0.f) continue;
    if (!j.contains(t->name())) j[t->name()] = t->text;
  }
  return j;
}

}  // namespace gf
