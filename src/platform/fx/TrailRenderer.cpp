/*
 * Lays points along a node's path by distance moved, ages them by a clock of its own, and builds
 * the geometry to draw from them on demand. Sample advances the clock, drops old points and adds
 * new ones; the drawing methods are const and only read. Vertices turns the points into styled
 * vertices, newest first, and both Ribbons and Marks start from that list. They cut it at
 * multiples of the spacing counted in distance travelled, so a piece keeps its place while the
 * node moves on. Each style gets output from just one of the two.
 */
#include "platform/fx/TrailRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/fx/FxSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Types.h"

namespace gf {

void TrailRenderer::Sample(float dt) {
  // Written as a negated test so that a NaN step is refused along with zero and negative ones.
  if (!(dt > 0) || !gameObject()) return;
  clock_ += dt;
  while (!points_.empty() && clock_ - points_.front().time > time) points_.pop_front();
  // Comes after the ageing above, so a trail that is switched off still fades out.
  if (!emitting) return;
  glm::vec3 here = gameObject()->transform().position();
  if (points_.empty()) {
    // If the old points aged out without a Clear, travelled_ still holds the distance of the last
    // one laid, and the count goes on from there.
    points_.push_back({here, clock_, travelled_});
    return;
  }
  // Measured from the last point laid, not from the last frame, so slow movement adds up: at 0.04
  // a frame in a straight line and a minimum of 0.1, the third frame lays a point at 0.12.
  double step = glm::distance(here, points_.back().position);
  if (step >= minVertexDistance) {
    travelled_ = points_.back().distance + step;
    points_.push_back({here, clock_, travelled_});
  }
}

TrailVertex TrailRenderer::At(const glm::vec3& p, double age) const {
  // A time of 0 gives the end values instead of a division by zero. Otherwise age 0.25 of time 0.5
  // gives u = 0.5, halfway between start and end.
  float u = time > 0 ? std::clamp(static_cast<float>(age / time), 0.f, 1.f) : 1.f;
  // Distance stays 0 here; Vertices fills it in.
  return {p, widthStart + (widthEnd - widthStart) * u, glm::mix(colorStart, colorEnd, u), 0.f, 0.f};
}

namespace {
// The point at distance d along vertices ordered newest (largest distance) first. Calls come
// with falling d, so `cursor` (the first vertex at or below the last d) only moves on.
TrailVertex AtDistance(const std::vector<TrailVertex>& v, size_t& cursor, double d) {
  while (cursor < v.size() && v[cursor].distance > d) ++cursor;
  // d lies at or beyond the newest vertex, so there is no earlier one to blend from.
  if (cursor == 0) return v.front();
  if (cursor == v.size()) return v.back();
  const TrailVertex& a = v[cursor - 1];
  const TrailVertex& b = v[cursor];
  double span = a.distance - b.distance;
  float u = span > 0 ? static_cast<float>((a.distance - d) / span) : 0.f;
  // For vertices at distances 1.0 and 0.6, d = 0.9 gives u = 0.25, a quarter of the way to the
  // older one.
  return {glm::mix(a.position, b.position, u), a.width + (b.width - a.width) * u, glm::mix(a.color, b.color, u), d, 0.f};
}
}  // namespace

std::vector<TrailVertex> TrailRenderer::Vertices() const {
  std::vector<TrailVertex> out;
  if (points_.empty()) return out;
  out.reserve(points_.size() + 1);
  // The ribbon reaches the node itself, not just the last point laid.
  if (emitting && gameObject()) {
    glm::vec3 here = gameObject()->transform().position();
    // A node standing exactly on its last point would add a segment of no length.
    if (here != points_.back().position) {
      out.push_back(At(here, 0));
      // The same distance Sample would give a point laid here, so dashes do not shift when that
      // point is laid.
      out.back().distance = points_.back().distance + glm::distance(here, points_.back().position);
    }
  }
  for (auto it = points_.rbegin(); it != points_.rend(); ++it) {
    out.push_back(At(it->position, clock_ - it->time));
    out.back().distance = it->distance;
  }
  return out;
}

std::vector<std::vector<TrailVertex>> TrailRenderer::Ribbons() const {
  std::vector<std::vector<TrailVertex>> out;
  if (style == TrailStyle::Dots || style == TrailStyle::Sparkles) return out;
  std::vector<TrailVertex> v = Vertices();
  if (v.size() < 2) return out;
  // Without a positive spacing, dashes fall back to one solid ribbon; dividing by it below would
  // fail.
  if (style == TrailStyle::Ribbon || !(spacing > 0)) {
    out.push_back(std::move(v));
    return out;
  }
  double head = v.front().distance, tail = v.back().distance;
  double on = spacing * std::clamp(dashLength, 0.f, 1.f);
  if (!(on > 0)) return out;
  // Dash k covers [k·spacing, k·spacing + on] of the distance travelled.
  size_t cursor = 0;
  // An integer count, so a trail that has travelled far cannot stall the loop on float steps.
  for (int64_t k = static_cast<int64_t>(std::floor(head / spacing));
       static_cast<double>(k) * spacing + on > tail && out.size() < kMaxPieces; --k) {
    double start = static_cast<double>(k) * spacing;
    // Trims the dash to the trail. With spacing 0.3, half covered, head 1.0 and tail 0.5, k = 3
    // gives 0.9 to 1.0, k = 2 gives 0.6 to 0.75, and k = 1 ends at 0.45, below the tail, which
    // stops the loop.
    double hi = std::min(head, start + on), lo = std::max(tail, start);
    if (!(hi > lo)) continue;
    std::vector<TrailVertex> dash{AtDistance(v, cursor, hi)};
    // Keeps the path's own vertices strictly between the two cut ends, so the dash follows bends
    // without doubling an end. The cursor carries over to the next, older dash.
    for (; cursor < v.size() && v[cursor].distance > lo; ++cursor)
      if (v[cursor].distance < hi) dash.push_back(v[cursor]);
    dash.push_back(AtDistance(v, cursor, lo));
    out.push_back(std::move(dash));
  }
  return out;
}

std::vector<TrailVertex> TrailRenderer::Marks() const {
  std::vector<TrailVertex> out;
  if ((style != TrailStyle::Dots && style != TrailStyle::Sparkles) || !(spacing > 0)) return out;
  std::vector<TrailVertex> v = Vertices();
  // One vertex is enough for a mark, unlike for a ribbon.
  if (v.empty()) return out;
  double head = v.front().distance, tail = v.back().distance;
  size_t cursor = 0;
  for (int64_t k = static_cast<int64_t>(std::floor(head / spacing));
       static_cast<double>(k) * spacing >= tail && out.size() < kMaxPieces; --k) {
    TrailVertex m = AtDistance(v, cursor, static_cast<double>(k) * spacing);
    if (style == TrailStyle::Sparkles) {
      // Each sparkle twinkles at its own phase and stands at its own turn.
      float phase = static_cast<float>(k % 1000) * 2.39996f + static_cast<float>(clock_) * 14.f;
      // The size swings between 0.45 and 1 times the width, so a sparkle never vanishes entirely.
      m.width *= 0.45f + 0.55f * std::fabs(std::sin(phase));
      // Depends on k alone, so a sparkle keeps its turn, one of ten from 0 to 333 degrees, for as
      // long as it lives.
      m.rotation = static_cast<float>(k % 10) * 37.f;
    }
    out.push_back(m);
  }
  return out;
}

void TrailRenderer::Awake() { scene().GetSystem<FxSystem>().Add(this); }

void TrailRenderer::OnEnable() { Clear(); }

void TrailRenderer::Clear() {
  points_.clear();
  // clock_ runs on: ages are differences to it, and no point is left to compare.
  travelled_ = 0;
}

void TrailRenderer::Describe() {
  // Makes a reader for one float member that refuses negative numbers and NaN.
  auto atLeast0 = [](float TrailRenderer::*m) {
    return [m](TrailRenderer& t, const Json& j, LoadContext& c) {
      float v = 0;
      FieldReader<float>::Read(j, v, c);
      if (!(v >= 0)) c.Fail("must be 0 or more, got " + ShortDump(j));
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
      .Field("style",
             [](TrailRenderer& t, const Json& j, LoadContext& c) {
               static const std::pair<const char*, TrailStyle> kNames[] = {
                   {"ribbon", TrailStyle::Ribbon}, {"dashes", TrailStyle::Dashes},
                   {"dots", TrailStyle::Dots}, {"sparkles", TrailStyle::Sparkles}};
               for (auto& [n, e] : kNames)
                 if (j.is_string() && j.get<std::string>() == n) {
                   t.style = e;
                   return;
                 }
               c.Fail(R"(expected one of "ribbon", "dashes", "dots", "sparkles", got )" + j.dump());
             })
      .Field("spacing",
             [](TrailRenderer& t, const Json& j, LoadContext& c) {
               FieldReader<float>::Read(j, t.spacing, c);
               // Marks draws nothing and Ribbons draws no dashes unless this is positive.
               if (!(t.spacing > 0)) c.Fail("must be above 0, got " + j.dump());
             })
      .Field("dashLength",
             [](TrailRenderer& t, const Json& j, LoadContext& c) {
               FieldReader<float>::Read(j, t.dashLength, c);
               // At 1 each dash meets the next; at 0 Ribbons would return none.
               if (!(t.dashLength > 0 && t.dashLength <= 1)) c.Fail("must be above 0 and at most 1, got " + j.dump());
             })
      .Field("additive", &TrailRenderer::additive)
      .Op("Clear", &TrailRenderer::Clear);
}

}  // namespace gf
