// Glass cylinders: frozen on their platform until the first shot, then free bodies that leave
// play when they fall into a catch volume.
#include <cmath>

#include "platform/fx/ParticleSystem.h"
#include "platform/physics/Components.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Visuals.h"
#include "platform/sdk/HapticsDevice.h"
#include "services/Services.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Ui.h"
#include "shooting/Cannon.h"
#include "support/GameFixture.h"
#include "world/Cylinder.h"

using namespace gf;

namespace {

// Heading of a rotation about the vertical, in [0, 360).
float Yaw(const glm::quat& q) { return ToEulerDegrees(q).y; }

// Signed shortest turn from a to b, in degrees.
float TurnBetween(float a, float b) {
  float d = std::fmod(b - a + 540.f, 360.f) - 180.f;
  return d;
}

void ExpectNearVec(const glm::vec3& a, const glm::vec3& b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

// Level 201 plays layout 200: cylinders on a platform that does not turn, one whose platform is
// set in the layout ("Loose", in the air), one inside a catch volume ("InCatch").
// Level 202 plays layout 201: two cylinders with nothing under them above two catch volumes.
class CylinderTest : public GameFixture {
 protected:
  void Prepare() override { Prefs().SetInt("CurLevel", level); }

  template <class T>
  T* Comp(const std::string& name) {
    GameObject* g = Obj(name);
    return g ? g->GetComponent<T>() : nullptr;
  }
  CylinderBase* Cyl(const std::string& name) { return Comp<CylinderBase>(name); }

  // A tap on the play field, the way a finger fires the cannon.
  void Shoot() {
    GameObject* tap = app->scene().Find("TapToStart");
    if (tap) UiInput::FindButton(app->scene(), "TapToStart")->Click();
    // Past the cannon's start delay and its fire interval since the last shot.
    RunUntil(std::max<double>(Time::time, lastShot + 0.3) + 1e-6);
    app->SetScriptedPointer(true, {270, 600});
    app->Frame();
    app->SetScriptedPointer(false, {270, 600});
    lastShot = Time::time;
  }

  int level = 201;
  double lastShot = 0;
};

TEST_F(CylinderTest, StartAttachesToTheSiblingPlatformRegistersAndFreezes) {
  Frames(2);
  GameObject* platform = Obj("Group0")->transform().Find("Platform")->gameObject();
  EXPECT_EQ(UiManager::AllCylinders.size(), 3u);
  EXPECT_EQ(UiManager::AllCylindersWatching.size(), 2u);

  CylinderBase* a = Cyl("A");
  EXPECT_EQ(a->gameObject()->parent(), platform);
  EXPECT_EQ(a->PlatformTr.Get(), platform);
  ExpectNearVec(a->transform().position(), {3, 0.7f, 8}, 1e-5f);  // world pose kept

  // Its platform was given in the layout: left where the layout put it.
  CylinderBase* loose = Cyl("Loose");
  EXPECT_EQ(loose->PlatformTr.Get(), platform);
  EXPECT_EQ(loose->gameObject()->parent(), Obj("Level_200"));

  auto* w = Comp<CylinderWatching>("W");
  ASSERT_NE(w->ModelTr(), nullptr);
  EXPECT_EQ(w->ModelTr()->gameObject()->name, "Model");  // the first child
  EXPECT_EQ(Comp<CylinderWatching>("N")->ModelTr(), nullptr);

  for (const char* name : {"A", "W", "N", "Loose", "InCatch"}) {
    SCOPED_TRACE(name);
    CylinderBase* c = Cyl(name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->MyRigidbody(), c->gameObject()->GetComponent<Rigidbody>());
    EXPECT_TRUE(c->MyRigidbody()->isKinematic);
    EXPECT_FALSE(c->physicsActive());
    EXPECT_TRUE(Cannon::OnShoot.Contains(c));
  }

  // A second start step must not list the cylinder twice.
  a->Start();
  w->Start();
  EXPECT_EQ(UiManager::AllCylinders.size(), 3u);
  EXPECT_EQ(UiManager::AllCylindersWatching.size(), 2u);
}

class CylinderWarningTest : public CylinderTest {
 protected:
  void Prepare() override {
    CylinderTest::Prepare();
    capture = std::make_unique<log::Capture>();
  }
  std::unique_ptr<log::Capture> capture;
};

TEST_F(CylinderWarningTest, ACylinderWithNoPlatformBesideItOrNoBodyIsNamedInTheLog) {
  Frames(2);
  EXPECT_TRUE(capture->Has("cylinder Level_200/InCatch has no \"Platform\" beside it: it rides nothing"));
  EXPECT_FALSE(capture->Contains("/A has no")) << "a cylinder beside its platform is fine";
  GameObject* bare = app->scene().CreateObject("Bare", Obj("Group0"));
  bare->AddComponent<Cylinder>();
  Frames(1);
  EXPECT_TRUE(capture->Has("cylinder Level_200/Group0/Bare has no Rigidbody: it can never fall"));
  EXPECT_EQ(bare->parent(), Obj("Group0")->transform().Find("Platform")->gameObject());
}

TEST_F(CylinderTest, BeforeTheFirstShotNothingMovesOrLeavesTheRegistry) {
  Frames(2);
  CylinderBase* a = Cyl("A");
  glm::vec3 aPos = a->transform().position();
  glm::vec3 loosePos = Cyl("Loose")->transform().position();
  glm::vec3 catchPos = Cyl("InCatch")->transform().position();
  // A ball that reaches a cylinder without a shot having been fired.
  Pulses().ResetCounters();
  GameObject* ball = Resources::Instantiate("Prefabs/Projectiles/Ball_Cannon0");
  ball->transform().SetPosition({3, 0.8f, 5});
  RunUntil(2.5);

  EXPECT_GE(Pulses().Count(ImpactStrength::Light) + Pulses().Count(ImpactStrength::Medium) +
                Pulses().Count(ImpactStrength::Heavy) + Pulses().Count(ImpactStrength::Rigid) +
                Pulses().Count(ImpactStrength::Soft),
            1)
      << "the ball never touched the cylinder";
  EXPECT_EQ(a->gameObject()->parent(), nullptr) << "the ball detaches what it touches";
  ExpectNearVec(a->transform().position(), aPos, 1e-4f);
  ExpectNearVec(Cyl("Loose")->transform().position(), loosePos, 1e-4f);   // no gravity
  ExpectNearVec(Cyl("InCatch")->transform().position(), catchPos, 1e-4f);
  EXPECT_EQ(UiManager::CylindersCount(), 5);
  EXPECT_FALSE(Cyl("InCatch")->ExitFromUnparentTriger());
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Started);
}

TEST_F(CylinderTest, TheFirstShotMakesEveryCylinderDynamicAtOnceAndLaterShotsChangeNothing) {
  Frames(2);
  Shoot();
  for (const char* name : {"A", "W", "N", "Loose", "InCatch"}) {
    SCOPED_TRACE(name);
    CylinderBase* c = Cyl(name);
    EXPECT_TRUE(c->physicsActive());
    EXPECT_FALSE(c->MyRigidbody()->isKinematic);
    EXPECT_FALSE(Cannon::OnShoot.Contains(c));
  }
  EXPECT_EQ(Cannon::OnShoot.size(), 0u);

  // Now gravity acts: the two with nothing under them fall into the floor volume.
  RunUntil(Time::time + 1.5);
  EXPECT_EQ(UiManager::CylindersCount(), 3);
  EXPECT_EQ(Obj("Loose"), nullptr);
  EXPECT_EQ(Obj("InCatch"), nullptr);
  EXPECT_NEAR(Cyl("A")->transform().position().y, 0.7f, 0.05f);  // still standing on the platform

  Shoot();
  RunUntil(Time::time + 0.2);
  for (const char* name : {"A", "W", "N"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Cyl(name)->physicsActive());
    EXPECT_FALSE(Cyl(name)->MyRigidbody()->isKinematic);
  }
  EXPECT_EQ(UiManager::CylindersCount(), 3);
}

TEST_F(CylinderTest, ACylinderDisabledBeforeTheFirstShotStaysFrozen) {
  Frames(2);
  CylinderBase* a = Cyl("A");
  a->SetEnabled(false);
  EXPECT_FALSE(Cannon::OnShoot.Contains(a));
  Shoot();
  EXPECT_FALSE(a->physicsActive());
  EXPECT_TRUE(a->MyRigidbody()->isKinematic);
  EXPECT_TRUE(Cyl("N")->physicsActive());
}

TEST_F(CylinderTest, ContactRulesAreIgnoredBeforeTheFirstShot) {
  Frames(2);
  CylinderBase* a = Cyl("A");
  GameObject* platform = a->PlatformTr.Get();
  GameObject* other = app->scene().CreateObject("OtherPlatform");
  other->tag = "Platform";
  Collision withPlatform;
  withPlatform.gameObject = platform;
  a->OnCollisionExit(withPlatform);
  EXPECT_EQ(a->gameObject()->parent(), platform);
  a->transform().SetParent(nullptr, true);
  Collision withOther;
  withOther.gameObject = other;
  a->OnCollisionEnter(withOther);
  EXPECT_EQ(a->gameObject()->parent(), nullptr);
  a->OnTriggerEnter(Comp<Collider>("SideCatch"));
  EXPECT_FALSE(a->ExitFromUnparentTriger());
  EXPECT_EQ(UiManager::CylindersCount(), 5);
}

// The four contact rules, driven by hand right after the first shot (no frame runs between the
// calls, so no real contact interferes).
class CylinderContactTest : public CylinderTest {
 protected:
  void SetUp() override {
    CylinderTest::SetUp();
    Frames(2);
    Shoot();
    a = Cyl("A");
    platform = a->PlatformTr.Get();
    otherPlatform = app->scene().CreateObject("OtherPlatform");
    otherPlatform->tag = "Platform";
    otherPlatform->transform().SetPosition({-5, 0, 3});
    otherPlatform->transform().SetEulerAngles({0, 40, 0});
    neighbour = app->scene().CreateObject("Neighbour", otherPlatform);
    neighbour->tag = "Cylinder";
    obstacle = app->scene().CreateObject("Post");
    obstacle->tag = "Obstacle";
  }
  Collision With(GameObject* g) {
    Collision c;
    c.gameObject = g;
    return c;
  }
  CylinderBase* a = nullptr;
  GameObject* platform = nullptr;
  GameObject* otherPlatform = nullptr;
  GameObject* neighbour = nullptr;
  GameObject* obstacle = nullptr;
};

TEST_F(CylinderContactTest, LeavingThePlatformFreesTheCylinderKeepingItsWorldPose) {
  glm::vec3 p = a->transform().position();
  a->OnCollisionExit(With(platform));
  EXPECT_EQ(a->gameObject()->parent(), nullptr);
  ExpectNearVec(a->transform().position(), p, 1e-5f);
  // Leaving anything else changes nothing.
  a->transform().SetParent(&platform->transform(), true);
  a->OnCollisionExit(With(obstacle));
  EXPECT_EQ(a->gameObject()->parent(), platform);
}

TEST_F(CylinderContactTest, AFreeCylinderSeparatingFromARiderTakesTheRidersParent) {
  a->OnCollisionExit(With(platform));
  glm::vec3 p = a->transform().position();
  glm::quat r = a->transform().rotation();
  a->OnCollisionExit(With(neighbour));
  EXPECT_EQ(a->gameObject()->parent(), otherPlatform);
  ExpectNearVec(a->transform().position(), p, 1e-5f);
  EXPECT_NEAR(std::abs(glm::dot(a->transform().rotation(), r)), 1.f, 1e-5f);

  // Not when the cylinder already has a parent ...
  a->transform().SetParent(&platform->transform(), true);
  a->OnCollisionExit(With(neighbour));
  EXPECT_EQ(a->gameObject()->parent(), platform);
  // ... nor when the other cylinder has none.
  a->transform().SetParent(nullptr, true);
  neighbour->transform().SetParent(nullptr, true);
  a->OnCollisionExit(With(neighbour));
  EXPECT_EQ(a->gameObject()->parent(), nullptr);
}

TEST_F(CylinderContactTest, ACylinderLandingOnANeighbourRidesItsOwnPlatformAgain) {
  a->transform().SetParent(&otherPlatform->transform(), true);
  a->ForceAdded = true;
  glm::vec3 p = a->transform().position();
  a->OnCollisionEnter(With(neighbour));
  EXPECT_EQ(a->gameObject()->parent(), platform) << "its own platform, not the neighbour's";
  EXPECT_FALSE(a->ForceAdded);
  ExpectNearVec(a->transform().position(), p, 1e-5f);

  // Landing on any platform counts too; landing on an obstacle does not.
  a->transform().SetParent(nullptr, true);
  a->ForceAdded = true;
  a->OnCollisionEnter(With(obstacle));
  EXPECT_EQ(a->gameObject()->parent(), nullptr);
  EXPECT_TRUE(a->ForceAdded);
  a->OnCollisionEnter(With(otherPlatform));
  EXPECT_EQ(a->gameObject()->parent(), platform);
  EXPECT_FALSE(a->ForceAdded);
}

TEST_F(CylinderContactTest, AKnockedOffCylinderNeverRidesAgainAndIsRemovedOnce) {
  Collider* sideCatch = Comp<Collider>("SideCatch");
  size_t tweens = tween::System().Count();
  a->OnTriggerEnter(sideCatch);
  EXPECT_TRUE(a->ExitFromUnparentTriger());
  EXPECT_EQ(a->gameObject()->parent(), nullptr);
  EXPECT_EQ(UiManager::AllCylinders.size(), 2u);
  EXPECT_EQ(tween::System().Count(), tweens + 1);

  a->OnTriggerEnter(sideCatch);
  a->OnTriggerEnter(Comp<Collider>("Catch"));
  EXPECT_EQ(tween::System().Count(), tweens + 1) << "shrunk once";
  EXPECT_EQ(UiManager::AllCylinders.size(), 2u);

  a->OnCollisionEnter(With(neighbour));
  EXPECT_EQ(a->gameObject()->parent(), nullptr);

  // Any other trigger is not a catch volume.
  CylinderBase* n = Cyl("N");
  GameObject* zone = app->scene().CreateObject("Zone");
  auto* zoneCollider = zone->AddComponent<BoxCollider>();
  zoneCollider->isTrigger = true;
  n->OnTriggerEnter(zoneCollider);
  EXPECT_FALSE(n->ExitFromUnparentTriger());
  EXPECT_EQ(UiManager::AllCylindersWatching.size(), 2u);
}

TEST_F(CylinderTest, APushKeepsItsFlagForHalfASecondAndTheFirstPushClearsIt) {
  Frames(2);
  CylinderBase* a = Cyl("A");
  a->ForceAddedStatus();
  EXPECT_TRUE(a->ForceAdded);
  double t0 = Time::time;
  RunUntil(t0 + 0.25);
  a->ForceAddedStatus();  // a second push within the half second
  RunUntil(t0 + 0.48);
  EXPECT_TRUE(a->ForceAdded);
  RunUntil(t0 + 0.52);
  EXPECT_FALSE(a->ForceAdded) << "the first push's routine ends the flag";
}

TEST_F(CylinderTest, TheWatchingModelTurnsTowardTheCannonAboutTheVerticalOnly) {
  Frames(2);
  auto* w = Comp<CylinderWatching>("W");
  Transform* model = w->ModelTr();
  // Between shots the models face the cannon.
  glm::vec3 d = Cannon::CurBall()->transform().position() - w->transform().position();
  float target = std::fmod(glm::degrees(std::atan2(d.x, d.z)) + 360.f, 360.f);

  float before = TurnBetween(Yaw(model->rotation()), target);
  ASSERT_GT(std::abs(before), 30.f);
  Frames(1);
  float after = TurnBetween(Yaw(model->rotation()), target);
  EXPECT_NEAR(after, before * (1.f - 20.f / 60.f), 0.05f) << "a third of the way per 1/60 s frame";

  Frames(60);
  EXPECT_NEAR(TurnBetween(Yaw(model->rotation()), target), 0.f, 0.01f);
  glm::vec3 e = model->localEulerAngles();
  EXPECT_NEAR(e.x, 0.f, 1e-3f);
  EXPECT_NEAR(e.z, 0.f, 1e-3f);
  // Only the model turns, never the cylinder itself.
  EXPECT_NEAR(std::abs(w->transform().rotation().w), 1.f, 1e-6f);

  // A ball straight above: no direction to face, so the model turns back to the identity.
  GameObject* above = app->scene().CreateObject("Above");
  above->transform().SetPosition(w->transform().position() + glm::vec3(0, 3, 0));
  Cannon::SetCurBall(above);
  Frames(60);
  EXPECT_NEAR(TurnBetween(Yaw(model->rotation()), 0.f), 0.f, 0.01f);
  Cannon::ResetCurBall();

  // Without a child there is nothing to turn.
  auto* n = Comp<CylinderWatching>("N");
  EXPECT_NEAR(Yaw(n->transform().rotation()), 30.f, 1e-3f);
}

class FallingCylinderTest : public CylinderTest {
 protected:
  void Prepare() override {
    level = 202;
    CylinderTest::Prepare();
  }
};

TEST_F(FallingCylinderTest, KnockedOffOnceThroughTwoVolumesAndTheLastOneWinsTheLevelAtThatMoment) {
  Frames(2);
  Shoot();
  auto* w = Comp<CylinderWatching>("W");
  Ref<GameObject> wObj(w->gameObject());
  Ref<GameObject> fObj(Obj("F"));
  ASSERT_EQ(UiManager::CylindersCount(), 2);

  // The watching one falls less far and goes first.
  size_t tweensBefore = 0;
  while (UiManager::AllCylindersWatching.size() == 1 && Time::time < 5) {
    tweensBefore = tween::System().Count();
    app->Frame();
  }
  ASSERT_TRUE(UiManager::AllCylindersWatching.empty());
  EXPECT_EQ(UiManager::AllCylinders.size(), 1u);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Started);
  EXPECT_TRUE(w->ExitFromUnparentTriger());
  EXPECT_FALSE(w->WatchBall);
  EXPECT_EQ(wObj->parent(), nullptr);
  glm::quat modelLocal = w->ModelTr()->localRotation();
  double removedAt = Time::time;

  // It keeps falling through the second volume while it shrinks: one shrink, one removal.
  size_t most = 0;
  while (wObj.Get() && Time::time < removedAt + 1) {
    most = std::max(most, tween::System().Count());
    if (wObj.Get()) {
      EXPECT_NEAR(std::abs(glm::dot(w->ModelTr()->localRotation(), modelLocal)), 1.f, 1e-6f)
          << "the model keeps its last heading";
    }
    app->Frame();
  }
  EXPECT_EQ(most, tweensBefore + 1);
  EXPECT_EQ(wObj.Get(), nullptr) << "destroyed once it has shrunk";
  EXPECT_NEAR(Time::time - removedAt, 0.3, 2.5 / 60);

  // The last cylinder ends the level the moment it enters, not when it has shrunk.
  while (UiManager::CylindersCount() > 0 && Time::time < 5) app->Frame();
  ASSERT_EQ(UiManager::CylindersCount(), 0);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Finished);
  ASSERT_NE(fObj.Get(), nullptr);
  EXPECT_GT(fObj->transform().localScale().x, 0.5f);
}

TEST_F(FallingCylinderTest, ALeavingCylinderPopsInItsOwnColourWhereItVanishes) {
  Frames(2);
  auto* model = Obj("W")->transform().GetChild(0)->gameObject()->AddComponent<MeshRenderer>();
  model->material.color = {0.6f, 0.9f, 0.7f, 0.6f};
  Shoot();
  Ref<GameObject> wObj(Obj("W"));
  auto pops = [this] {
    std::vector<GameObject*> out;
    for (GameObject* g : app->scene().Roots())
      if (g->name == "CylinderPop") out.push_back(g);
    return out;
  };
  glm::vec3 last{0.f};
  while (wObj.Get() && Time::time < 5) {
    last = wObj->transform().position();
    EXPECT_TRUE(pops().empty()) << "no pop before it has gone";
    app->Frame();
  }
  ASSERT_EQ(wObj.Get(), nullptr);
  auto found = pops();
  ASSERT_EQ(found.size(), 1u);
  GameObject* pop = found[0];
  EXPECT_LT(glm::distance(pop->transform().position(), last), 0.5f);
  Frames(2);
  size_t live = 0;
  for (ParticleSystem* ps : pop->GetComponentsInChildren<ParticleSystem>()) {
    live += ps->particleCount();
    // Tinted with a stronger shade of the cylinder's green.
    EXPECT_GT(ps->startColor.g, ps->startColor.b + 0.2f);
    EXPECT_GT(ps->startColor.b, ps->startColor.r);
  }
  EXPECT_GT(live, 3u);
  Ref<GameObject> popRef(pop);
  double at = Time::time;
  while (popRef.Get() && Time::time < at + 3) app->Frame();
  EXPECT_EQ(popRef.Get(), nullptr) << "the pop cleans itself up";
}

TEST_F(FallingCylinderTest, AShrinkingCylinderReachesAHundredthOfItsSize) {
  Frames(2);
  Shoot();
  Ref<GameObject> wObj(Obj("W"));
  while (!UiManager::AllCylindersWatching.empty() && Time::time < 5) app->Frame();
  glm::vec3 last{1.f};
  while (wObj.Get()) {
    last = wObj->transform().localScale();
    app->Frame();
  }
  EXPECT_LT(last.x, 0.1f);
  EXPECT_NEAR(last.x, last.y, 1e-6f);
  EXPECT_NEAR(last.x, last.z, 1e-6f);
}

// Level 205 plays layout 204: one cylinder in the line of fire on a small still platform.
class BallHitTest : public CylinderTest {
 protected:
  void Prepare() override {
    level = 205;
    CylinderTest::Prepare();
  }
};

TEST_F(BallHitTest, AShotKnocksTheCylinderOffIntoTheCatchVolumeAndWins) {
  Frames(2);
  CylinderBase* c = Cyl("C");
  glm::vec3 start = c->transform().position();
  Shoot();
  bool sawPush = false;
  while (UiManager::CylindersCount() > 0 && Time::time < 6) {
    app->Frame();
    if (c->ForceAdded) {
      sawPush = true;
      EXPECT_EQ(c->gameObject()->parent(), nullptr);
    }
  }
  EXPECT_TRUE(sawPush);
  EXPECT_EQ(UiManager::CylindersCount(), 0);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Finished);
  EXPECT_GT(c->transform().position().z, start.z) << "pushed away from the cannon";
}

// Level 204 plays layout 203: a cylinder riding a turning platform.
class RiderTest : public CylinderTest {
 protected:
  void Prepare() override {
    level = 204;
    CylinderTest::Prepare();
  }
};

TEST_F(RiderTest, ACylinderCarriedByItsPlatformComesAliveAtRest) {
  Frames(20);
  CylinderBase* c = Cyl("C");
  Cannon::OnShoot.Invoke();  // the shot itself, without a ball in the way
  ASSERT_TRUE(c->physicsActive());
  EXPECT_LT(glm::length(c->MyRigidbody()->velocity()), 1e-4f) << "the platform's turn is not a throw";
  EXPECT_LT(glm::length(c->MyRigidbody()->angularVelocity()), 1e-4f);
}

TEST_F(RiderTest, AfterTheFirstShotALiveCylinderStillTurnsWithItsPlatform) {
  Frames(2);
  CylinderBase* c = Cyl("C");
  Transform& platform = c->PlatformTr->transform();
  Cannon::OnShoot.Invoke();
  ASSERT_TRUE(c->physicsActive());
  float h0 = platform.eulerAngles().y;
  RunUntil(Time::time + 3);
  ASSERT_EQ(UiManager::CylindersCount(), 1) << "it slid off the platform";
  EXPECT_EQ(c->gameObject()->parent(), c->PlatformTr.Get());
  glm::vec3 rel = c->transform().position() - platform.position();
  EXPECT_NEAR(rel.y, 0.7f, 0.05f);
  EXPECT_NEAR(std::hypot(rel.x, rel.z), 1.5f, 0.05f);
  // Where the platform's turn has carried it.
  float turned = glm::radians(platform.eulerAngles().y);
  ASSERT_GT(std::abs(platform.eulerAngles().y - h0), 90.f);
  EXPECT_NEAR(rel.x, 1.5f * std::sin(turned), 0.05f);
  EXPECT_NEAR(rel.z, 1.5f * std::cos(turned), 0.05f);
}
