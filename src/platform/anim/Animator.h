#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationCurve.h"

namespace gf {

// Calls the callback registered under `function` when clip time passes `time`.
struct AnimationEvent {
  float time = 0;
  std::string function;
};

struct AnimationClip {
  std::string name;
  float length = 1;  // seconds, > 0
  bool loop = false;
  std::map<std::string, AnimationCurve> curves;  // property ("posY", "scale", ...) over clip time
  std::vector<AnimationEvent> events;            // times within [0, length]
};

enum class ParameterType { Trigger, Bool };
struct AnimatorParameter {
  std::string name;
  ParameterType type = ParameterType::Trigger;
  bool defaultValue = false;  // bools only
};

enum class ConditionMode { Trigger, IfTrue, IfFalse };
struct AnimatorCondition {
  ConditionMode mode = ConditionMode::Trigger;
  std::string parameter;
};

// The `from` name that lets a transition leave whatever state is playing.
inline constexpr std::string_view kAnyState = "Any State";

struct AnimatorTransition {
  std::string from;  // a state name or kAnyState
  std::string to;
  std::vector<AnimatorCondition> conditions;  // all must hold
  // With exit time the transition waits until the state has played `exitTime` lengths of
  // its clip; a looping state offers that moment again on every loop.
  bool hasExitTime = false;
  float exitTime = 1;
  bool canTransitionToSelf = false;  // for kAnyState transitions into the playing state
};

struct AnimatorState {
  std::string name;
  AnimationClip clip;
  float speed = 1;  // clip seconds per second, >= 0
};

// Shared, read-only description; many animators (a pool of hit effects) can use one.
struct AnimatorController {
  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;  // checked in this order, kAnyState ones first
  std::string defaultState;                     // empty: the first state
};

// Throws std::invalid_argument naming the controller and the state, clip, event, parameter
// or transition at fault.
void ValidateController(const AnimatorController& controller);

// Plays one controller: transitions are instant, events fire exactly once each time clip
// time passes them (again on every loop), and Values() holds the current clip's properties
// for whoever applies them to the scene. Wrong names at run time are logged once each and
// otherwise ignored. Event callbacks may set parameters or call Play; they must not destroy
// the animator.
class Animator {
 public:
  explicit Animator(std::shared_ptr<const AnimatorController> controller);

  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;

  // Jumps to the state at its start, whatever transitions say.
  void Play(std::string_view state);
  // Puts parameters back to their defaults and plays the default state.
  void Reset();
  void Update(float dt);

  using EventCallback = std::function<void()>;
  void SetEventCallback(std::string function, EventCallback callback);

  const std::map<std::string, float, std::less<>>& Values() const { return values_; }
  std::optional<float> Value(std::string_view property) const;

  const std::string& CurrentState() const;
  bool IsInState(std::string_view state) const { return CurrentState() == state; }
  float StateTime() const { return static_cast<float>(time_); }  // clip seconds since entry
  float NormalizedTime() const;  // StateTime over clip length; keeps growing while looping
  const AnimatorController& Controller() const { return *controller_; }

 private:
  const AnimatorState& State() const { return controller_->states[state_]; }
  int FindState(std::string_view name) const;
  int FindParameter(std::string_view name, ParameterType type, const char* use) const;
  bool ConditionsHold(const AnimatorTransition& t) const;
  bool Leaves(const AnimatorTransition& t) const;  // may start from the current state
  int ReadyTransition() const;
  bool NextExitPoint(double& at, int& transition) const;
  void Take(int transition);
  void Enter(size_t state);
  bool AdvanceTo(double newTime);  // false when a callback changed the state
  void FireEvent(const AnimationEvent& e);
  void EvaluateValues();
  void LogOnce(const std::string& key, const std::string& message) const;

  std::shared_ptr<const AnimatorController> controller_;
  std::map<std::string, size_t, std::less<>> stateIndex_;
  std::map<std::string, size_t, std::less<>> paramIndex_;
  std::vector<bool> params_;
  std::map<std::string, EventCallback, std::less<>> callbacks_;
  std::map<std::string, float, std::less<>> values_;
  size_t state_ = 0;
  double time_ = 0;
  bool fresh_ = true;        // the next advance includes clip time 0
  uint64_t generation_ = 0;  // bumped on every state entry
  mutable std::set<std::string, std::less<>> logged_;
};

}  // namespace gf
