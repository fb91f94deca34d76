#include "game/ShowMe.h"

#include "base/PrefsKeys.h"
#include "base/SceneIndex.h"
#include "game/ShowMePanel.h"
#include "level/Health.h"
#include "level/ShowMeOffer.h"
#include "level/UiManager.h"
#include "platform/core/Log.h"
#include "platform/audio/Mixer.h"
#include "platform/core/Random.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "platform/store/PrefsStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Ui.h"
#include "services/Services.h"

using namespace gf;

namespace {
constexpr double kFrame = Application::kFixedFrame;
}  // namespace

ShowMe::ShowMe(std::vector<std::filesystem::path> assetDirs) : assetDirs_(std::move(assetDirs)) {}

ShowMe::~ShowMe() {
  // A run that ends during a demonstration: its scene goes in its own context, then the context.
  if (!active_) return;
  if (Application* app = Application::Instance()) {
    app->pointerFilter = nullptr;
    app->EndSideScene();
  }
}

std::optional<Solution> ShowMe::SolutionFor(int layout) const {
  // A player's level has the checker's taps or none; the campaign's layout number is not its.
  if (!UiManager::PlayerLayout.value().empty()) {
    if (auto source = PlayerSolutionSource.value()) {
      PlayerSolutionSource = nullptr;
      PlayerSolution = source();
    }
    return PlayerSolution.value();
  }
  return LoadSolution(layout, assetDirs_);
}

bool ShowMe::Available(int layout) const {
  try {
    std::optional<Solution> s = SolutionFor(layout);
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
    s = SolutionFor(layout);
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
  const std::string playerLayout = UiManager::PlayerLayout.value(), playerName = UiManager::PlayerLevelName.value();
  // The player's level's taps were won as the first level of a fresh install.
  if (!playerLayout.empty()) layout = solution_.layout;

  // The fresh game the solution was recorded in, in a context of its own.
  player_ = &Context::Current();
  context_ = std::make_unique<Context>(*player_);  // a side run of the player's
  context_->Share<RealClock>(*player_);
  context_->Share<Mixer>(*player_);
  Context::Scope in(*context_);
  PrefsStore::OpenInMemory();
  Services::Mute(true);
  prefs::Set(keys::CurLevel, layout + 1);
  UiManager::PlayerLayout = playerLayout;  // its template is the run's, read by the side run too
  UiManager::PlayerLevelName = playerName;
  // Looks and sound only: the player's own.
  prefs::Set(keys::Sounds, sounds);
  prefs::Set(keys::Vibrations, vibrations);
  prefs::Set(keys::_backgroundId, background);
  ShowMeOffer::Demonstration = true;
  Random::Seed(solution_.seed);
  Scene& side = app.BeginSideScene(context_.get());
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
  // The demonstration's objects go in its own context; the rest is the player's again.
  app.EndSideScene();
  ended_ = std::move(context_);
  Context::Scope in(*player_);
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
  if (!app.InSideScene()) ended_.reset();
  if (!active_) {
    if (requested_ < 0) return true;
    const int layout = requested_;
    requested_ = -1;
    if (!Begin(app, layout)) return true;
  } else if (std::string ended = Watch(); !ended.empty()) {
    End(app, ended);
    return true;
  }
  // Each tap is held for one frame, as it was when it was recorded.
  Context::Scope in(*context_);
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

std::string ShowMe::Watch() {
  // What the last frame came to, in the demonstration's context.
  Context::Scope in(*context_);
  ShowMePanel* panel = Panel();
  if (panel && panel->skipped()) skip_ = true;
  if (skip_) return "skipped";
  if (SceneManager::LoadCount() != loads_) return "ended by a scene load";
  if (UiManager::gameCondition == GameCondition::Finished) {
    if (wonAt_ < 0) {
      wonAt_ = Time::time;
      if (panel) panel->ShowSolved();
    }
    if (Time::time - wonAt_ >= kHoldAfterWin) return "won";
  } else if (frame_ > 2 && (UiManager::gameCondition == GameCondition::Failed || Health::Value <= 0)) {
    return "not won (a ball met an obstacle)";
  } else if (Time::time > (solution_.taps.back().frame + 1) * kFrame + kGiveUpAfter) {
    return "not won (" + std::to_string(UiManager::CylindersCount()) + " cylinders left)";
  }
  if (frame_ == 1)
    if (UiManager* ui = UiManager::instance.Get(); ui && ui->Hud) {
      if (UiManager::PlayerLayout.value().empty()) ui->Hud->SetLevel(playerLevel_);
      else ui->Hud->SetPlayerLevel(UiManager::PlayerLevelName.value());
    }
  return {};
}
