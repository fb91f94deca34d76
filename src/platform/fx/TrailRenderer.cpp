#include "platform/fx/TrailRenderer.h"

#include <algorithm>

#include "platform/fx/FxSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Types.h"

namespace gf {

void TrailRenderer::Sample(float dt) {
  if (!(dt > 0) || !gameObject()) return;
  clock_ += dt;
  while (!points_.empty() && clock_ - points_.front().time > time) points_.pop_front();
  if (!emitting) return;
  glm::vec3 here = gameObject()->transform().position();
  if (points_.empty() || glm::distance(here, points_.back().position) >= minVertexDistance) {
    points_.push_back({here, clock_});
  }
}

TrailVertex TrailRenderer::At(const glm::vec3& p, double age) const {
  float u = time > 0 ? std::clamp(static_cast<float>(age / time), 0.f, 1.f) : 1.f;
  return {p, widthStart + (widthEnd - widthStart) * u, glm::mix(colorStart, colorEnd, u)};
}

std::vector<TrailVertex> TrailRenderer::Vertices() const {
  std::vector<TrailVertex> out;
  if (points_.empty()) return out;
  out.reserve(points_.size() + 1);
  // The ribbon reaches the node itself, not just the last point laid.
  if (emitting && gameObject()) {
    glm::vec3 here = gameObject()->transform().position();
    if (here != points_.back().position) out.push_back(At(here, 0));
  }
  for (auto it = points_.rbegin(); it != points_.rend(); ++it) out.push_back(At(it->position, clock_ - it->time));
  return out;
}

void TrailRenderer::Awake() { scene().GetSystem<FxSystem>().Add(this); }

void TrailRenderer::OnEnable() { Clear(); }

void TrailRenderer::Describe() {
  auto atLeast0 = [](float TrailRenderer::*m) {
    return [m](TrailRenderer& t, const Json& j, LoadContext& c) {
      float v = 0;
      FieldReader<float>::Read(j, v, c);
      if (!(v >= 0)) c.Fail("must be 0 or more, got " + j.dump());
      t.*m = v;
    };
  };
  RegisterType<TrailRenderer>("TrailRenderer")
      .Field("time", atLeast0(&TrailRenderer::time))
      .Field("minVertexDistance", atLeast0(&TrailRenderer::minVertexDistance))
      .Field("widthStart", atLeast0(&TrailRenderer::widthStart))
      .Field("widthEnd", atLeast0(&TrailRenderer::widthEnd))
      .Field("colorStart", &TrailRenderer::colorStart)
      .Field("colorEnd", &TrailRenderer::colorEnd)
      .Field("emitting", &TrailRenderer::emitting)
      .Op("Clear", &TrailRenderer::Clear);
}

}  // namespace gf
