#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "base/RunState.h"
#include "game/Solution.h"
#include "platform/context/Context.h"
#include "platform/app/Application.h"

class ShowMePanel;

// "Show me": the fail screen offers it after the third failed attempt on a level, and this
// plays the layout's stored solution for the player to watch, then restarts the level.
//
// A stored solution wins only in the game it was recorded in: a fresh install (no store, the
// default cannon, no perks or boosters), run state at its start, its seed, game time from 0
// and 1/60 s frames. So it plays in a side scene of a game context of its own: an empty store,
// every run-state value at its start, fresh services with analytics and app events muted, the
// random streams seeded, game time from 0. It shares the run's real clock and loudspeaker only.
// The player's scene and context hold still meanwhile; afterwards the side context goes as a
// whole (nothing of the demonstration is paid, stored or reported) and the level restarts.
class ShowMe : public gf::FrameDriver {
 public:
  static constexpr double kHoldAfterWin = 1.5;  // game seconds the cleared layout stays on screen
  static constexpr double kGiveUpAfter = 20.0;  // seconds after the last tap with the layout not cleared

  // The taps that win the player's level playing now (UiManager::PlayerLayout), as the layout
  // checker won it in a fresh game; none: that level has no demonstration.
  static inline RunState<std::optional<Solution>> PlayerSolution;
  // Or where to get them: asked once, the first time they are needed (it may wait for a check
  // still running), so whether "show me" is offered never depends on how fast a thread was.
  static inline RunState<std::function<std::optional<Solution>()>> PlayerSolutionSource;

  explicit ShowMe(std::vector<std::filesystem::path> assetDirs);
  ~ShowMe() override;
  bool BeforeFrame(gf::Application& app) override;

  // The stored solution of a layout reads (the fail screen offers "show me" only then).
  bool Available(int layout) const;
  // Starts at the next frame.
  void Request(int layout) { requested_ = layout; }
  bool running() const { return active_; }
  void Skip();
  // How the last demonstration ended: "won", "skipped", "not won (...)", "ended by a scene load".
  const std::string& lastOutcome() const { return outcome_; }
  long demonstrations() const { return count_; }

 private:
  bool Begin(gf::Application& app, int layout);
  // The stored solution of a layout, or the player's level's; throws for a bad stored file.
  std::optional<Solution> SolutionFor(int layout) const;
  void End(gf::Application& app, const std::string& outcome);
  // How the demonstration has ended by now; empty while it plays on.
  std::string Watch();
  ShowMePanel* Panel() const;

  std::vector<std::filesystem::path> assetDirs_;
  int requested_ = -1;
  bool active_ = false;
  Solution solution_;
  size_t next_ = 0;    // the next tap
  int frame_ = 0;      // frames of the demonstration so far
  bool pressed_ = false;
  glm::vec2 pos_{0.f};
  bool realHeld_ = false;
  bool skip_ = false;
  double wonAt_ = -1;
  long loads_ = 0;
  int playerLevel_ = 0;
  std::string outcome_;
  long count_ = 0;

  // The demonstration's run, and the player's it is part of. One that has ended goes at the
  // next frame: it may still be current while the frame that ended it is driven.
  std::unique_ptr<gf::Context> context_, ended_;
  gf::Context* player_ = nullptr;
};
