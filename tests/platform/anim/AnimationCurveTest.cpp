#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/AnimationCurve.h"

namespace gf {
namespace {

TEST(AnimationCurve, LinearKeysGiveLinearValuesAndClampOutside) {
  // Span of 2 s: the tangents must be scaled by the span for the line to stay straight.
  AnimationCurve c = AnimationCurve::Linear(1, 10, 3, 14);
  const std::pair<float, float> cases[] = {{1, 10}, {1.5f, 11}, {2, 12}, {2.9f, 13.8f}, {3, 14},
                                           {-5, 10}, {0.99f, 10}, {3.01f, 14}, {100, 14}};
  for (auto [t, v] : cases) EXPECT_NEAR(c.Evaluate(t), v, 1e-5f) << "t=" << t;
}

TEST(AnimationCurve, TangentsShapeTheSpanBetweenKeys) {
  // Hermite with out tangent 2 at (0,0) and in tangent 0 at (1,1): 0.125*2 + 0.5 = 0.75.
  AnimationCurve steep({{0, 0, 0, 2}, {1, 1, 0, 0}});
  EXPECT_NEAR(steep.Evaluate(0.5f), 0.75f, 1e-6f);
  AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  EXPECT_NEAR(ease.Evaluate(0.25f), 0.15625f, 1e-6f);
  EXPECT_NEAR(ease.Evaluate(0.5f), 0.5f, 1e-6f);
  EXPECT_NEAR(ease.Evaluate(0.75f), 0.84375f, 1e-6f);
  // In tangents count only on the arriving side: the first key's in tangent changes nothing.
  AnimationCurve inIgnored({{0, 0, 50, 2}, {1, 1, 0, 0}});
  EXPECT_NEAR(inIgnored.Evaluate(0.5f), 0.75f, 1e-6f);
}

TEST(AnimationCurve, KeysAreHitExactlyInAnyOrderWithStepsForInfiniteTangents) {
  AnimationCurve c({{2, 5, 1, -3}, {0, 1, 0, 7}, {1, -2, 4, INFINITY}});
  ASSERT_EQ(c.Keys().size(), 3u);
  EXPECT_EQ(c.StartTime(), 0);
  EXPECT_EQ(c.EndTime(), 2);
  EXPECT_FLOAT_EQ(c.Evaluate(0), 1);
  EXPECT_FLOAT_EQ(c.Evaluate(1), -2);
  EXPECT_FLOAT_EQ(c.Evaluate(2), 5);
  EXPECT_FLOAT_EQ(c.Evaluate(1.7f), -2);  // stepped span holds the earlier value
  EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(3), 0);
  EXPECT_FLOAT_EQ(AnimationCurve::Constant(4).Evaluate(-1), 4);
}

TEST(AnimationCurve, BadKeysAreRejected) {
  auto message = [](auto make) -> std::string {
    try {
      make();
    } catch (const std::invalid_argument& e) {
      return e.what();
    }
    return "accepted";
  };
  EXPECT_EQ(message([] { AnimationCurve({{0, 0}, {0, 1}}); }), "animation curve: two keys at time 0.000000");
  EXPECT_EQ(message([] { AnimationCurve({{0, 0}, {1, NAN}}); }), "animation curve: key 1 has a value that is not finite");
  EXPECT_EQ(message([] { AnimationCurve({{INFINITY, 0}}); }), "animation curve: key 0 has a time that is not finite");
  EXPECT_EQ(message([] { AnimationCurve({{0, 0, NAN, 0}}); }), "animation curve: key 0 has a tangent that is not a number");
  EXPECT_NE(message([] { AnimationCurve::Linear(1, 0, 1, 1); }).find("Linear: end time 1.000000 must be"),
            std::string::npos);
}

}  // namespace
}  // namespace gf
