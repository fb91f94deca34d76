/*
 * Turns a ring of points into a closed curve that can be walked by distance. The constructor
 * checks the points, builds one cubic Hermite segment per point with the last leading back to the
 * first, then sums short chords into a table of running distance. A lookup by distance goes
 * through Locate, which wraps the distance and searches that table for a segment and parameter,
 * and Eval or Deriv then computes the result. The table is filled through Eval, so the segments
 * must be complete before it.
 */
#include "platform/anim/LoopingPath.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <stdexcept>
#include <string>

#include "platform/core/Log.h"

namespace gf {
namespace {
std::string Where(size_t i, const glm::vec3& p) {
  return "point " + std::to_string(i) + " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
         std::to_string(p.z) + ")";
}
}  // namespace

LoopingPath::LoopingPath(std::vector<glm::vec3> points, SplineKind kind, int samplesPerSegment)
    : points_(std::move(points)), kind_(kind) {
  const size_t n = points_.size();
  if (n < 2) throw std::invalid_argument("looping path: needs at least 2 points, got " + std::to_string(n));
  if (samplesPerSegment < 1) {
    throw std::invalid_argument("looping path: samples per segment must be positive, got " +
                                std::to_string(samplesPerSegment));
  }
  // Must come before the spacing check: a NaN distance compares false with the threshold and would
  // pass it.
  for (size_t i = 0; i < n; ++i) {
    const glm::vec3& p = points_[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      throw std::invalid_argument("looping path: " + Where(i, p) + " is not finite");
    }
  }
  for (size_t i = 0; i < n; ++i) {
    size_t j = (i + 1) % n;
    if (glm::distance(points_[i], points_[j]) < 1e-6f) {
      throw std::invalid_argument("looping path: " + Where(i, points_[i]) + " and point " + std::to_string(j) +
                                  " are at the same place");
    }
  }
  samples_ = static_cast<size_t>(samplesPerSegment);

  const double alpha = kind == SplineKind::Centripetal ? 0.5 : 0.0;
  // Indices wrap, and callers write i + n - 1 rather than i - 1 because size_t cannot go below
  // zero.
  auto P = [&](size_t i) { return glm::dvec3(points_[i % n]); };
  segments_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    glm::dvec3 p0 = P(i + n - 1), p1 = P(i), p2 = P(i + 1), p3 = P(i + 2);
    // Knot spacing |d|^alpha; the tangents below are the Barry-Goldman pyramid in Hermite form.
    double d01 = std::pow(glm::distance(p0, p1), alpha);
    double d12 = std::pow(glm::distance(p1, p2), alpha);
    double d23 = std::pow(glm::distance(p2, p3), alpha);
    // With alpha 0 every knot step is 1 and this reduces to (p2 - p0) / 2. The tangents are per
    // knot unit, so the segment stores them times d12 to suit u running from 0 to 1.
    glm::dvec3 m1 = (p1 - p0) / d01 - (p2 - p0) / (d01 + d12) + (p2 - p1) / d12;
    glm::dvec3 m2 = (p2 - p1) / d12 - (p3 - p1) / (d12 + d23) + (p3 - p2) / d23;
    segments_[i] = Segment{p1, p2, m1 * d12, m2 * d12};
  }

  cumulative_.assign(n * samples_ + 1, 0.0);
  glm::dvec3 prev = Eval(0, 0.0);
  for (size_t k = 1; k <= n * samples_; ++k) {
    // A sample on a joint belongs to the segment it ends: with 64 samples, k = 64 gives segment 0
    // at u = 1, and k = 65 gives segment 1 at u = 1/64.
    size_t seg = (k - 1) / samples_;
    double u = static_cast<double>(k - seg * samples_) / static_cast<double>(samples_);
    glm::dvec3 p = Eval(seg, u);
    cumulative_[k] = cumulative_[k - 1] + glm::distance(prev, p);
    prev = p;
  }
  length_ = cumulative_.back();
}

glm::dvec3 LoopingPath::Eval(size_t seg, double u) const {
  const Segment& s = segments_[seg];
  double u2 = u * u, u3 = u2 * u;
  return (2 * u3 - 3 * u2 + 1) * s.p1 + (u3 - 2 * u2 + u) * s.m1 + (-2 * u3 + 3 * u2) * s.p2 + (u3 - u2) * s.m2;
}

glm::dvec3 LoopingPath::Deriv(size_t seg, double u) const {
  const Segment& s = segments_[seg];
  double u2 = u * u;
  return (6 * u2 - 6 * u) * s.p1 + (3 * u2 - 4 * u + 1) * s.m1 + (-6 * u2 + 6 * u) * s.p2 + (3 * u2 - 2 * u) * s.m2;
}

void LoopingPath::Locate(float distance, size_t& seg, double& u) const {
  double d = distance;
  if (!std::isfinite(d)) {
    if (!warnedBadDistance_) {
      log::Error("looping path: distance ", distance, " is not finite, using the start");
      warnedBadDistance_ = true;
    }
    d = 0;
  }
  // fmod keeps the sign of d: on a path of length 10, -1 stays -1 and becomes 9 below.
  d = std::fmod(d, length_);
  if (d < 0) d += length_;
  // First sample whose distance is beyond d; the span before it holds d.
  auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), d);
  size_t k = it == cumulative_.begin() ? 0 : static_cast<size_t>(it - cumulative_.begin()) - 1;
  // Adding length_ to a tiny negative d can round to length_ itself; the search then finds nothing
  // beyond it, and this keeps k + 1 inside the table.
  k = std::min(k, cumulative_.size() - 2);
  double span = cumulative_[k + 1] - cumulative_[k];
  double frac = span > 0 ? std::clamp((d - cumulative_[k]) / span, 0.0, 1.0) : 0.0;
  seg = k / samples_;
  u = (static_cast<double>(k - seg * samples_) + frac) / static_cast<double>(samples_);
}

glm::vec3 LoopingPath::PointAtDistance(float distance) const {
  size_t seg;
  double u;
  Locate(distance, seg, u);
  return glm::vec3(Eval(seg, u));
}

glm::vec3 LoopingPath::TangentAtDistance(float distance) const {
  size_t seg;
  double u;
  Locate(distance, seg, u);
  glm::dvec3 d = Deriv(seg, u);
  double len = glm::length(d);
  // A two-point loop stops dead at each end; the chord still tells the way on.
  if (len < 1e-9) {
    // Never zero, since the constructor rejects neighbours at the same place.
    d = segments_[seg].p2 - segments_[seg].p1;
    len = glm::length(d);
  }
  return glm::vec3(d / len);
}

}  // namespace gf
