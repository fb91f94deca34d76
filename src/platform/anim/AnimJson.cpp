/*
 * Turns JSON descriptions of curves and animator controllers into their runtime structures and
 * writes them back as JSON. Reading runs from the top down: objects are checked for unknown keys,
 * their fields are taken through small typed helpers, and a path grows alongside so that an error
 * names the exact spot. Shape and type errors are caught here, while rules that span several
 * entries, such as a transition naming an existing state, are left to ValidateController once the
 * whole controller is built.
 */
#include "platform/anim/AnimJson.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <stdexcept>

#include "platform/anim/AnimatorComponent.h"

namespace gf {
namespace {

constexpr const char* kStep = "step";

// Where we are inside a nested description, for messages: "states[1].clip.curves.posY".
struct Where {
  // Held by reference, so a Where must not outlive the load context it was made from.
  LoadContext& ctx;
  std::string path;

  // Never returns, so callers can use a value right after its check without an else branch. At the
  // root the path is empty and the message stands alone.
  [[noreturn]] void Fail(const std::string& what) const { ctx.Fail(path.empty() ? what : path + ": " + what); }
  Where At(const std::string& key) const { return Where{ctx, path.empty() ? key : path + "." + key}; }
  Where At(size_t i) const { return Where{ctx, path + "[" + std::to_string(i) + "]"}; }
};

// Refuses a misspelled key instead of letting its default apply silently, and lists the accepted
// ones. A "comment" key is skipped in any object checked here.
void ExpectObject(const Json& j, std::initializer_list<const char*> keys, const Where& w) {
  if (!j.is_object()) w.Fail("expected an object, got " + ShortDump(j));
  for (auto& [k, v] : j.items()) {
    if (k == "comment") continue;
    bool known = false;
    for (const char* allowed : keys) known = known || k == allowed;
    if (!known) {
      std::string list;
      for (const char* allowed : keys) list += (list.empty() ? "" : ", ") + std::string(allowed);
      w.At(k).Fail("unknown key (expected one of " + list + ")");
    }
  }
}

float Number(const Json& o, const char* key, float fallback, const Where& w) {
  if (!o.contains(key)) return fallback;
  const Json& v = o[key];
  if (!v.is_number()) w.At(key).Fail("expected a number, got " + ShortDump(v));
  float f = v.get<float>();
  // Checked after the conversion, so a number that becomes infinite as a float is refused too.
  if (!std::isfinite(f)) w.At(key).Fail("expected a finite number, got " + ShortDump(v));
  return f;
}

bool Flag(const Json& o, const char* key, bool fallback, const Where& w) {
  if (!o.contains(key)) return fallback;
  const Json& v = o[key];
  if (!v.is_boolean()) w.At(key).Fail("expected true or false, got " + ShortDump(v));
  return v.get<bool>();
}

std::string String(const Json& o, const char* key, const Where& w, bool required) {
  // "required" only demands that the key is present. An empty string passes here;
  // ValidateController refuses it for names of states, parameters and events.
  if (!o.contains(key)) {
    if (required) w.Fail(std::string("missing \"") + key + "\"");
    return {};
  }
  const Json& v = o[key];
  if (!v.is_string()) w.At(key).Fail("expected a string, got " + ShortDump(v));
  return v.get<std::string>();
}

const Json& Array(const Json& o, const char* key, const Where& w) {
  // Static because the result is a reference that must stay valid after the return; callers loop
  // over a missing list as over an empty one.
  static const Json kEmpty = Json::array();
  if (!o.contains(key)) return kEmpty;
  const Json& v = o[key];
  if (!v.is_array()) w.At(key).Fail("expected an array, got " + ShortDump(v));
  return v;
}

float Tangent(const Json& j, const Where& w) {
  // Infinity is the in-memory form of a step; AnimationCurve::Evaluate tests for it.
  if (j.is_string() && j.get<std::string>() == kStep) return std::numeric_limits<float>::infinity();
  if (!j.is_number()) w.Fail("expected a tangent (a number or \"step\"), got " + ShortDump(j));
  return j.get<float>();
}

AnimationCurve ReadCurve(const Json& j, const Where& w) {
  if (!j.is_array()) w.Fail("expected an array of keys [[time, value], ...], got " + ShortDump(j));
  // A key being built: whether its tangents still have to be derived, and its place in the
  // description, which sorting would otherwise lose for the error message.
  struct Key {
    Keyframe k;
    bool linear;
    size_t index;
  };
  std::vector<Key> keys;
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& e = j[i];
    Where kw = w.At(i);
    // The size is tested before the elements are read, so a short array is reported instead of
    // being indexed past its end.
    bool shape = e.is_array() && (e.size() == 2 || e.size() == 4) && e[0].is_number() && e[1].is_number();
    if (!shape) kw.Fail("expected [time, value] or [time, value, inTangent, outTangent], got " + ShortDump(e));
    Key key{{e[0].get<float>(), e[1].get<float>(), 0, 0}, e.size() == 2, i};
    if (!std::isfinite(key.k.time) || !std::isfinite(key.k.value)) kw.Fail("time and value must be finite");
    if (!key.linear) {
      key.k.inTangent = Tangent(e[2], kw);
      key.k.outTangent = Tangent(e[3], kw);
    }
    keys.push_back(key);
  }
  // Slopes are taken between neighbours in time, so the keys must be in order before any slope is
  // computed.
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.k.time < b.k.time; });
  for (size_t i = 1; i < keys.size(); ++i) {
    // Equal times would make slope divide by zero. The message points at the listed position, not
    // the sorted one.
    if (keys[i].k.time == keys[i - 1].k.time) {
      w.At(keys[i].index).Fail("two keys at time " + std::to_string(keys[i].k.time));
    }
  }
  auto slope = [&](size_t a) {  // of the span from key a to key a + 1
    return (keys[a + 1].k.value - keys[a].k.value) / (keys[a + 1].k.time - keys[a].k.time);
  };
  const size_t n = keys.size();
  std::vector<Keyframe> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    Keyframe k = keys[i].k;
    // For [[0, 0], [1, 10], [3, 10]] the slopes are 10 and 0: the middle key arrives with 10 and
    // leaves with 0. End keys use their only span on both sides. A lone key has no span and keeps
    // zero tangents, hence the test on n.
    if (keys[i].linear && n > 1) {
      k.inTangent = i > 0 ? slope(i - 1) : slope(0);
      k.outTangent = i + 1 < n ? slope(i) : slope(i - 1);
    }
    out.push_back(k);
  }
  // The constructor throws without knowing the place in the description, so the path is added
  // here.
  try {
    return AnimationCurve(std::move(out));
  } catch (const std::invalid_argument& e) {
    w.Fail(e.what());
  }
}

// JSON has no infinity. Either sign is written as "step" and reads back as positive infinity,
// which evaluates the same.
Json TangentJson(float t) { return std::isinf(t) ? Json(kStep) : Json(t); }

AnimationClip ReadClip(const Json& j, const std::string& stateName, const Where& w) {
  ExpectObject(j, {"name", "length", "loop", "curves", "events"}, w);
  AnimationClip clip;
  clip.name = j.contains("name") ? String(j, "name", w, false) : stateName;
  clip.loop = Flag(j, "loop", false, w);
  if (j.contains("curves")) {
    const Json& cs = j["curves"];
    Where cw = w.At("curves");
    if (!cs.is_object()) cw.Fail("expected an object of property: curve, got " + ShortDump(cs));
    for (auto& [prop, curve] : cs.items()) clip.curves.emplace(prop, ReadCurve(curve, cw.At(prop)));
  }
  const Json& events = Array(j, "events", w);
  for (size_t i = 0; i < events.size(); ++i) {
    Where ew = w.At("events").At(i);
    ExpectObject(events[i], {"time", "name"}, ew);
    if (!events[i].contains("time")) ew.Fail("missing \"time\"");
    clip.events.push_back({Number(events[i], "time", 0, ew), String(events[i], "name", ew, true)});
  }
  // Without a length the clip lasts until its last key or event.
  float end = 0;
  for (const auto& [prop, curve] : clip.curves) end = std::max(end, curve.EndTime());
  for (const AnimationEvent& e : clip.events) end = std::max(end, e.time);
  // With keys up to 0.5 and an event at 0.8 the length becomes 0.8. A clip with nothing after time
  // 0 gets 1, because ValidateController demands a positive length. An explicit length may be
  // shorter than the curves, but an event beyond it is refused there.
  clip.length = Number(j, "length", end > 0 ? end : 1.f, w);
  return clip;
}

AnimatorCondition ReadCondition(const Json& j, const Where& w) {
  ExpectObject(j, {"trigger", "bool", "value"}, w);
  // The two tests are equal when both keys are present or both are missing, and either case is an
  // error.
  if (j.contains("trigger") == j.contains("bool")) w.Fail("a condition names either a \"trigger\" or a \"bool\"");
  if (j.contains("trigger")) {
    if (j.contains("value")) w.At("value").Fail("a trigger condition takes no value");
    return {ConditionMode::Trigger, String(j, "trigger", w, true)};
  }
  // A "bool" without a "value" waits for true; "value": false turns it into IfFalse.
  bool want = Flag(j, "value", true, w);
  return {want ? ConditionMode::IfTrue : ConditionMode::IfFalse, String(j, "bool", w, true)};
}

}  // namespace

// The path starts empty, so messages begin at the key itself, such as "[1]: ...".
void FieldReader<AnimationCurve>::Read(const Json& j, AnimationCurve& v, LoadContext& c) { v = ReadCurve(j, Where{c, ""}); }

Json CurveToJson(const AnimationCurve& curve) {
  Json keys = Json::array();
  // Derived slopes are written out as numbers, so [[0, 0], [1, 10]] comes back as two four-number
  // keys with all tangents 10.
  for (const Keyframe& k : curve.Keys()) keys.push_back({k.time, k.value, TangentJson(k.inTangent), TangentJson(k.outTangent)});
  return keys;
}

AnimatorController ReadAnimatorController(const Json& j, LoadContext& ctx) {
  Where w{ctx, ""};
  ExpectObject(j, {"name", "parameters", "states", "transitions", "defaultState"}, w);
  AnimatorController c;
  c.name = String(j, "name", w, false);
  // ValidateController quotes this name in its messages, so a nameless controller takes the node
  // path or a fixed word.
  if (c.name.empty()) c.name = ctx.nodePath.empty() ? std::string("controller") : ctx.nodePath;

  const Json& params = Array(j, "parameters", w);
  for (size_t i = 0; i < params.size(); ++i) {
    Where pw = w.At("parameters").At(i);
    ExpectObject(params[i], {"name", "type", "default"}, pw);
    AnimatorParameter p;
    p.name = String(params[i], "name", pw, true);
    std::string type = String(params[i], "type", pw, true);
    if (type == "trigger") {
      p.type = ParameterType::Trigger;
      // Animator::Reset starts each trigger cleared, so a default on one would have no effect.
      if (params[i].contains("default")) pw.At("default").Fail("a trigger has no default");
    } else if (type == "bool") {
      p.type = ParameterType::Bool;
      p.defaultValue = Flag(params[i], "default", false, pw);
    } else {
      pw.At("type").Fail("expected \"trigger\" or \"bool\", got \"" + type + "\"");
    }
    c.parameters.push_back(p);
  }

  const Json& states = Array(j, "states", w);
  if (states.empty()) w.At("states").Fail("a controller needs at least one state");
  for (size_t i = 0; i < states.size(); ++i) {
    Where sw = w.At("states").At(i);
    ExpectObject(states[i], {"name", "speed", "clip"}, sw);
    AnimatorState s;
    s.name = String(states[i], "name", sw, true);
    s.speed = Number(states[i], "speed", 1, sw);
    if (states[i].contains("clip")) {
      s.clip = ReadClip(states[i]["clip"], s.name, sw.At("clip"));
    } else {
      s.clip.name = s.name;  // an empty clip: the state only waits
    }
    c.states.push_back(std::move(s));
  }

  const Json& transitions = Array(j, "transitions", w);
  for (size_t i = 0; i < transitions.size(); ++i) {
    Where tw = w.At("transitions").At(i);
    const Json& tj = transitions[i];
    ExpectObject(tj, {"from", "to", "conditions", "exitTime", "canTransitionToSelf"}, tw);
    AnimatorTransition t;
    t.from = String(tj, "from", tw, true);
    t.to = String(tj, "to", tw, true);
    const Json& conds = Array(tj, "conditions", tw);
    for (size_t k = 0; k < conds.size(); ++k) t.conditions.push_back(ReadCondition(conds[k], tw.At("conditions").At(k)));
    // The presence of the key decides. Without it the 1 stored below is ignored; an explicit 1
    // makes the transition wait for the end of the clip.
    t.hasExitTime = tj.contains("exitTime");
    t.exitTime = Number(tj, "exitTime", 1, tw);
    t.canTransitionToSelf = Flag(tj, "canTransitionToSelf", false, tw);
    c.transitions.push_back(std::move(t));
  }
  c.defaultState = String(j, "defaultState", w, false);

  try {
    // Runs once everything is read, because transitions and the default state refer to entries by
    // name.
    ValidateController(c);
  } catch (const std::invalid_argument& e) {
    w.Fail(e.what());
  }
  return c;
}

// Uses a context of its own that is given the source name. The result is const, so several
// animators can share it.
std::shared_ptr<const AnimatorController> ParseAnimatorController(const Json& j, const std::string& source) {
  LoadContext ctx;
  ctx.file = source;
  return std::make_shared<const AnimatorController>(ReadAnimatorController(j, ctx));
}

Json ControllerToJson(const AnimatorController& c) {
  Json j;
  j["name"] = c.name;
  j["parameters"] = Json::array();
  for (const AnimatorParameter& p : c.parameters) {
    Json pj{{"name", p.name}, {"type", p.type == ParameterType::Trigger ? "trigger" : "bool"}};
    // The reader refuses a default on a trigger, so it is written for bools alone.
    if (p.type == ParameterType::Bool) pj["default"] = p.defaultValue;
    j["parameters"].push_back(pj);
  }
  j["states"] = Json::array();
  for (const AnimatorState& s : c.states) {
    Json clip{{"name", s.clip.name}, {"length", s.clip.length}, {"loop", s.clip.loop}};
    clip["curves"] = Json::object();
    for (const auto& [prop, curve] : s.clip.curves) clip["curves"][prop] = CurveToJson(curve);
    clip["events"] = Json::array();
    for (const AnimationEvent& e : s.clip.events) clip["events"].push_back({{"time", e.time}, {"name", e.function}});
    j["states"].push_back({{"name", s.name}, {"speed", s.speed}, {"clip", clip}});
  }
  j["transitions"] = Json::array();
  for (const AnimatorTransition& t : c.transitions) {
    Json tj{{"from", t.from}, {"to", t.to}, {"conditions", Json::array()}};
    for (const AnimatorCondition& cond : t.conditions) {
      if (cond.mode == ConditionMode::Trigger) tj["conditions"].push_back({{"trigger", cond.parameter}});
      else tj["conditions"].push_back({{"bool", cond.parameter}, {"value", cond.mode == ConditionMode::IfTrue}});
    }
    // Must be left out when unset: the key's mere presence would switch the exit time on when read
    // back.
    if (t.hasExitTime) tj["exitTime"] = t.exitTime;
    if (t.canTransitionToSelf) tj["canTransitionToSelf"] = true;
    j["transitions"].push_back(tj);
  }
  // An empty name means the first state, and leaving the key out reads back as empty.
  if (!c.defaultState.empty()) j["defaultState"] = c.defaultState;
  return j;
}

void RegisterAnimTypes() { AnimatorComponent::Describe(); }

}  // namespace gf
