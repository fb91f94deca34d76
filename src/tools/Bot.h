#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/app/Application.h"

// Plays the game through the pointer, as a finger would: taps when a shot is likely to hit a
// cylinder and unlikely to meet an obstacle, goes on after a win, restarts after a failure.
class Bot : public gf::FrameDriver {
 public:
  struct Attempt {
    int level = 0;
    int layout = 0;
    std::string result;  // "won", "failed", "unfinished" or "broken" (a template failed in play)
    int shots = 0;
    double gameTime = 0;
    double wallTime = 0;
    std::vector<std::string> ads;  // placements of the rewarded ads watched to the end
    std::vector<std::string> boosters;  // the boosters it took, in order
    int boosterShots = 0;               // shots fired while a booster ran
  };
  // levels: levels to win before it quits (0: never), each in as many attempts as it takes, up
  // to kMaxAttemptsPerLevel in a row (then the run ends with code 1); report: JSON file
  // written at the end; watchAds: watch every rewarded ad offered (x3, revive, multiplier)
  // instead of refusing.
  static constexpr int kMaxAttemptsPerLevel = 10;
  Bot(int levels, std::string report, bool verbose = true, bool watchAds = false);
  ~Bot() override;
  bool BeforeFrame(gf::Application& app) override;
  void OnRunError(gf::Application& app, const std::string& what) override;
  const std::vector<Attempt>& attempts() const { return attempts_; }
  nlohmann::json Report() const;
  bool WriteReport() const;  // false (said) when it cannot be written
  // Adds fields of a driver that plays beside it (the coin pusher's turns) to the report.
  std::function<void(nlohmann::json&)> extendReport;
  // Ends the run (code 0) once `n` attempts have ended, whatever their results: a level it
  // cannot win is retried rather than ending the run. Every 100th attempt prints the
  // process's resident memory.
  void StopAfterAttempts(int n) { attemptLimit_ = n; }
  // Plays its next attempt as a retry after `failed` lost attempts in a row, the last of them
  // on an obstacle when `hitObstacle` (the layout checker plays each attempt in a fresh game).
  void ActAsRetry(int failed, bool hitObstacle) {
    failStreak_ = failed;
    careful_ = hitObstacle;
  }

  // Where a ball fired now from `spawn` is predicted to go: a cylinder first (Hit), an obstacle
  // that meets balls first (Blocked), or neither. With `doubt` > 0 an obstacle in the way whose
  // layer rule would switch within that many seconds counts as meeting balls.
  enum class Shot { Hit, Miss, Blocked };
  // A projectile template's sizes before any perk: the radius of its ball (the root's solid
  // sphere) and of its catch volume (a trigger sphere below it, the magnet's; 0 if none).
  // Throws gf::LoadError naming the template when it has no ball to size.
  struct ProjectileSize {
    float ball = 0, reach = 0;
  };
  static ProjectileSize Projectile(const std::string& path);
  static Shot Predict(const glm::vec3& spawn, float* hitTime = nullptr, float doubt = 0.f);

 private:
  struct Sight;  // what it gathered of the scene, kept while the scene does not change
  // `delay`: the ball leaves that many seconds after the tap (the later balls of a volley).
  static Shot Predict(Sight& sight, const glm::vec3& spawn, float* hitTime, float doubt, float delay = 0.f);
  gf::GameObject* ActiveButton(gf::Application& app, const char* name);
  void BeginAttempt();
  void EndAttempt(const std::string& result);
  void Tap(gf::Application& app, glm::vec2 p);
  // Asks for the ad behind control `name` if it can be pressed; true when it was.
  bool AskForAd(gf::Application& app, const char* name, const char* placement);
  // The offers of rewarded ads; true when the frame is spent on them.
  bool HandleAds(gf::Application& app);
  bool TakeOfferedBooster(gf::Application& app);
  // The daily wheel: opened and spun for an ad with watchAds, its prize collected; closed
  // otherwise. True while it holds the frame (open, turning, paying).
  bool HandleWheel(gf::Application& app);
  // The drifting upgrade offer, taken for an ad with watchAds once it is well on screen.
  bool TakeUpgradeOffer(gf::Application& app);

  int levels_;
  std::string report_;
  bool verbose_;
  std::vector<Attempt> attempts_;
  int won_ = 0;
  int attemptLimit_ = 0;  // 0: no limit
  int ended_ = 0;         // attempts ended
  bool inAttempt_ = false;
  long sceneLoads_ = -1;
  double attemptStartGame_ = 0, attemptStartWall_ = 0;
  int shots_ = 0;
  int releaseFrames_ = 0;  // pointer held for this many more frames
  double waitUntil_ = 0;   // unscaled time before the next decision
  double lastShotTime_ = -10;
  double idleSince_ = 0;
  int failStreak_ = 0;      // attempts in a row that did not win
  int rateUsDeclined_ = 0;  // rate-us prompts answered "not now"
  struct WheelSpin {
    int level;
    float angle;
    std::string prize;
  };
  std::vector<WheelSpin> wheelSpins_;  // prizes collected
  struct UpgradeTaken {
    int level;
    int perk;
  };
  std::vector<UpgradeTaken> upgradesTaken_;  // offers whose ad paid
  int upgradeAsked_ = -1;                    // perk kind of the offer whose ad was asked for
  bool wheelAsked_ = false;  // the wheel's ad was asked for in this scene: once, even if it failed
  bool careful_ = false;    // the last attempt lost its last life
  double firstShotAt_ = 0;  // game time before which an attempt does not shoot
  bool watchAds_ = false;
  std::string adAsked_;     // placement of the ad asked for, until it shows or is refused
  std::string adWatching_;  // placement of the ad on screen
  bool x3Asked_ = false, multAsked_ = false;
  long rewardsBefore_ = 0;
  std::unique_ptr<Sight> sight_;
};
