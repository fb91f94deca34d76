#pragma once
#include <glm/vec3.hpp>
#include <vector>

namespace gf {

enum class SplineKind {
  Centripetal,  // no cusps or self-loops near sharp corners; the usual choice
  Uniform,      // classic Catmull-Rom: rounder, but may overshoot unevenly spaced points
};

// A closed Catmull-Rom spline through authored points, walked by distance. A lookup table
// of arc length per segment sample turns a distance into a curve parameter, so equal steps
// of distance are equal steps along the curve whatever the spacing of the points.
class LoopingPath {
 public:
  // Throws std::invalid_argument naming the offending point: fewer than two points, a point
  // that is not finite, or two neighbours (the last and first included) at the same place.
  explicit LoopingPath(std::vector<glm::vec3> points, SplineKind kind = SplineKind::Centripetal,
                       int samplesPerSegment = 64);

  float Length() const { return static_cast<float>(length_); }
  // Any distance is allowed: past the end it wraps to the start, below zero it runs backwards.
  glm::vec3 PointAtDistance(float distance) const;
  // Unit direction of travel at that distance.
  glm::vec3 TangentAtDistance(float distance) const;

  const std::vector<glm::vec3>& Points() const { return points_; }
  SplineKind Kind() const { return kind_; }

 private:
  struct Segment {  // Hermite form of one span, parameter u in [0, 1]
    glm::dvec3 p1, p2, m1, m2;
  };
  glm::dvec3 Eval(size_t seg, double u) const;
  glm::dvec3 Deriv(size_t seg, double u) const;
  void Locate(float distance, size_t& seg, double& u) const;

  std::vector<glm::vec3> points_;
  SplineKind kind_;
  size_t samples_;
  std::vector<Segment> segments_;
  std::vector<double> cumulative_;  // distance at each sample, segments * samples + 1 entries
  double length_ = 0;
  mutable bool warnedBadDistance_ = false;
};

}  // namespace gf
