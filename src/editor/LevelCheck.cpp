#include "editor/LevelCheck.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "platform/context/Context.h"
#include "platform/core/Log.h"

namespace levelcheck {

namespace {
std::mutex installed_m;  // not run state: guards the process's one checker below
CheckFn& InstalledFn() {
  static CheckFn fn;  // not run state: the process's one checker, like the boosters' wiring
  return fn;
}
void Fail(const std::string& why, const std::function<void(Badge)>& report) {
  Badge b;
  b.verdict = Verdict::Error;
  b.text = gf::lang::Fmt("cannot check: {0}", gf::lang::Arg::Raw(why));
  b.final = true;
  report(std::move(b));
}
}  // namespace

void Install(CheckFn fn) {
  std::lock_guard<std::mutex> l(installed_m);
  InstalledFn() = std::move(fn);
}

bool Installed() {
  std::lock_guard<std::mutex> l(installed_m);
  return static_cast<bool>(InstalledFn());
}

LevelCheck::LevelCheck(CheckFn fn, bool ownThread, double frameBudget) : fn_(std::move(fn)), frameBudget_(frameBudget) {
  if (!fn_) {
    std::lock_guard<std::mutex> l(installed_m);
    fn_ = InstalledFn();
  }
  if (!ownThread) return;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to be had: checks run inside Poll instead.
  }
}

LevelCheck::~LevelCheck() {
  {
    std::lock_guard<std::mutex> l(m_);
    quit_ = true;
    wanted_ = -1;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

long LevelCheck::Submit(const gf::Json& layout) {
  std::lock_guard<std::mutex> l(m_);
  pending_ = layout;
  const long change = ++submitted_;
  wanted_ = change;
  badge_ = Badge{};
  badge_.text = gf::lang::Fmt("checking...");
  badge_.change = change;
  moved_ = true;
  cv_.notify_all();
  return change;
}

void LevelCheck::SetMyLevels(std::vector<mylevels::Level> levels) {
  std::lock_guard<std::mutex> l(m_);
  mine_ = std::move(levels);
}

std::optional<Badge> LevelCheck::Poll() {
  if (!thread_.joinable()) RunPending(true);
  std::lock_guard<std::mutex> l(m_);
  if (!moved_) return std::nullopt;
  moved_ = false;
  return badge_;
}

Badge LevelCheck::Current() const {
  std::lock_guard<std::mutex> l(m_);
  return badge_;
}

Badge LevelCheck::WaitFinal() {
  if (!thread_.joinable()) RunPending(false);
  std::unique_lock<std::mutex> l(m_);
  cv_.wait(l, [this] { return submitted_ == 0 || (badge_.final && badge_.change == submitted_) || quit_; });
  return badge_;
}

void LevelCheck::Run() {
  gf::log::SetThreadMuted(true);
  for (;;) {
    Job job;
    long change = 0;
    {
      std::unique_lock<std::mutex> l(m_);
      cv_.wait(l, [this] { return quit_ || pending_.has_value(); });
      if (quit_) return;
      job.layout = std::move(*pending_);
      job.mine = mine_;
      pending_.reset();
      change = submitted_;
    }
    RunJob(job, change);
  }
}

void LevelCheck::RunPending(bool budgeted) {
  Job job;
  long change = 0;
  {
    std::lock_guard<std::mutex> l(m_);
    if (!pending_) return;
    job.layout = std::move(*pending_);
    job.mine = mine_;
    pending_.reset();
    change = submitted_;
  }
  RunJob(job, change, budgeted);
}

namespace {
struct OutOfTime {};
}  // namespace

void LevelCheck::RunJob(const Job& job, long change, bool budgeted) {
  // The budget runs from the first verdict: what comes before it (the built-in layouts'
  // descriptions, made once, and the level's load) is paid whatever the check finds.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  auto stop = [this, change, budgeted, &deadline] {
    if (wanted_.load() != change) throw Cancelled{};
    if (budgeted && deadline && std::chrono::steady_clock::now() > *deadline) throw OutOfTime{};
  };
  // A verdict of a change that has been replaced is dropped, even one already on its way.
  auto report = [this, change, &deadline](Badge b) {
    if (!deadline) deadline = std::chrono::steady_clock::now() +
                               std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(frameBudget_));
    std::lock_guard<std::mutex> l(m_);
    if (change != submitted_) return;
    b.change = change;
    badge_ = std::move(b);
    moved_ = true;
    cv_.notify_all();
  };
  try {
    if (!fn_) throw std::runtime_error("no layout checker in this build");
    // The check's game is a run of its own: its store, time and scene never touch the editor's.
    gf::Context context;
    gf::Context::Scope in(context);
    fn_(job, stop, report);
  } catch (const Cancelled&) {
    return;
  } catch (const OutOfTime&) {
    // What the fast verdicts found stands; else say how far the check got.
    std::lock_guard<std::mutex> l(m_);
    if (change != submitted_) return;
    if (badge_.verdict == Verdict::Checking) {
      const bool stable = badge_.text.pattern == "stable, playing it...";
      badge_.verdict = Verdict::Warning;
      badge_.text = stable ? gf::lang::Fmt("stable; play it to see it can be won") : gf::lang::Fmt("too big to check here; play it to see");
    }
    badge_.final = true;
    moved_ = true;
    cv_.notify_all();
    return;
  } catch (const std::exception& e) {
    Fail(e.what(), report);
    return;
  } catch (...) {  // nothing may leave the thread: that would end the process
    Fail("an unknown error", report);
    return;
  }
  // A checker that ends without a final verdict leaves its last one standing as final.
  std::lock_guard<std::mutex> l(m_);
  if (change == submitted_ && !badge_.final) {
    badge_.final = true;
    moved_ = true;
    cv_.notify_all();
  }
}

}  // namespace levelcheck
