#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "editor/MyLevels.h"
#include "game/Solution.h"
#include "platform/scene/Types.h"
#include "platform/ui/Lang.h"

// Checked as you build: the layout checker runs on a thread of its own, in a game context of
// its own, on every change of the level in the editor; a newer change cancels the older check.
// The checking itself lives with the makers' tools, above this folder, so it is installed at
// start (Install) and this side only owns the thread, the cancelling and the badge.
namespace levelcheck {

enum class Verdict { Checking, Ok, Warning, Error };

struct Badge {
  Verdict verdict = Verdict::Checking;
  gf::lang::Message text;    // English pattern and its values: "unstable: {0} slides off", "C3"
  std::string piece;         // the layout object it means, as a path under the layout root
                             // ("Group1/C1_0"); empty: the level as a whole
  bool final = false;        // no later verdict comes for this change
  std::optional<Solution> solution;  // taps that win it in a fresh game, once the bot has won it
  long change = 0;           // the Submit it answers
};

// Thrown inside a check when a newer change has come; the thread drops it quietly.
struct Cancelled {};

// What one check is given: the layout, and the player's other levels to compare it with.
struct Job {
  gf::Json layout;
  std::vector<mylevels::Level> mine;
};

// Checks one layout, reporting each verdict as it lands (the fast ones first) and calling
// `stop()` often: it throws Cancelled once a newer change has come. Runs on the checker's
// thread with a fresh game context current.
using CheckFn =
    std::function<void(const Job& job, const std::function<void()>& stop, const std::function<void(Badge)>& report)>;

// The process's checker, set once at start by the tools' main (and by tests).
void Install(CheckFn fn);
bool Installed();

// The browser build has no threads: there a check runs inside Poll on the caller's thread, for
// at most kFrameBudget of wall time after its first verdict (a frame's hitch per change; submit
// a drag's end, not each step of it). A check that needs longer ends with what it knows by then:
// "play it to see".
#ifdef __EMSCRIPTEN__
inline constexpr bool kOwnThread = false;
#else
inline constexpr bool kOwnThread = true;
#endif

inline constexpr double kFrameBudget = 0.4;  // seconds

class LevelCheck {
 public:
  // `fn` empty: the installed one. Without `ownThread` (or when no thread can be started) each
  // check runs inside the Poll or WaitFinal that finds it pending, a Poll's for at most
  // `frameBudget` seconds after its first verdict.
  explicit LevelCheck(CheckFn fn = {}, bool ownThread = kOwnThread, double frameBudget = kFrameBudget);
  ~LevelCheck();                         // cancels the check running and waits for it
  LevelCheck(const LevelCheck&) = delete;
  LevelCheck& operator=(const LevelCheck&) = delete;

  // From the main thread on every change: the badge turns to "checking" and any older check
  // stops at its next frame. Returns the change's number.
  long Submit(const gf::Json& layout);
  // The player's saved levels a near-copy is looked for in (without the one being edited);
  // from the next Submit on.
  void SetMyLevels(std::vector<mylevels::Level> levels);
  // Each frame: the newest badge of the newest change when it moved since the last Poll.
  std::optional<Badge> Poll();
  // The newest badge of the newest change.
  Badge Current() const;
  // Blocks until the newest change has its final badge (tests and the command line).
  Badge WaitFinal();
  bool ownThread() const { return thread_.joinable(); }

 private:
  void Run();
  // Checks the pending layout, if any, on the calling thread; `budgeted`: within kFrameBudget.
  void RunPending(bool budgeted);
  void RunJob(const Job& job, long change, bool budgeted = false);
  CheckFn fn_;
  double frameBudget_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::optional<gf::Json> pending_;  // the newest layout not yet started
  std::vector<mylevels::Level> mine_;
  long submitted_ = 0;               // changes so far
  std::atomic<long> wanted_{0};      // the change a running check must answer, or stop
  Badge badge_;
  bool moved_ = false;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace levelcheck
