#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "platform/context/Context.h"
#include "platform/input/Input.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/Scene.h"
#include "platform/store/DataLock.h"

namespace gf {

struct AppOptions {
  bool headless = false;
  bool realtime = false;
  std::filesystem::path dataDir;            // empty: the default data folder
  std::vector<std::filesystem::path> assetDirs;  // searched before the built-in assets
  std::string script;
  double seconds = -1;                      // stop after this much game time; <0 never
  std::optional<uint64_t> seed;
  std::string logFile;
  bool verbose = false;
  std::string screenshot;                   // write one at the end of the run
  int startScene = 0;
  // Read after the built-in settings file; then the command line's settings win key by key.
  std::string settingsFile;
  struct Setting {
    std::string key, value, option;  // option: the command-line option that gave it
  };
  std::vector<Setting> settings;
  std::string record;                       // write the seed and every pointer change here
};

// A start or a run that cannot go on: main prints the message and exits with `code`
// (docs/automation.md: 1 an output that cannot be written, 2 a bad option, 4 a busy data folder).
struct AppExit : std::runtime_error {
  AppExit(int c, const std::string& m) : std::runtime_error(m), code(c) {}
  int code;
};

// Empty when every folder given with --assets or --check-layouts is a folder, else why not.
std::string CheckAssetDirs(const std::vector<std::filesystem::path>& dirs, const std::string& option);

// Where pointer input and pictures come from: a window, an offscreen surface, or nothing.
class Presenter {
 public:
  virtual ~Presenter() = default;
  struct Events {
    bool quit = false;
    bool paused = false;  // minimised or unfocused: game time holds still
    bool screenshotKey = false;
    bool escape = false;
  };
  // Fills the pointer (UI units) and window events; returns false when it has no pointer.
  virtual bool Poll(input::PointerState& pointer, Events& ev) = 0;
  virtual void Render(Scene& scene) = 0;
  virtual bool Screenshot(Scene& scene, const std::string& path) = 0;
  virtual bool HasWindow() const = 0;
};

// Something that feeds input or inspects the game once per frame before input is read
// (the automation script, the bot, tests).
class FrameDriver {
 public:
  virtual ~FrameDriver() = default;
  // Returns false when it has nothing more to do. May set the pointer through the app.
  virtual bool BeforeFrame(class Application& app) = 0;
  // The run is ending on an error it cannot go on from (a template broken in play): the bot
  // reports the layout as broken. The error is thrown on afterwards.
  virtual void OnRunError(class Application&, const std::string& /*what*/) {}
};

// The main loop: one frame in the engine's order, headless with a fixed 1/60 s frame or paced.
class Application {
 public:
  static constexpr float kFixedFrame = 1.0f / 60.0f;

  explicit Application(AppOptions opts);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application* Instance();

  // Opens the store and the data folder, sets search paths; the game registers scenes then.
  // Throws AppExit when the data folder is taken by another game or an output cannot be opened.
  void Init();
  void LoadFirstScene();
  int Run();     // until quit; returns the exit code (1 when an output could not be written)
  void Frame();  // one frame
  void RunFrames(int n) {
    for (int i = 0; i < n && !quitRequested(); ++i) Frame();
  }
  void RunSeconds(double gameSeconds);  // frames until that much game time has passed

  void Quit(int code = 0);
  bool quitRequested() const { return quit_.has_value(); }
  int exitCode() const { return quit_.value_or(0); }

  // The scene being played: a side scene while one runs, else the main one.
  Scene& scene() { return side_ ? *side_ : *scene_; }
  Scene& mainScene() { return *scene_; }
  // A scene of its own, played instead of the main one until EndSideScene: the main scene and
  // everything in it hold still meanwhile (no frame, fixed step, routine or tween of theirs
  // runs). Side frames last the fixed 1/60 s even in a window, so what plays there repeats
  // exactly. With a context, the side scene is built, played and destroyed in it: a run of its
  // own with its own time, random streams, pointer, store and game state. Returns the new,
  // empty scene, made current.
  Scene& BeginSideScene(Context* context = nullptr);
  // Destroys the side scene (its objects hear the normal destroy path) and plays the main one.
  void EndSideScene();
  bool InSideScene() const { return side_ != nullptr; }
  Context* sideContext() const { return sideContext_; }  // the side scene's, while one has one
  // While set, the pointer the frame reads comes from here: it gets the pointer of the window
  // or the script and may replace it.
  std::function<void(bool& pressed, glm::vec2& pos)> pointerFilter;
  const AppOptions& options() const { return opts_; }
  void SetPresenter(std::unique_ptr<Presenter> p) { presenter_ = std::move(p); }
  Presenter* presenter() { return presenter_.get(); }
  void AddDriver(std::unique_ptr<FrameDriver> d) { drivers_.push_back(std::move(d)); }

  // Scripted pointer: held state for the coming frames (replaces the window's pointer).
  void SetScriptedPointer(bool pressed, glm::vec2 pos);
  void ClearScriptedPointer() { scripted_ = false; }
  // Frames whose input has been read so far: the clock of a recording.
  long inputFrames() const { return inputFrames_; }

  // Esc: the game closes its open panel and returns true; otherwise the run ends.
  std::function<bool()> onEscape;
  // The game adds its fields to dump-state through this.
  std::function<void(nlohmann::json&)> stateProvider;
  nlohmann::json DumpState();
  nlohmann::json DumpTexts();
  bool Screenshot(const std::string& path);

 private:
  AppOptions opts_;
  std::unique_ptr<Scene> scene_;
  FrameLoop loop_;
  std::unique_ptr<Scene> side_;
  std::unique_ptr<FrameLoop> sideLoop_;
  Context* sideContext_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  std::vector<std::unique_ptr<FrameDriver>> drivers_;
  std::optional<int> quit_;
  bool scripted_ = false;
  bool scriptedPressed_ = false;
  glm::vec2 scriptedPos_{0.f};
  bool paused_ = false;
  double lastWall_ = 0;
  // Pacing of a window or realtime run (wall seconds of the steady clock).
  void Pace();
  void LogPacing() const;
  double deadline_ = 0;
  double lastPaced_ = 0;
  std::vector<float> intervals_;  // between paced frames, for the closing line
  long inputFrames_ = 0;
  std::unique_ptr<std::ofstream> record_;
  bool recPressed_ = false;
  glm::vec2 recPos_{0.f};
  void RecordPointer(bool pressed, glm::vec2 pos);
  void EndRecording();
  bool recordFailed_ = false;
  DataLock lock_;
};

// A recorded run (--record): its seed, every pointer change with its frame, and its length.
//   glassfall-record 1
//   seed 12345
//   <frame> down|up <x> <y>
//   end <frames>
struct Recording {
  struct Event {
    long frame;
    bool pressed;
    glm::vec2 pos;
  };
  std::uint64_t seed = 0;
  std::vector<Event> events;
  long end = 0;
  // Throws ScriptError "FILE:LINE: message".
  static Recording Load(const std::string& path);
};

// Plays a recording back through the pointer and ends the run where the recording ended.
class ReplayDriver : public FrameDriver {
 public:
  explicit ReplayDriver(Recording r) : rec_(std::move(r)) {}
  bool BeforeFrame(Application& app) override;

 private:
  Recording rec_;
  size_t next_ = 0;
};

// The automation script: one command a line (see docs/automation.md).
class ScriptDriver : public FrameDriver {
 public:
  struct Command {
    int line;
    std::string name;
    std::vector<std::string> args;
    std::string rest;  // everything after the name (texts with spaces)
    std::vector<double> nums;  // the numeric arguments, checked when parsed
  };
  // Throws std::runtime_error "FILE:LINE: message" on a bad script.
  static std::vector<Command> Parse(const std::string& text, const std::string& file);
  ScriptDriver(std::vector<Command> cmds, std::string file);
  static std::unique_ptr<ScriptDriver> FromFile(const std::string& path);
  bool BeforeFrame(Application& app) override;

 private:
  bool Execute(Application& app, const Command& c);  // false: wait (come back next frame)
  [[noreturn]] void Fail(const Command& c, const std::string& msg, int code);
  std::vector<Command> cmds_;
  std::string file_;
  size_t pc_ = 0;
  // State of the command being waited on.
  bool waiting_ = false;
  double waitUntil_ = 0;
  long waitFrame_ = 0;
  int holdPhase_ = 0;
};

// A script that cannot run: names its file and line.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Raised by the script when an expectation does not hold (exit 3) or on a script error (2).
struct ScriptFailure {
  int code;
  std::string message;
};

}  // namespace gf
