/*
 * Checks a closed smooth path that is read by distance travelled: its length, the points and unit
 * tangents at a distance, and the wrapping beyond either end. The circle tests run once for each
 * spline kind in the suite and measure against a circle whose geometry is known, while the plain
 * tests cover uneven spacing, a two-point path and points the constructor must refuse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "platform/anim/LoopingPath.h"

namespace gf {
namespace {

constexpr float kRadius = 3.0f;

// Starts on +X and goes towards +Z at height 0.5, so with 8 points pts[2] is a quarter of the way
// round. The first point is not repeated at the end: the path closes itself, and it rejects equal
// neighbours.
std::vector<glm::vec3> Circle(int n, float r = kRadius) {
  std::vector<glm::vec3> pts;
  for (int i = 0; i < n; ++i) {
    float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(n);
    pts.emplace_back(r * std::cos(a), 0.5f, r * std::sin(a));
  }
  return pts;
}

void ExpectNear(glm::vec3 a, glm::vec3 b, float tol, const std::string& what) {
  EXPECT_LT(glm::distance(a, b), tol) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                      << ", " << b.y << ", " << b.z << ")";
}

class CirclePath : public ::testing::TestWithParam<SplineKind> {};

TEST_P(CirclePath, LengthAndQuarterRound) {
  auto pts = Circle(8);
  LoopingPath path(pts, GetParam());
  EXPECT_NEAR(path.Length(), glm::two_pi<float>() * kRadius, 0.01f * glm::two_pi<float>() * kRadius);
  // Fractions are taken of the path's own length, which may differ from the true circumference by
  // up to 1%.
  const float L = path.Length();
  ExpectNear(path.PointAtDistance(0), pts[0], 1e-4f, "start");
  ExpectNear(path.PointAtDistance(L / 4), pts[2], 1e-3f, "quarter");
  ExpectNear(path.PointAtDistance(L / 2), pts[4], 1e-3f, "half");
  // Between authored points the curve stays close to the circle.
  for (int i = 0; i < 64; ++i) {
    glm::vec3 p = path.PointAtDistance(L * static_cast<float>(i) / 64);
    EXPECT_NEAR(std::hypot(p.x, p.z), kRadius, 0.02f * kRadius) << i;
    EXPECT_FLOAT_EQ(p.y, 0.5f);
  }
}

TEST_P(CirclePath, DistancesWrapBothWays) {
  LoopingPath path(Circle(8), GetParam());
  const float L = path.Length();
  for (float d : {0.3f, 2.0f, 7.5f}) {
    ExpectNear(path.PointAtDistance(d + L), path.PointAtDistance(d), 1e-3f, "one lap on");
    ExpectNear(path.PointAtDistance(d + 5 * L), path.PointAtDistance(d), 2e-3f, "five laps on");
    ExpectNear(path.PointAtDistance(-d), path.PointAtDistance(L - d), 1e-3f, "backwards");
  }
  ExpectNear(path.PointAtDistance(L), path.PointAtDistance(0), 1e-3f, "full lap");
}

TEST_P(CirclePath, TangentFollowsTheDirectionOfTravel) {
  auto pts = Circle(8);
  LoopingPath path(pts, GetParam());
  // At the start the circle heads from +X towards +Z.
  ExpectNear(path.TangentAtDistance(0), glm::vec3(0, 0, 1), 1e-3f, "start");
  const float L = path.Length(), h = 1e-3f;
  // L - 0.2 lies close to the seam and -1 before it, so the tangent is checked at a wrapped
  // distance too.
  for (float d : {0.4f, 3.3f, L - 0.2f, -1.0f}) {
    glm::vec3 t = path.TangentAtDistance(d);
    EXPECT_NEAR(glm::length(t), 1.0f, 1e-5f);
    glm::vec3 chord = glm::normalize(path.PointAtDistance(d + h) - path.PointAtDistance(d - h));
    ExpectNear(t, chord, 1e-2f, "tangent at " + std::to_string(d));
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CirclePath, ::testing::Values(SplineKind::Centripetal, SplineKind::Uniform));

TEST(LoopingPath, EqualDistanceStepsAreEqualStepsAlongUnevenPoints) {
  // A long edge next to short ones: the curve parameter runs much faster on the long span.
  LoopingPath path({{0, 0, 0}, {10, 0, 0}, {10.5f, 0, 1}, {10, 0, 2}, {0, 0, 2}, {-0.5f, 0, 1}});
  const float step = 0.05f;
  // Runs over the closing span from the last point to the first as well.
  for (float d = 0; d < path.Length(); d += 0.37f) {
    float moved = glm::distance(path.PointAtDistance(d), path.PointAtDistance(d + step));
    // The straight distance is slightly shorter than the curve between the two points, so the
    // bends need some tolerance.
    EXPECT_NEAR(moved, step, 0.002f) << "at " << d;
  }
}

TEST(LoopingPath, TwoPointsMakeAThereAndBackLoop) {
  LoopingPath path({{0, 0, 0}, {4, 0, 0}});
  // The closing span counts too: 4 out and 4 back, so distance 4 is the far end and not the
  // finish.
  EXPECT_NEAR(path.Length(), 8.0f, 1e-3f);
  ExpectNear(path.PointAtDistance(4), {4, 0, 0}, 1e-3f, "far end");
  ExpectNear(path.PointAtDistance(2), {2, 0, 0}, 1e-3f, "half way");
  // It stops dead at each end; the tangent points the way it goes next.
  ExpectNear(path.TangentAtDistance(0), {1, 0, 0}, 1e-3f, "start");
  ExpectNear(path.TangentAtDistance(4), {-1, 0, 0}, 1e-3f, "turning point");
}

TEST(LoopingPath, BadPointsAreRejectedByIndex) {
  struct Case {
    std::vector<glm::vec3> points;
    const char* message;
  };
  const Case cases[] = {
      {{{1, 2, 3}}, "needs at least 2 points, got 1"},
      {{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 1}}, "point 1 (1.000000, 0.000000, 0.000000) and point 2"},
      {{{0, 0, 1}, {1, 0, 0}, {2, 0, 2}, {0, 0, 1}}, "point 3 (0.000000, 0.000000, 1.000000) and point 0"},
      {{{0, 0, 0}, {1, NAN, 0}, {0, 0, 1}}, "point 1 (1.000000, nan, 0.000000) is not finite"},
  };
  for (const Case& c : cases) {
    try {
      LoopingPath path(c.points);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const std::invalid_argument& e) {
      // The text is searched for within the message, so the wording around it may change, but the
      // indices and coordinates may not.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace gf
