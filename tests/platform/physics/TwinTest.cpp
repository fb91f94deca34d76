// The glue between scene and physics adds no physics of its own: the stress scene built as a
// game scene moves bit for bit like the same scene made of bare Bullet calls. This is what
// makes the benchmark's ratio of the two a measure of the engine's overhead alone.
#include <gtest/gtest.h>

#include "BareStress.h"
#include "SceneStress.h"

using namespace gf::bench;

TEST(TwinTest, TheSceneBuildMovesBitForBitLikeBareBullet) {
  struct Case {
    int cylinders, balls;
  };
  for (Case c : {Case{10, 0}, Case{10, 20}, Case{30, 100}}) {
    StressScene s;
    s.cylinders = c.cylinders;
    s.balls = c.balls;
    BareStress bare(s);
    SceneStress scene(s);
    for (int step = 1; step <= 150; ++step) {
      bare.Step();
      scene.Step();
      if (step % 25) continue;
      const auto a = bare.CylinderPositions(), b = scene.CylinderPositions();
      ASSERT_EQ(a.size(), b.size());
      for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << c.cylinders << " cylinders, " << c.balls << " balls: cylinder " << i << " after step "
                              << step;
    }
    // Not a still scene: the balls and the turning platform knocked cylinders about.
    const auto start = s.CylinderPositions(), end = bare.CylinderPositions();
    float moved = 0;
    for (size_t i = 0; i < start.size(); ++i) moved = std::max(moved, glm::length(end[i] - start[i]));
    EXPECT_GT(moved, 0.3f) << c.cylinders << " cylinders, " << c.balls << " balls";
  }
}
