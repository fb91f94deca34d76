/*
 * Builds small object trees in the fixture's scene and checks the world poses, lookups and
 * references that result. Local values go in through a transform and world values are read back,
 * so the expected numbers follow from the parent chain. Destruction needs a frame to pass before
 * its effect shows. A last test, without a scene, pins the ends of the random ranges and the
 * repeatability of a seed.
 */
#include <glm/gtc/epsilon.hpp>

#include "platform/core/Random.h"
#include "support/SceneFixture.h"

using namespace gf;

namespace {
bool Near(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) { return glm::all(glm::epsilonEqual(a, b, eps)); }
// q and -q are the same rotation, so the sign of the dot product is dropped. The test holds for
// unit quaternions only.
bool SameRotation(glm::quat a, glm::quat b) { return std::abs(glm::dot(a, b)) > 1 - 1e-5f; }
}  // namespace

class SceneGraphTest : public SceneFixture {};

TEST_F(SceneGraphTest, WorldPoseComposesThroughParents) {
  GameObject* a = scene->CreateObject("A");
  GameObject* b = scene->CreateObject("B", a);
  a->transform().SetLocalPosition({1, 0, 0});
  a->transform().SetLocalEulerAngles({0, 90, 0});
  a->transform().SetLocalScale({2, 2, 2});
  // B's offset is scaled first, to (0, 0, 2), then turned to (2, 0, 0), then moved by A's position
  // to (3, 0, 0).
  b->transform().SetLocalPosition({0, 0, 1});
  // +90 about Y turns +Z towards +X (clockwise from above in this left-handed frame).
  EXPECT_TRUE(Near(b->transform().position(), {3, 0, 0}));
  EXPECT_TRUE(Near(b->transform().lossyScale(), {2, 2, 2}));
  EXPECT_NEAR(a->transform().eulerAngles().y, 90.f, 1e-3f);
}

TEST_F(SceneGraphTest, ReparentingKeepsWorldPoseUnlessAsked) {
  GameObject* p = scene->CreateObject("P");
  p->transform().SetLocalPosition({5, 1, -2});
  p->transform().SetLocalEulerAngles({10, 30, 0});
  p->transform().SetLocalScale({2, 1, 1});
  GameObject* c = scene->CreateObject("C");
  c->transform().SetLocalPosition({1, 2, 3});
  c->transform().SetLocalEulerAngles({0, 45, 0});
  glm::vec3 wp = c->transform().position();
  glm::quat wr = c->transform().rotation();
  c->transform().SetParent(&p->transform());
  EXPECT_TRUE(Near(c->transform().position(), wp));
  EXPECT_TRUE(SameRotation(c->transform().rotation(), wr));
  EXPECT_EQ(c->parent(), p);
  c->transform().SetParent(nullptr);
  EXPECT_TRUE(Near(c->transform().position(), wp));
  // Without keeping the pose, the local values stay and the world pose follows the parent.
  c->transform().SetParent(&p->transform(), false);
  // Detaching left C's local position equal to its world position wp. Those numbers are now read
  // relative to P, so the world position moves away.
  EXPECT_TRUE(Near(c->transform().localPosition(), wp));
  EXPECT_FALSE(Near(c->transform().position(), wp));
}

TEST_F(SceneGraphTest, ParentingRefusesCycles) {
  GameObject* a = scene->CreateObject("A");
  GameObject* b = scene->CreateObject("B", a);
  // A is already B's parent, so this would close a loop. The call changes neither link.
  a->transform().SetParent(&b->transform());
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(b->parent(), a);
}

TEST_F(SceneGraphTest, EulerRoundTripAndLookRotation) {
  for (glm::vec3 e : {glm::vec3(10, 20, 30), glm::vec3(0, 270, 0), glm::vec3(300, 45, 5)}) {
    // Different angle triples can describe one rotation, so the rotations are compared and not the
    // numbers.
    glm::vec3 back = ToEulerDegrees(EulerDegrees(e));
    EXPECT_TRUE(SameRotation(EulerDegrees(back), EulerDegrees(e))) << e.x << "," << e.y << "," << e.z;
  }
  glm::quat q = LookRotation({1, 0, 0});
  EXPECT_TRUE(Near(q * glm::vec3(0, 0, 1), {1, 0, 0}));
  EXPECT_TRUE(Near(q * glm::vec3(0, 1, 0), {0, 1, 0}));
}

TEST_F(SceneGraphTest, FindByNameTagAndPathSkipsInactive) {
  GameObject* root = scene->CreateObject("Level");
  GameObject* plat = scene->CreateObject("Platform", root);
  plat->tag = "Platform";
  GameObject* cyl = scene->CreateObject("Cyl", plat);
  cyl->tag = "Cylinder";
  EXPECT_EQ(scene->Find("Cyl"), cyl);
  EXPECT_EQ(scene->FindWithTag("Platform"), plat);
  EXPECT_EQ(root->transform().Find("Platform/Cyl"), &cyl->transform());
  EXPECT_EQ(root->transform().Find("Platform/Nope"), nullptr);
  // Switching off the parent hides Cyl from the ordinary lookups, though its own flag stays true.
  plat->SetActive(false);
  EXPECT_FALSE(cyl->activeInHierarchy());
  EXPECT_TRUE(cyl->activeSelf());
  EXPECT_EQ(scene->Find("Cyl"), nullptr);
  EXPECT_EQ(scene->FindIncludingInactive("Cyl"), cyl);
  EXPECT_TRUE(scene->FindAllWithTag("Cylinder").empty());
}

TEST_F(SceneGraphTest, RefsReadEmptyAfterDestroyAtEndOfFrame) {
  GameObject* a = scene->CreateObject("A");
  GameObject* child = scene->CreateObject("Child", a);
  Ref<GameObject> ra(a), rc(child);
  scene->Destroy(a);
  EXPECT_TRUE(ra);  // deferred to the end of the frame
  Frames(1);
  EXPECT_FALSE(ra);
  EXPECT_FALSE(rc);
  EXPECT_EQ(scene->ObjectCount(), 0u);
}

TEST(RandomTest, RangesHonourTheirEnds) {
  Random::Seed(7);
  bool sawMinInt = false, sawMaxMinusOne = false;
  for (int i = 0; i < 2000; ++i) {
    // The integer range leaves out its upper end, so 5 is the largest result of Range(0, 6), while
    // the float range may return both ends. With 2000 draws, missing 0 or 5 is practically
    // impossible.
    int v = Random::Range(0, 6);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 6);
    sawMinInt |= v == 0;
    sawMaxMinusOne |= v == 5;
    float f = Random::Range(-70.f, 50.f);
    ASSERT_GE(f, -70.f);
    ASSERT_LE(f, 50.f);
    float u = Random::Value();
    ASSERT_GE(u, 0.f);
    ASSERT_LE(u, 1.f);
  }
  EXPECT_TRUE(sawMinInt && sawMaxMinusOne);
  // An empty integer range gives its lower end.
  EXPECT_EQ(Random::Range(3, 3), 3);
  Random::Seed(42);
  float a = Random::Value();
  Random::Seed(42);
  EXPECT_EQ(a, Random::Value());
}
