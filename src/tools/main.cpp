#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "base/SceneIndex.h"
#include "editor/EditorTypes.h"
#include "editor/LevelEditor.h"
#include "editor/MyLevels.h"
#include "base/Language.h"
#include "game/Game.h"
#include "platform/audio/AudioCapture.h"
#include "platform/audio/AudioDevice.h"
#include "platform/context/Context.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SettingsFile.h"
#ifdef GF_HAVE_PRESENT
#include "platform/present/ScenePresenter.h"
#include "tools/ScreenCheck.h"
#endif
#include "platform/scene/StateHash.h"
#include "platform/scene/Types.h"
#include "platform/ui/Lang.h"
#include "tools/Bot.h"
#include "tools/LiveCheck.h"
#include "tools/CommandLine.h"
#include "tools/LayoutCheck.h"
#include "tools/LiveCheck.h"
#include "services/SoundsManager.h"
#include "tools/PusherBot.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {
namespace fs = std::filesystem;

// The page shows a run's end and its code (the browser has no exit status).
void ReportExit([[maybe_unused]] int code) {
#ifdef __EMSCRIPTEN__
  EM_ASM({ Module.gfExited && Module.gfExited($0); }, code);
#endif
}

// Plays the mixer without a device, a frame of sound for each frame of the game.
class CaptureDriver : public gf::FrameDriver {
 public:
  explicit CaptureDriver(gf::AudioCapture& c) : capture_(c) {}
  bool BeforeFrame(gf::Application&) override {
    capture_.Advance(gf::Application::kFixedFrame);
    return true;
  }

 private:
  gf::AudioCapture& capture_;
};

int Play(CommandLine& c) {
  gf::AppOptions& opts = c.app;
  std::optional<gf::Recording> recording;
  if (!c.replay.empty()) {
    recording = gf::Recording::Load(c.replay);
    opts.seed = recording->seed;
  }
  language::LoadTables();
  if (!c.lang.empty() && !gf::lang::Find(c.lang)) {
    // Known only once the tables are read; refused before anything is opened.
    std::string all;
    for (const std::string& code : gf::lang::Codes()) all += (all.empty() ? "" : ", ") + code;
    std::cerr << "glassfall: --lang needs one of " << all << ", got " << c.lang << "\n";
    return 2;
  }
  std::optional<gf::Json> editing;
  if (c.edit) {
    // Read before the game opens anything: a file that is no level is exit 1 naming it.
    if (!c.editFile.empty()) editing = mylevels::ReadLevelFile(c.editFile);
    opts.startScene = kEditor;
  }
  livecheck::Install(opts.assetDirs);  // the editor's checker, on the same assets
  auto app = MakeGame(opts);
  app->Init();
  if (c.level) {
    mylevels::Play(*c.level, "level code");
    livecheck::CheckForShowMe(*c.level);
  }
  if (c.edit) {
    std::string name = c.editFile.empty() ? "" : fs::path(c.editFile).stem().string();
    // A saved level keeps its name (saving writes it back); another file is edited as a copy.
    bool saved = !name.empty() && fs::path(c.editFile).parent_path().filename() == "MyLevels" && mylevels::ValidName(name);
    LevelEditor::OpenAtStart(editing, saved ? name : "");
  }
  language::Start();
  if (!c.lang.empty()) gf::lang::SetActive(c.lang);
  std::unique_ptr<gf::AudioDevice> audio;
#ifdef GF_HAVE_PRESENT
  try {
    app->SetPresenter(std::make_unique<gf::ScenePresenter>(!opts.headless));
  } catch (const std::exception& e) {
    // Play goes on without pictures; screenshots will say so.
    gf::log::Error("no renderer: ", e.what());
  }
#endif
  std::unique_ptr<gf::AudioCapture> capture;
  if (!c.captureAudio.empty()) {
    // Rendered in step with the game's fixed frames: the track is what a player would hear.
    capture = std::make_unique<gf::AudioCapture>();
    SoundsManager::WaitForMusic = true;
    app->AddDriver(std::make_unique<CaptureDriver>(*capture));
  } else if (app->presenter() && app->presenter()->HasWindow()) {
    audio = std::make_unique<gf::AudioDevice>();
    audio->Open();
  }
  if (!opts.script.empty()) app->AddDriver(gf::ScriptDriver::FromFile(opts.script));
  if (recording) app->AddDriver(std::make_unique<gf::ReplayDriver>(std::move(*recording)));
  if (c.autoplay && c.botScene == "pusher") {
    app->AddDriver(std::make_unique<PusherBot>(c.coins, c.report));
  } else if (c.autoplay) {
    auto bot = std::make_unique<Bot>(c.levels, c.report, true, c.botAds);
    bot->StopAfterAttempts(c.attempts);
    if (c.botPusher) app->AddDriver(std::make_unique<PusherVisits>(std::move(bot)));
    else app->AddDriver(std::move(bot));
  }
  app->LoadFirstScene();
  int code = app->Run();
  if (!opts.record.empty() || !c.replay.empty()) {
    char hash[32];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(gf::StateHash(app->scene())));
    std::cout << "state hash " << hash << " after " << app->inputFrames() << " frames\n";
  }
  if (audio) audio->Close();
  if (capture) {
    capture->Save(c.captureAudio);
    std::cout << "sound capture " << c.captureAudio << ": " << gf::Mixer::Main().Starts().size() << " voices, peak "
              << capture->Peak() << "\n";
    for (const auto& v : gf::Mixer::Main().Starts())
      std::cout << "  " << v.frame / 44100.0 << " s  " << v.clip << "  vol " << v.volume << " pitch " << v.pitch << "\n";
  }
  return code;
}

// A saved level written for an --assets folder, read as outside input on the way.
int ExportLevel(const CommandLine& c) {
  const CommandLine::ExportLevel& e = *c.exportLevel;
  gf::Paths::SetDataDir(c.app.dataDir.empty() ? gf::Paths::DefaultDataDir() : fs::path(c.app.dataDir));
  gf::Json layout = mylevels::Load(e.name);
  int n = e.n ? *e.n : mylevels::ExportFree(layout, e.dir);
  if (e.n) mylevels::Export(layout, e.dir, n);
  std::cout << "exported " << e.name << " as " << (fs::path(e.dir) / "Levels" / ("Level_" + std::to_string(n) + ".json")).string()
            << " (level " << n + 1 << " of an --assets folder)\n";
  return 0;
}

// The checker reads an assets folder; a folder of player levels is staged as one first.
int CheckLayouts(layoutcheck::Options o) {
  if (o.assetDirs.empty() || !mylevels::IsPlayerFolder(o.assetDirs.front())) return layoutcheck::Run(o, std::cout);
  const fs::path dir = o.assetDirs.front();
  if (o.saveSolutions) throw gf::AppExit(2, "--save-solutions writes beside an assets folder's Levels, not into " + dir.string());
  fs::path staged = fs::temp_directory_path() / ("glassfall-check-" + std::to_string(::getpid()));
  fs::remove_all(staged);
  struct Cleanup {
    fs::path p;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(p, ec);
    }
  } cleanup{staged};
  std::vector<std::string> names = mylevels::StageFolder(dir, staged);
  std::cout << "player levels in " << dir.string() << ":";
  for (size_t i = 0; i < names.size(); ++i) std::cout << (i ? "," : "") << " layout " << i << " " << names[i];
  std::cout << "\n";
  // A player's level that is a built-in one is no level of the player's own: compared with
  // the layouts the campaign plays with the other asset folders given.
  const std::vector<fs::path> rest(o.assetDirs.begin() + 1, o.assetDirs.end());
  o.others = [rest] { return livecheck::BuiltInSignatures(rest); };
  o.assetDirs.front() = staged;
  return layoutcheck::Run(o, std::cout);
}

int CheckScreens([[maybe_unused]] const CommandLine& c) {
#ifdef GF_HAVE_PRESENT
  screencheck::Options o;
  o.outDir = c.screensDir;
  o.verbose = c.app.verbose;
  if (!c.screenLanguages.empty()) o.languages = c.screenLanguages;
  if (!c.screenNames.empty()) o.only = c.screenNames;
  if (std::string why = screencheck::CheckOptions(o); !why.empty()) {
    std::cerr << "glassfall: " << why << "\n";
    return 2;
  }
  gf::log::SetQuiet(true);
  return screencheck::Run(o, std::cout);
#else
  std::cerr << "glassfall: --check-screens needs the renderer, which this build leaves out\n";
  return 2;
#endif
}

}  // namespace

static int Main(int argc, char** argv) {
  CommandLine c;
  try {
    c = ParseCommandLine(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << "glassfall: " << e.what() << "\n";
    PrintUsage(std::cerr);
    return 2;
  }
  if (c.help) {
    PrintUsage(std::cout);
    return 0;
  }
  try {
    if (c.check) {
      gf::log::SetQuiet(true);
      return CheckLayouts(c.checkOpts);
    }
    if (c.checkScreens) return CheckScreens(c);
    if (c.exportLevel) return ExportLevel(c);
    return Play(c);
  } catch (const gf::SettingsError& e) {
    std::cerr << "glassfall: " << e.what() << "\n";
    return e.fromCommandLine ? 2 : 1;
  } catch (const gf::ScriptError& e) {
    std::cerr << "glassfall: " << e.what() << "\n";
    return 2;
  } catch (const gf::AppExit& e) {  // a busy data folder, an output that cannot be opened
    std::cerr << "glassfall: " << e.what() << "\n";
    return e.code;
  } catch (const std::exception& e) {  // a load error or anything else
    std::cerr << "glassfall: " << e.what() << "\n";
    return 1;
  }
}

// In the browser Run() never comes back: a return here is a run that ended before its loop.
int main(int argc, char** argv) {
  // The run's state lives in this context until main returns; on the heap, since in the
  // browser main never returns and its stack is reused by the frames.
  auto game = std::make_unique<gf::Context>();
  gf::Context::Scope inGame(*game);
  InstallEditor();  // every game this process makes has the editor scene
  int code = Main(argc, argv);
  ReportExit(code);
  return code;
}
