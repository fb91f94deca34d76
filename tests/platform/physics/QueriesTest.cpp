// Overlap sphere and raycast.
#include <algorithm>

#include "PhysicsTestUtil.h"

namespace gf::physics::test {
namespace {

// Unit box at x 2 (surface at 1.5), sphere r 0.5 at z 3 (surface 2.5 away), a box far off,
// a two-box compound at y 2 (surfaces at 1.5), and a trigger at z -2 (surface 1.5) on layer 4.
struct QueryWorld {
  World w;
  BodyId box, sphere, far, compound, trigger;
  QueryWorld() {
    box = w.CreateBody(Body(BodyKind::Static, ShapeDesc::Box({0.5f, 0.5f, 0.5f}, 10), {2.f, 0.f, 0.f}, 1));
    sphere = w.CreateBody(Body(BodyKind::Dynamic, ShapeDesc::Sphere(0.5f, 20), {0.f, 0.f, 3.f}, 2));
    far = w.CreateBody(Body(BodyKind::Static, ShapeDesc::Box({0.5f, 0.5f, 0.5f}, 30), {10.f, 0.f, 0.f}, 3));
    BodyDesc c = Body(BodyKind::Kinematic, ShapeDesc::Box({0.5f, 0.5f, 0.5f}, 41, At({-0.3f, 0.f, 0.f})), {0.f, 2.f, 0.f}, 4);
    c.shapes.push_back(ShapeDesc::Box({0.5f, 0.5f, 0.5f}, 42, At({0.3f, 0.f, 0.f})));
    compound = w.CreateBody(c);
    BodyDesc t = Body(BodyKind::Static, ShapeDesc::Box({0.5f, 0.5f, 0.5f}, 50), {0.f, 0.f, -2.f}, 5, 4);
    t.trigger = true;
    trigger = w.CreateBody(t);
  }
  std::vector<uint64_t> Shapes(const std::vector<OverlapHit>& hits) {
    std::vector<uint64_t> ids;
    for (const OverlapHit& h : hits) ids.push_back(h.shapeUserId);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
};

TEST(PhysicsOverlapSphere, FindsEveryShapeWithinOnceWithItsNearestPoint) {
  QueryWorld q;
  using Ids = std::vector<uint64_t>;
  EXPECT_EQ(q.Shapes(q.w.OverlapSphere({0, 0, 0}, 1.49f)), Ids{});  // everything 1.5 away
  const auto hits = q.w.OverlapSphere({0, 0, 0}, 2.f);
  EXPECT_EQ(q.Shapes(hits), (Ids{10, 41, 42, 50}));
  for (const OverlapHit& h : hits) {
    EXPECT_FALSE(h.centreInside);
    if (h.shapeUserId == 10) {
      EXPECT_EQ(h.body, q.box);
      EXPECT_EQ(h.bodyUserId, 1u);
      EXPECT_NEAR(glm::length(h.closestPoint - glm::vec3(1.5f, 0.f, 0.f)), 0.f, 1e-3f);
    }
    if (h.shapeUserId == 42) {
      EXPECT_EQ(h.shape, 1u);
      EXPECT_NEAR(glm::length(h.closestPoint - glm::vec3(0.f, 1.5f, 0.f)), 0.f, 1e-3f);
    }
  }
  EXPECT_EQ(q.Shapes(q.w.OverlapSphere({0, 0, 0}, 3.f)), (Ids{10, 20, 41, 42, 50}));
}

TEST(PhysicsOverlapSphere, LayerMaskTriggersAndACentreInside) {
  QueryWorld q;
  using Ids = std::vector<uint64_t>;
  EXPECT_EQ(q.Shapes(q.w.OverlapSphere({0, 0, 0}, 2.f, LayerBit(4))), Ids{50});
  EXPECT_EQ(q.Shapes(q.w.OverlapSphere({0, 0, 0}, 2.f, kAllLayers & ~LayerBit(4))), (Ids{10, 41, 42}));
  EXPECT_EQ(q.Shapes(q.w.OverlapSphere({0, 0, 0}, 2.f, kAllLayers, /*includeTriggers=*/false)), (Ids{10, 41, 42}));

  // A layer that meets nothing is still found: the query has no layer of its own.
  for (int l = 0; l < kLayerCount; ++l) q.w.SetLayerCollision(4, l, false);
  EXPECT_EQ(q.Shapes(q.w.OverlapSphere({0, 0, 0}, 2.f, LayerBit(4))), Ids{50});

  const auto inside = q.w.OverlapSphere({2.1f, 0.1f, 0.f}, 0.1f);
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_TRUE(inside[0].centreInside);
  EXPECT_EQ(inside[0].closestPoint, glm::vec3(2.1f, 0.1f, 0.f));
}

TEST(PhysicsRaycast, ClosestHitWithMaskTriggersAndChildShape) {
  QueryWorld q;
  // Along +x from the origin: the box at 1.5, the far box at 9.5.
  auto hit = q.w.Raycast({0, 0, 0}, {2, 0, 0}, 20.f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->body, q.box);
  EXPECT_EQ(hit->shapeUserId, 10u);
  EXPECT_NEAR(hit->distance, 1.5f, 1e-4f);
  EXPECT_NEAR(glm::length(hit->point - glm::vec3(1.5f, 0, 0)), 0.f, 1e-4f);
  EXPECT_NEAR(glm::length(hit->normal - glm::vec3(-1, 0, 0)), 0.f, 1e-4f);
  EXPECT_FALSE(q.w.Raycast({0, 0, 0}, {1, 0, 0}, 1.f));

  q.w.SetLayer(q.box, 3);
  hit = q.w.Raycast({0, 0, 0}, {1, 0, 0}, 20.f, kAllLayers & ~LayerBit(3));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->body, q.far);

  // Triggers are skipped unless asked for.
  hit = q.w.Raycast({0, 0, 0}, {0, 0, -1}, 20.f);
  EXPECT_FALSE(hit);
  hit = q.w.Raycast({0, 0, 0}, {0, 0, -1}, 20.f, kAllLayers, /*hitTriggers=*/true);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->body, q.trigger);

  // Straight up into the compound's right-hand child.
  hit = q.w.Raycast({0.5f, 0, 0}, {0, 1, 0}, 20.f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->body, q.compound);
  EXPECT_EQ(hit->shape, 1u);
  EXPECT_EQ(hit->shapeUserId, 42u);
  EXPECT_NEAR(hit->distance, 1.5f, 1e-4f);
}

}  // namespace
}  // namespace gf::physics::test
