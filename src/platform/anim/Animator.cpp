/*
 * Runs a state machine over a shared, read-only controller and samples the curves of the current
 * state's clip. Update takes transitions that are ready, otherwise advances to the next exit point
 * or the end of the step, firing the events it passes, and finally refreshes the values that Value
 * reports. States are changed through Enter, which restarts the clock and raises a generation
 * counter, so that an advance can tell when an event callback has moved the animator elsewhere.
 * Parameters are flags stored in the controller's parameter order, and triggers are cleared when a
 * transition uses them.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/Log.h"

namespace gf {
namespace {

// Exit-time transitions that lead straight back into each other would never settle.
constexpr int kMaxTransitionsPerUpdate = 16;

const char* TypeName(ParameterType t) { return t == ParameterType::Trigger ? "trigger" : "bool"; }

std::string TransitionName(const AnimatorTransition& t, size_t i) {
  return "transition " + std::to_string(i) + " (" + t.from + " -> " + t.to + ")";
}

}  // namespace

// Throws std::invalid_argument at the first broken rule. The rest of the animator builds on these
// rules: names are looked up without a check for failure, and times are divided by the clip
// length.
void ValidateController(const AnimatorController& c) {
  auto fail = [&](const std::string& why) {
    throw std::invalid_argument("animator controller '" + c.name + "': " + why);
  };
  if (c.states.empty()) fail("has no states");
  std::set<std::string, std::less<>> states, params;
  std::map<std::string, ParameterType, std::less<>> types;
  for (const AnimatorState& s : c.states) {
    if (s.name.empty()) fail("a state has no name");
    if (s.name == kAnyState) fail("'" + s.name + "' is reserved and cannot name a state");
    if (!states.insert(s.name).second) fail("two states are named '" + s.name + "'");
    std::string where = "state '" + s.name + "'";
    // Speed 0 is allowed: the state's clock stands still and it can still be left through
    // conditions.
    if (!std::isfinite(s.speed) || s.speed < 0) fail(where + ": speed " + std::to_string(s.speed) + " must be >= 0");
    const AnimationClip& clip = s.clip;
    if (!std::isfinite(clip.length) || !(clip.length > 0)) {
      fail(where + ": clip '" + clip.name + "' length " + std::to_string(clip.length) + " must be positive");
    }
    for (size_t i = 0; i < clip.events.size(); ++i) {
      const AnimationEvent& e = clip.events[i];
      std::string ew = where + ": clip '" + clip.name + "' event " + std::to_string(i);
      if (e.function.empty()) fail(ew + " has no function name");
      if (!std::isfinite(e.time) || e.time < 0 || e.time > clip.length) {
        fail(ew + " ('" + e.function + "') at time " + std::to_string(e.time) + " is outside the clip's 0.." +
             std::to_string(clip.length));
      }
    }
  }
  for (const AnimatorParameter& p : c.parameters) {
    if (p.name.empty()) fail("a parameter has no name");
    if (!params.insert(p.name).second) fail("two parameters are named '" + p.name + "'");
    types[p.name] = p.type;
  }
  for (size_t i = 0; i < c.transitions.size(); ++i) {
    const AnimatorTransition& t = c.transitions[i];
    std::string where = TransitionName(t, i);
    // Any State may only be a source. It is never in the set of states, so the next check refuses
    // it as a target.
    if (t.from != kAnyState && !states.contains(t.from)) fail(where + ": no state named '" + t.from + "'");
    if (!states.contains(t.to)) fail(where + ": no state named '" + t.to + "'");
    // Such a transition would fire at once on every visit to its source state.
    if (t.conditions.empty() && !t.hasExitTime) fail(where + ": has neither conditions nor an exit time");
    if (t.hasExitTime && (!std::isfinite(t.exitTime) || t.exitTime < 0)) {
      fail(where + ": exit time " + std::to_string(t.exitTime) + " must be >= 0");
    }
    for (const AnimatorCondition& cond : t.conditions) {
      auto it = types.find(cond.parameter);
      if (it == types.end()) fail(where + ": no parameter named '" + cond.parameter + "'");
      ParameterType want = cond.mode == ConditionMode::Trigger ? ParameterType::Trigger : ParameterType::Bool;
      if (it->second != want) {
        fail(where + ": parameter '" + cond.parameter + "' is a " + TypeName(it->second) + ", the condition needs a " +
             TypeName(want));
      }
    }
  }
  if (!c.defaultState.empty() && !states.contains(c.defaultState)) {
    fail("default state '" + c.defaultState + "' does not exist");
  }
}

Animator::Animator(std::shared_ptr<const AnimatorController> controller) : controller_(std::move(controller)) {
  // Must come before the validation, which dereferences the controller.
  if (!controller_) throw std::invalid_argument("animator: no controller given");
  ValidateController(*controller_);
  // Validation has ruled out duplicate names, so no entry is dropped. Both maps must be filled
  // before Reset, which looks up the default state.
  for (size_t i = 0; i < controller_->states.size(); ++i) stateIndex_.emplace(controller_->states[i].name, i);
  for (size_t i = 0; i < controller_->parameters.size(); ++i) paramIndex_.emplace(controller_->parameters[i].name, i);
  Reset();
}

// Warns once per key for the life of this animator, so a mistake repeated each frame does not
// flood the log.
void Animator::LogOnce(const std::string& key, const std::string& message) const {
  if (logged_.insert(key).second) log::Warn("animator '", controller_->name, "': ", message);
}

int Animator::FindState(std::string_view name) const {
  auto it = stateIndex_.find(name);
  return it == stateIndex_.end() ? -1 : static_cast<int>(it->second);
}

// Gives an index valid for both the controller's parameters and params_, or -1 after a warning.
// Setters then do nothing and getters answer false. The key leaves out the use, so a wrong name is
// reported just for the first call that used it.
int Animator::FindParameter(std::string_view name, ParameterType type, const char* use) const {
  auto it = paramIndex_.find(name);
  if (it == paramIndex_.end()) {
    LogOnce(std::string("param:") + std::string(name), std::string("no ") + TypeName(type) + " named '" +
                                                           std::string(name) + "' (" + use + ")");
    return -1;
  }
  ParameterType actual = controller_->parameters[it->second].type;
  if (actual != type) {
    LogOnce(std::string("type:") + std::string(name), "'" + std::string(name) + "' is a " + TypeName(actual) +
                                                          ", not a " + TypeName(type) + " (" + use + ")");
    return -1;
  }
  return static_cast<int>(it->second);
}

// The trigger stays set across updates until a transition conditioned on it is taken, or until
// ResetTrigger or Reset clears it.
void Animator::SetTrigger(std::string_view name) {
  int i = FindParameter(name, ParameterType::Trigger, "SetTrigger");
  if (i >= 0) params_[static_cast<size_t>(i)] = true;
}

void Animator::ResetTrigger(std::string_view name) {
  int i = FindParameter(name, ParameterType::Trigger, "ResetTrigger");
  if (i >= 0) params_[static_cast<size_t>(i)] = false;
}

bool Animator::IsTriggerSet(std::string_view name) const {
  int i = FindParameter(name, ParameterType::Trigger, "IsTriggerSet");
  return i >= 0 && params_[static_cast<size_t>(i)];
}

void Animator::SetBool(std::string_view name, bool value) {
  int i = FindParameter(name, ParameterType::Bool, "SetBool");
  if (i >= 0) params_[static_cast<size_t>(i)] = value;
}

bool Animator::GetBool(std::string_view name) const {
  int i = FindParameter(name, ParameterType::Bool, "GetBool");
  return i >= 0 && params_[static_cast<size_t>(i)];
}

// Restarts the state even if it is already current, and leaves parameters and pending triggers
// alone. Values are refreshed at once, but an event at time 0 waits for the next Update.
void Animator::Play(std::string_view state) {
  int i = FindState(state);
  if (i < 0) {
    LogOnce("state:" + std::string(state), "no state named '" + std::string(state) + "' (Play)");
    return;
  }
  Enter(static_cast<size_t>(i));
  EvaluateValues();
}

void Animator::Reset() {
  params_.assign(controller_->parameters.size(), false);
  for (size_t i = 0; i < params_.size(); ++i) {
    const AnimatorParameter& p = controller_->parameters[i];
    params_[i] = p.type == ParameterType::Bool && p.defaultValue;
  }
  // The lookup cannot give -1 here, because validation made sure that a named default state
  // exists.
  int start = controller_->defaultState.empty() ? 0 : FindState(controller_->defaultState);
  Enter(static_cast<size_t>(start));
  EvaluateValues();
}

void Animator::SetEventCallback(std::string function, EventCallback callback) {
  if (callback) {
    callbacks_[std::move(function)] = std::move(callback);
  } else {
    callbacks_.erase(function);
  }
}

std::optional<float> Animator::Value(std::string_view property) const {
  auto it = values_.find(property);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

const std::string& Animator::CurrentState() const { return State().name; }

// The clock is not wrapped, so a looping clip goes past 1: two and a half laps give 2.5. A clip
// that does not loop also keeps counting after its end.
float Animator::NormalizedTime() const { return static_cast<float>(time_ / State().clip.length); }

void Animator::Enter(size_t state) {
  state_ = state;
  time_ = 0;
  // Marks that nothing at time 0 has been offered yet, so an event or looping exit point there
  // still counts.
  fresh_ = true;
  // Raised on re-entering the same state too, which comparing state indexes would miss.
  ++generation_;
}

// An empty list holds, which leaves a pure exit-time transition to its time alone. The lookup is
// not checked because validation guarantees the parameter.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
  for (const AnimatorCondition& c : t.conditions) {
    bool v = params_[paramIndex_.find(c.parameter)->second];
    if (c.mode == ConditionMode::IfFalse ? v : !v) return false;
  }
  return true;
}

bool Animator::Leaves(const AnimatorTransition& t) const {
  // Without the self check, an Any State transition on a bool that stays true would restart its
  // target on each update. The flag does not affect a transition that names its own state as
  // source.
  if (t.from == kAnyState) return t.canTransitionToSelf || t.to != State().name;
  return t.from == State().name;
}

// Transitions are checked Any State first, then the current state's, each in listed order.
int Animator::ReadyTransition() const {
  // Gives the index of the first match or -1. Outside a loop, an exit time of 0.5 on a clip of
  // length 2 is ready from time 1 onwards, so a condition that comes true later fires at once.
  const auto& ts = controller_->transitions;
  const AnimationClip& clip = State().clip;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < ts.size(); ++i) {
      const AnimatorTransition& t = ts[i];
      if ((t.from == kAnyState) != (pass == 0) || !Leaves(t) || !ConditionsHold(t)) continue;
      // A looping state offers its exit moment only as it passes; see NextExitPoint.
      if (t.hasExitTime && (clip.loop || time_ < static_cast<double>(t.exitTime) * clip.length)) continue;
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The earliest clip time still ahead at which an exit-time transition whose conditions hold
// would fire.
bool Animator::NextExitPoint(double& at, int& transition) const {
  // Returns false and leaves both outputs untouched if nothing lies ahead.
  const auto& ts = controller_->transitions;
  const AnimationClip& clip = State().clip;
  const double len = clip.length;
  bool found = false;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < ts.size(); ++i) {
      const AnimatorTransition& t = ts[i];
      if (!t.hasExitTime || (t.from == kAnyState) != (pass == 0) || !Leaves(t) || !ConditionsHold(t)) continue;
      double first = static_cast<double>(t.exitTime) * len;
      double p = first;
      // With length 2 and exit time 0.5 the points are 1, 3, 5 and so on. At time 3.5, n is
      // ceil(2.5 / 2) = 2 and the point is 5. At exactly 3, n is 1 and gives 3 again, so one more
      // length is added.
      if (clip.loop && time_ >= first) {
        // Next (exitTime + n) * length not yet passed; a point exactly at the current time
        // was offered at the end of the previous advance, unless the state just began.
        double n = std::ceil((time_ - first) / len);
        p = first + n * len;
        if (p <= time_ && !fresh_) p += len;
      } else if (!clip.loop && time_ >= first) {
        continue;  // ReadyTransition takes these
      }
      // The strict comparison lets the first one found win a tie, which keeps Any State and listed
      // order ahead.
      if (!found || p < at) {
        at = p;
        transition = static_cast<int>(i);
        found = true;
      }
    }
  }
  return found;
}

void Animator::Take(int transition) {
  const AnimatorTransition& t = controller_->transitions[static_cast<size_t>(transition)];
  for (const AnimatorCondition& c : t.conditions) {
    // Only the triggers this transition names are used up; bools and other triggers keep their
    // values.
    if (c.mode == ConditionMode::Trigger) params_[paramIndex_.find(c.parameter)->second] = false;
  }
  Enter(stateIndex_.find(t.to)->second);
}

void Animator::FireEvent(const AnimationEvent& e) {
  auto it = callbacks_.find(e.function);
  if (it == callbacks_.end()) {
    LogOnce("event:" + e.function, "no callback for event '" + e.function + "' of clip '" + State().clip.name + "'");
    return;
  }
  EventCallback cb = it->second;  // the callback may replace itself
  cb();
}

// Moves the clock and fires the events passed on the way. Returns false if a callback entered a
// state, in which case the old clip's remaining events are dropped.
bool Animator::AdvanceTo(double newTime) {
  const AnimationClip& clip = State().clip;
  const uint64_t gen = generation_;
  const double lo = time_, hi = newTime;
  // The start counts only right after entering. Moving from 0 to 0.5 fires events at 0 and 0.5;
  // the next advance excludes 0.5, so it does not fire twice.
  const bool inclusive = fresh_;
  // Set before any callback runs; writing it afterwards would overwrite the zero time of a state
  // the callback entered.
  time_ = newTime;
  fresh_ = false;
  if (clip.events.empty() || hi < lo) return true;
  auto crossed = [&](double t) { return (inclusive ? t >= lo : t > lo) && t <= hi; };
  // Events may be listed in any order; fire them in time order.
  std::vector<const AnimationEvent*> order;
  order.reserve(clip.events.size());
  for (const AnimationEvent& e : clip.events) order.push_back(&e);
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->time < b->time; });
  const double len = clip.length;
  // Each lap shifts the event times by one length. With length 2, going from 1.5 to 4.5 covers
  // laps 0 to 2, and an event at 0.5 fires at 2.5 and 4.5. Without looping there is a single lap.
  const double firstLoop = clip.loop ? std::floor(lo / len) : 0;
  const double lastLoop = clip.loop ? std::floor(hi / len) : 0;
  for (double n = firstLoop; n <= lastLoop; n += 1) {
    for (const AnimationEvent* e : order) {
      if (!crossed(n * len + e->time)) continue;
      FireEvent(*e);
      if (generation_ != gen) return false;
    }
  }
  return true;
}

// A step of 0 is valid: it still takes ready transitions and fires events at time 0 of a state
// just entered.
void Animator::Update(float dt) {
  if (!std::isfinite(dt) || dt < 0) {
    LogOnce("dt", "Update with time step " + std::to_string(dt) + " ignored");
    return;
  }
  double remaining = dt;
  for (int hops = 0;; ++hops) {
    // Each repeat of the loop follows one transition, so it stops after the seventeenth, and the
    // values below are still refreshed.
    if (hops > kMaxTransitionsPerUpdate) {
      LogOnce("hops", "more than " + std::to_string(kMaxTransitionsPerUpdate) +
                          " transitions in one update, stopping in state '" + State().name + "'");
      break;
    }
    if (int t = ReadyTransition(); t >= 0) {
      Take(t);
      continue;
    }
    const double speed = State().speed;
    const double end = time_ + remaining * speed;
    double at = 0;
    int exit = -1;
    if (NextExitPoint(at, exit) && at <= end) {
      const double before = time_;
      // A callback has changed the state, so the chosen exit no longer applies. The rest of the
      // step is dropped.
      if (!AdvanceTo(at)) break;
      // The time left carries over to the next state. With 0.5 seconds left, speed 2 and an exit
      // 0.4 ahead, 0.2 seconds are spent and 0.3 remain. At speed 0 no time is spent, and the test
      // avoids dividing by zero.
      if (speed > 0) remaining = std::max(0.0, remaining - (at - before) / speed);
      Take(exit);
      continue;
    }
    AdvanceTo(end);
    break;
  }
  // Done once after all transitions, so values of states merely passed through are never reported.
  EvaluateValues();
}

void Animator::EvaluateValues() {
  const AnimationClip& clip = State().clip;
  const double len = clip.length;
  // At time 5 a looping clip of length 2 is sampled at 1, while one that does not loop holds its
  // end.
  const double local = clip.loop ? std::fmod(time_, len) : std::min(time_, len);
  // Only the playing clip's properties are reported; same keys as last time keeps the map.
  bool sameKeys = values_.size() == clip.curves.size();
  if (sameKeys) {
    // Walking both containers in step relies on them iterating in the same key order, as does the
    // update loop below.
    auto a = values_.begin();
    for (auto b = clip.curves.begin(); b != clip.curves.end(); ++a, ++b) {
      if (a->first != b->first) {
        sameKeys = false;
        break;
      }
    }
  }
  if (!sameKeys) {
    values_.clear();
    for (const auto& [name, curve] : clip.curves) values_.emplace(name, 0.0f);
  }
  auto v = values_.begin();
  for (auto c = clip.curves.begin(); c != clip.curves.end(); ++c, ++v) {
    v->second = c->second.Evaluate(static_cast<float>(local));
  }
}

}  // namespace gf
