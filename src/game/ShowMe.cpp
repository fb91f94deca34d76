#include "game/ShowMe.h"

#include "base/PrefsKeys.h"
#include "base/SceneIndex.h"
#include "game/ShowMePanel.h"
#include "level/Health.h"
#include "level/ShowMeOffer.h"
#include "level/UiManager.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "platform/core/MainThread.h"
#include "platform/store/PrefsStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Ui.h"
#include "services/Services.h"

using namespace gf;

namespace {
// The services are the same for the player and the demonstration (muted while it plays); all
// other run state is the game's own and is reset for it.
bool GameState(const std::string& where) { return where.rfind("src/services/", 0) != 0; }

constexpr double kFrame = Application::kFixedFrame;
}  // namespace

ShowMe::ShowMe(std::vector<std::filesystem::path> assetDirs) : assetDirs_(std::move(assetDirs)) {}

ShowMe::~ShowMe() {
  // A run that ends during a demonstration: the store and the services' notices come back;
  // the rest goes with the run.
  if (!active_) return;
  if (Application* app = Application::Instance()) app->pointerFilter = nullptr;
  PrefsStore::RestoreAside();
  MainThread::Hold(false);
}

bool ShowMe::Available(int layout) const {
  try {
    std::optional<Solution> s = LoadSolution(layout, assetDirs_);
    return s && !s->taps.empty();
  } catch (const std::exception& e) {
    log::Warn("show me: ", e.what());
    return false;
  }
}

void ShowMe::Skip() {
  if (active_) skip_ = true;
}

ShowMePanel* ShowMe::Panel() const {
  if (!active_) return nullptr;
  Application* app = Application::Instance();
  GameObject* g = app ? app->scene().FindIncludingInactive("ShowMeBanner") : nullptr;
  return g ? g->GetComponent<ShowMePanel>() : nullptr;
}

bool ShowMe::Begin(Application& app, int layout) {
  std::optional<Solution> s;
  try {
    s = LoadSolution(layout, assetDirs_);
  } catch (const std::exception& e) {
    log::Error("show me: ", e.what());
    return false;
  }
  if (!s || s->taps.empty()) {
    log::Error("show me: layout ", layout, " has no stored solution");
    return false;
  }
  solution_ = std::move(*s);
  const int sounds = prefs::Get(keys::Sounds), vibrations = prefs::Get(keys::Vibrations);
  const int background = prefs::Get(keys::_backgroundId);
  playerLevel_ = prefs::Get(keys::CurLevel);

  // The player's world as it is.
  runState_.emplace(GameState);
  clock_ = {Time::time,      Time::fixedTime,   Time::deltaTime,      Time::timeScale,
            Time::fixedDeltaTime, Time::inFixedStep, Time::targetFrameRate};
  random_ = Random::Engine();
  effects_ = Random::EffectsEngine();

  // The fresh game the solution was recorded in.
  PrefsStore::SetAside();
  MainThread::Hold(true);
  Services::Mute(true);
  runState_->ResetPicked();
  prefs::Set(keys::CurLevel, layout + 1);
  // Looks and sound only: the player's own.
  prefs::Set(keys::Sounds, sounds);
  prefs::Set(keys::Vibrations, vibrations);
  prefs::Set(keys::_backgroundId, background);
  ShowMeOffer::Demonstration = true;
  Time::time = Time::fixedTime = 0;
  Time::deltaTime = 0;
  Time::timeScale = 1;
  Time::fixedDeltaTime = 0.02f;
  Time::inFixedStep = false;
  Time::targetFrameRate = 60;
  Random::Seed(solution_.seed);
  Pointer::Reset();
  UiInput::Reset();
  Scene& side = app.BeginSideScene();
  SceneManager::LoadImmediately(side, kLevelScene);
  if (GameObject* canvas = side.FindIncludingInactive("Canvas")) Resources::Instantiate("UI/ShowMeBanner", canvas);

  active_ = true;
  next_ = 0;
  frame_ = 0;
  pressed_ = false;
  pos_ = glm::vec2(0.f);
  realHeld_ = false;
  skip_ = false;
  wonAt_ = -1;
  loads_ = SceneManager::LoadCount();
  ++count_;
  app.pointerFilter = [this](bool& pressed, glm::vec2& pos) {
    // The player's finger only reaches the skip control; the frame sees the solution's.
    if (pressed && !realHeld_)
      if (ShowMePanel* p = Panel(); p && p->OverSkip(pos)) skip_ = true;
    realHeld_ = pressed;
    pressed = pressed_;
    pos = pos_;
  };
  log::Info("show me: layout ", layout, ", ", solution_.taps.size(), " taps, seed ", solution_.seed);
  return true;
}

void ShowMe::End(Application& app, const std::string& outcome) {
  app.pointerFilter = nullptr;
  // The demonstration's objects go while its own state still stands.
  app.EndSideScene();
  runState_->Restore();
  runState_.reset();
  Time::time = clock_.time;
  Time::fixedTime = clock_.fixedTime;
  Time::deltaTime = clock_.deltaTime;
  Time::timeScale = clock_.timeScale;
  Time::fixedDeltaTime = clock_.fixedDeltaTime;
  Time::inFixedStep = clock_.inFixedStep;
  Time::targetFrameRate = clock_.targetFrameRate;
  Random::Engine() = random_;
  Random::EffectsEngine() = effects_;
  PrefsStore::RestoreAside();
  Services::Mute(false);
  MainThread::Hold(false);
  Pointer::Reset();
  UiInput::Reset();
  active_ = false;
  outcome_ = outcome;
  log::Info("show me: layout ", solution_.layout, " ", outcome, "; the level restarts");
  // The player's own attempt, as the restart control would start it.
  if (UiManager* ui = UiManager::instance.Get()) ui->RestartButFunc();
  else SceneManager::LoadScene(kLevelScene);
}

bool ShowMe::BeforeFrame(Application& app) {
  if (!active_) {
    if (requested_ < 0) return true;
    const int layout = requested_;
    requested_ = -1;
    if (!Begin(app, layout)) return true;
  } else {
    // What the last frame came to.
    ShowMePanel* panel = Panel();
    if (panel && panel->skipped()) skip_ = true;
    if (skip_) return End(app, "skipped"), true;
    if (SceneManager::LoadCount() != loads_) return End(app, "ended by a scene load"), true;
    if (UiManager::gameCondition == GameCondition::Finished) {
      if (wonAt_ < 0) {
        wonAt_ = Time::time;
        if (panel) panel->ShowSolved();
      }
      if (Time::time - wonAt_ >= kHoldAfterWin) return End(app, "won"), true;
    } else if (frame_ > 2 && (UiManager::gameCondition == GameCondition::Failed || Health::Value <= 0)) {
      return End(app, "not won (a ball met an obstacle)"), true;
    } else if (Time::time > (solution_.taps.back().frame + 1) * kFrame + kGiveUpAfter) {
      return End(app, "not won (" + std::to_string(UiManager::CylindersCount()) + " cylinders left)"), true;
    }
    if (frame_ == 1)
      if (UiManager* ui = UiManager::instance.Get(); ui && ui->Hud) ui->Hud->SetLevel(playerLevel_);
  }
  // Each tap is held for one frame, as it was when it was recorded.
  if (pressed_) {
    pressed_ = false;
  } else if (next_ < solution_.taps.size() && solution_.taps[next_].frame == frame_) {
    pressed_ = true;
    pos_ = solution_.taps[next_].pos;
    if (ShowMePanel* p = Panel()) p->ShowTap(pos_);
    ++next_;
  }
  ++frame_;
  return true;
}
