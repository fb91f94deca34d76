#pragma once
#include <memory>
#include <string>

#include "platform/anim/AnimationCurve.h"
#include "platform/anim/Animator.h"
#include "platform/scene/Types.h"

namespace gf {

// Curves in layouts and templates (format in docs/effects.md):
//   [[time, value], ...]                          straight lines between the keys
//   [[time, value, inTangent, outTangent], ...]   Hermite keys; a tangent may be "step"
// The two kinds of key may be mixed; a two-number key takes the slopes of its neighbours.
template <>
struct FieldReader<AnimationCurve> {
  static void Read(const Json& j, AnimationCurve& v, LoadContext& c);
};

// Writes a curve as four-number keys (an infinite tangent as "step").
Json CurveToJson(const AnimationCurve& curve);

// An animator controller description (parameters, states with clips, transitions, default
// state). Errors go through ctx.Fail with the path inside the description.
AnimatorController ReadAnimatorController(const Json& j, LoadContext& ctx);
// Outside a template load: `source` names the description in the LoadError message.
std::shared_ptr<const AnimatorController> ParseAnimatorController(const Json& j, const std::string& source);
// The inverse of ReadAnimatorController.
Json ControllerToJson(const AnimatorController& controller);

// Registers "Animator" (AnimatorComponent) with its "controller" and "speed" fields.
void RegisterAnimTypes();

}  // namespace gf
