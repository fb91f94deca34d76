// Rigid bodies and colliders as scene components: bodies follow or own their nodes, contacts and
// triggers reach the behaviours, scenery that goes away lets what rests on it fall.
#include "platform/physics/Components.h"
#include "support/SceneFixture.h"

using namespace gf;

namespace {
struct Listener : Behaviour {
  int enters = 0, exits = 0, triggerEnters = 0, triggerExits = 0;
  std::string lastOther;
  glm::vec3 lastNormal{0.f};
  void OnCollisionEnter(const Collision& c) override {
    ++enters;
    lastOther = c.gameObject ? c.gameObject->name : "";
    if (!c.contacts.empty()) lastNormal = c.contacts[0].normal;
  }
  void OnCollisionExit(const Collision&) override { ++exits; }
  void OnTriggerEnter(Collider*) override { ++triggerEnters; }
  void OnTriggerExit(Collider*) override { ++triggerExits; }
};
}  // namespace

class GlueTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    Physics::ResetLayerMatrix();
  }
  GameObject* Box(const std::string& name, glm::vec3 pos, glm::vec3 size, bool body, float mass = 1) {
    GameObject* g = scene->CreateObject(name);
    g->transform().SetLocalPosition(pos);
    g->AddComponent<BoxCollider>()->size = size;
    if (body) g->AddComponent<Rigidbody>()->mass = mass;
    return g;
  }
};

TEST_F(GlueTest, ADynamicBodyOwnsItsNodeAndFallsWhenItsFloorGoes) {
  GameObject* floor = Box("Floor", {0, 0, 0}, {10, 1, 10}, false);
  GameObject* box = Box("Box", {0, 2, 0}, {1, 1, 1}, true);
  Frames(240);  // lands and falls asleep
  EXPECT_NEAR(box->transform().position().y, 1.0f, 0.05f);
  scene->Destroy(floor);
  Frames(60);
  EXPECT_LT(box->transform().position().y, 0.f) << "a body resting on removed scenery falls";
}

TEST_F(GlueTest, AKinematicBodyFollowsItsParentAndAChildColliderBelongsToTheBodyAbove) {
  GameObject* rig = scene->CreateObject("Rig");
  GameObject* body = Box("Body", {0, 0, 0}, {1, 1, 1}, true);
  body->GetComponent<Rigidbody>()->SetKinematic(true);
  body->transform().SetParent(&rig->transform());
  GameObject* arm = scene->CreateObject("Arm", body);
  arm->transform().SetLocalPosition({2, 0, 0});
  arm->AddComponent<SphereCollider>()->radius = 0.5f;
  rig->transform().SetLocalPosition({0, 5, 0});
  Frames(3);
  EXPECT_EQ(arm->GetComponent<SphereCollider>()->attachedRigidbody(), body->GetComponent<Rigidbody>());
  // The arm is found where its body's node put it.
  auto hits = Physics::OverlapSphere({2, 5, 0}, 0.1f);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0]->gameObject(), arm);
}

TEST_F(GlueTest, ContactsAndTriggersReachBothSidesOnceWithNormalsTowardsTheReceiver) {
  Box("Floor", {0, 0, 0}, {10, 1, 10}, false)->AddComponent<Listener>();
  GameObject* box = Box("Box", {0, 1.5f, 0}, {1, 1, 1}, true);
  auto* l = box->AddComponent<Listener>();
  GameObject* zone = Box("Zone", {0, -5, 0}, {20, 2, 20}, false);
  zone->GetComponent<BoxCollider>()->isTrigger = true;
  Frames(60);
  EXPECT_EQ(l->enters, 1);
  EXPECT_EQ(l->lastOther, "Floor");
  EXPECT_GT(l->lastNormal.y, 0.9f) << "the floor pushes the box up";
  EXPECT_EQ(scene->Find("Floor")->GetComponent<Listener>()->enters, 1);
  EXPECT_LT(scene->Find("Floor")->GetComponent<Listener>()->lastNormal.y, -0.9f) << "and the box pushes the floor down";
  // Lift it off the floor and through the trigger below.
  box->GetComponent<Rigidbody>()->SetVelocity({0, -12, 0});
  scene->Destroy(scene->Find("Floor"));
  Frames(60);
  EXPECT_EQ(l->triggerEnters, 1);
  EXPECT_GE(l->exits, 1);
}

TEST_F(GlueTest, ALayerChangeAtRunTimeDecidesWhatMeets) {
  constexpr int kBall = 8, kOff = 11;
  Physics::SetLayerCollision(kOff, kBall, false);
  GameObject* wall = Box("Wall", {0, 0, 5}, {4, 4, 0.5f}, false);
  GameObject* ball = scene->CreateObject("Ball");
  ball->layer = kBall;
  ball->AddComponent<SphereCollider>()->radius = 0.2f;
  auto* rb = ball->AddComponent<Rigidbody>();
  rb->driven = true;
  auto* l = ball->AddComponent<Listener>();
  auto fly = [&] {
    for (float z = 0; z < 10; z += 0.5f) {
      ball->transform().SetPosition({0, 0, z});
      Frames(2);
    }
  };
  wall->layer = kOff;
  fly();
  EXPECT_EQ(l->enters, 0) << "layer 11 does not meet balls";
  wall->layer = 0;
  fly();
  EXPECT_EQ(l->enters, 1) << "the default layer does";
  EXPECT_EQ(l->lastOther, "Wall");
}

TEST_F(GlueTest, AShapeFollowsAScaleSetAboveItAtRunTimeButNotAMove) {
  GameObject* rig = scene->CreateObject("Rig");
  GameObject* post = Box("Post", {0, 0, 0}, {1, 1, 1}, false);
  post->transform().SetParent(&rig->transform());
  Frames(2);
  auto hitsAt = [&](float x) {
    RaycastHit hit;
    return Physics::Raycast({x, 10, 0}, {0, -1, 0}, 20, hit);
  };
  ASSERT_TRUE(hitsAt(0.4f));
  ASSERT_FALSE(hitsAt(0.8f));
  rig->transform().SetLocalScale({2, 2, 2});
  Frames(2);
  EXPECT_TRUE(hitsAt(0.8f)) << "the parent's scale grew the box";
  rig->transform().SetLocalPosition({5, 0, 0});
  Frames(2);
  EXPECT_TRUE(hitsAt(5.8f)) << "moved, still at its grown size";
  EXPECT_FALSE(hitsAt(0.8f));
}

// An animation may shrink an object to nothing and grow it back: its collider leaves the world
// meanwhile instead of handing the world a shape of size 0, whether it has a body of its own, is
// a shape of a body above, or pops in from scale 0.
TEST_F(GlueTest, AColliderScaledToNothingLeavesTheWorldUntilItGrows) {
  struct Case {
    const char* what;
    bool onBody;     // a shape of a kinematic body on its parent
    bool startsAt0;  // made at scale 0
    glm::vec3 zero;
  };
  const Case cases[] = {
      {"own body", false, false, {0, 0, 0}},
      {"own body, flat on one axis", false, false, {1, 0, 1}},
      {"shape of a body", true, false, {0, 0, 0}},
      {"pops in from 0", false, true, {0, 0, 0}},
      {"shape of a body, pops in from 0", true, true, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* rig = scene->CreateObject("Rig");
    if (c.onBody) {
      auto* rb = rig->AddComponent<Rigidbody>();
      rb->SetKinematic(true);
    }
    GameObject* post = Box("Post", {0, 0, 0}, {1, 1, 1}, false);
    post->transform().SetParent(&rig->transform());
    auto hits = [&] {
      RaycastHit hit;
      return Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20, hit);
    };
    if (c.startsAt0) post->transform().SetLocalScale(c.zero);
    ASSERT_NO_THROW(Frames(2));
    EXPECT_EQ(hits(), !c.startsAt0);
    post->transform().SetLocalScale(c.zero);
    ASSERT_NO_THROW(Frames(2));
    EXPECT_FALSE(hits()) << "scaled to nothing, it meets nothing";
    post->transform().SetLocalScale({1, 1, 1});
    ASSERT_NO_THROW(Frames(2));
    EXPECT_TRUE(hits()) << "grown again, it is back";
    // Switched off while at 0 and on again after growing: back as well.
    post->transform().SetLocalScale(c.zero);
    Frames(1);
    post->SetActive(false);
    post->transform().SetLocalScale({1, 1, 1});
    post->SetActive(true);
    ASSERT_NO_THROW(Frames(2));
    EXPECT_TRUE(hits());
    scene->Destroy(rig);
    Frames(1);
  }
}
