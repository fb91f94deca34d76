/*
 * Checks the lifecycle of behaviours against a shared journal of text entries: probes append to it
 * from their callbacks, and the tests compare it with the exact order they expect. Frames(n)
 * drives the scene, with 60 frames making one second of unscaled time. Destroy takes effect at the
 * end of a frame, so a test steps a frame, or runs the frame's end, before it looks for the
 * result. Entries made while a test builds its objects are cleared where they would spoil a
 * comparison. Later tests turn to events, time scaling, scene loading and the scene's version
 * counter.
 */
#include <algorithm>

#include "platform/core/Event.h"
#include "platform/scene/Types.h"
#include "support/SceneFixture.h"

using namespace gf;

namespace {
// The id is read when a callback runs. AddComponent on an active object runs Awake and OnEnable
// before the test can set an id, so those two are logged as "p" whatever id follows.
struct Probe : Behaviour {
  std::string id = "p";
  void Log(const std::string& s) { Journal().push_back(id + ":" + s); }
  void Awake() override { Log("Awake"); }
  void OnEnable() override { Log("OnEnable"); }
  void Start() override { Log("Start"); }
  void Update() override { Log("Update"); }
  void LateUpdate() override { Log("LateUpdate"); }
  void FixedUpdate() override { Log("FixedUpdate"); }
  void OnDisable() override { Log("OnDisable"); }
  void OnDestroy() override { Log("OnDestroy"); }
};

// Whole entries are compared, so counting "p:Update" does not pick up "p:FixedUpdate"; the result
// is 0 when nothing matches.
int Count(const std::string& what) {
  return static_cast<int>(std::count(Journal().begin(), Journal().end(), what));
}
}  // namespace

class BehaviourTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    Journal().clear();
  }
};

TEST_F(BehaviourTest, CallbacksRunInFrameOrder) {
  auto* p = scene->CreateObject("A")->AddComponent<Probe>();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"p:Awake", "p:OnEnable"}));
  Journal().clear();
  Frames(1);
  // 1/60 s is less than one 0.02 s fixed step: no fixed call in the first frame.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"p:Start", "p:Update", "p:LateUpdate"}));
  Journal().clear();
  Frames(2);  // 2/60 s and 3/60 s: past the steps at 0.02 s and 0.04 s, one each
  EXPECT_EQ(Journal(), (std::vector<std::string>{"p:FixedUpdate", "p:Update", "p:LateUpdate", "p:FixedUpdate", "p:Update",
                                                 "p:LateUpdate"}));
  Journal().clear();
  p->SetEnabled(false);
  // This is frame 4, at 4/60 s, past the fixed step at 0.06 s, yet the disabled probe hears
  // neither that step nor the updates.
  Frames(1);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"p:OnDisable"}));
  Journal().clear();
  p->SetEnabled(true);
  // Destruction waits for the end of the frame: frame 5, at 5/60 s, still delivers the step at
  // 0.08 s and both updates before OnDisable and OnDestroy. There is no second Start, since the
  // probe started in frame 1.
  scene->Destroy(p->gameObject());
  Frames(1);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"p:OnEnable", "p:FixedUpdate", "p:Update", "p:LateUpdate", "p:OnDisable",
                                                 "p:OnDestroy"}));
}

TEST_F(BehaviourTest, StartsComeInCreationOrderBeforeTheFirstUpdate) {
  GameObject* inactive = scene->CreateObject("Off");
  inactive->SetActive(false);
  auto* a = scene->CreateObject("A")->AddComponent<Probe>();
  a->id = "a";
  // Its object is inactive, so no callback runs here and the id is set in time for Awake; that is
  // why the later entry reads "late:Awake" and not "p:Awake".
  auto* late = inactive->AddComponent<Probe>();
  late->id = "late";
  auto* b = scene->CreateObject("B")->AddComponent<Probe>();
  b->id = "b";
  Journal().clear();
  Frames(1);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"a:Start", "b:Start", "a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"}));
  EXPECT_EQ(Count("late:Awake"), 0);  // awoken only when its object first becomes active
  Journal().clear();
  inactive->SetActive(true);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"late:Awake", "late:OnEnable"}));
}

TEST_F(BehaviourTest, DeactivatingAParentDisablesTheSubtree) {
  GameObject* root = scene->CreateObject("Root");
  GameObject* child = scene->CreateObject("Child", root);
  auto* p = child->AddComponent<Probe>();
  Frames(1);
  Journal().clear();
  root->SetActive(false);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"p:OnDisable"}));
  Frames(2);
  EXPECT_EQ(Count("p:Update"), 0);
  root->SetActive(true);
  EXPECT_EQ(Count("p:OnEnable"), 1);
  EXPECT_EQ(Count("p:Start"), 0);  // Start only ever runs once
  EXPECT_TRUE(p->isActiveAndEnabled());
}

TEST_F(BehaviourTest, DestroyAfterADelayAndDestroyOfOneComponent) {
  GameObject* a = scene->CreateObject("A");
  a->AddComponent<Probe>();
  auto* q = a->AddComponent<Probe>();
  q->id = "q";
  Ref<Probe> rq(q);
  scene->Destroy(q);
  Frames(1);
  EXPECT_FALSE(rq);
  EXPECT_EQ(a->GetComponents<Probe>().size(), 1u);
  Ref<GameObject> ra(a);
  // Game time is 1/60 s here, so the object is due at 31/60 s: 29 frames reach 30/60 s, and the
  // one after them reaches the due time.
  scene->Destroy(a, 0.5f);
  Frames(29);  // 29/60 s < 0.5 s
  EXPECT_TRUE(ra);
  Frames(1);
  EXPECT_FALSE(ra);
  EXPECT_EQ(Count("p:OnDestroy"), 1);
}

TEST_F(BehaviourTest, StartsFollowCreationOrderNotTheOrderOfEnabling) {
  GameObject* off = scene->CreateObject("Off");
  off->SetActive(false);
  auto* first = off->AddComponent<Probe>();
  first->id = "first";
  auto* second = scene->CreateObject("B")->AddComponent<Probe>();
  second->id = "second";
  off->SetActive(true);  // enabled after the second, created before it
  Journal().clear();
  Frames(1);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"first:Start", "second:Start", "first:Update", "second:Update",
                                                 "first:LateUpdate", "second:LateUpdate"}));
}

TEST_F(BehaviourTest, ADestroyedComponentIsDisabledThenDestroyedAndItsNeighbourHearsNothing) {
  GameObject* a = scene->CreateObject("A");
  a->AddComponent<Probe>();
  auto* q = a->AddComponent<Probe>();
  q->id = "q";
  Frames(1);
  Journal().clear();
  scene->Destroy(q);
  // Running the end of the frame by itself carries out the pending Destroy with no updates in the
  // journal, so anything the neighbour "p" heard would stand out.
  scene->RunEndOfFrame();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"q:OnDisable", "q:OnDestroy"}));
}

TEST_F(BehaviourTest, TearingDownTheSceneDisablesThenDestroysEveryObjectPersistentOnesToo) {
  // OnDestroy uses registry as it is, so each Registered must have it set before the scene goes.
  // The base call keeps the journal entry that the test looks for.
  struct Registered : Probe {
    RefList<Behaviour>* registry = nullptr;
    void OnDestroy() override {
      Probe::OnDestroy();
      registry->Remove(this);
    }
  };
  RefList<Behaviour> registry;
  GameObject* root = scene->CreateObject("Root");
  auto* parent = root->AddComponent<Registered>();
  auto* child = scene->CreateObject("Child", root)->AddComponent<Registered>();
  GameObject* kept = scene->CreateObject("Kept");
  auto* persistent = kept->AddComponent<Registered>();
  scene->MarkPersistent(kept);
  GameObject* off = scene->CreateObject("Off");
  off->SetActive(false);
  off->AddComponent<Probe>()->id = "never-awoken";
  int i = 0;
  for (Registered* r : {parent, child, persistent}) {
    r->id = "r" + std::to_string(i++);
    r->registry = &registry;
    registry.Add(r);
  }
  Frames(1);
  Journal().clear();
  scene.reset();
  EXPECT_TRUE(registry.empty());
  for (const char* id : {"r0", "r1", "r2"}) {
    auto disabled = std::find(Journal().begin(), Journal().end(), std::string(id) + ":OnDisable");
    auto destroyed = std::find(Journal().begin(), Journal().end(), std::string(id) + ":OnDestroy");
    // Checked first because a missing OnDestroy gives end(), and an OnDisable that was found would
    // compare as earlier than that. A missing OnDisable needs no check of its own: it is end() and
    // fails the comparison below.
    ASSERT_NE(destroyed, Journal().end()) << id;
    EXPECT_LT(disabled, destroyed) << id;
  }
  EXPECT_EQ(Count("never-awoken:OnDestroy"), 0);  // what never woke has nothing to undo
}

TEST_F(BehaviourTest, RefListsAndBoundCallbacksDropADestroyedTargetByThemselves) {
  auto* a = scene->CreateObject("A")->AddComponent<Probe>();
  auto* b = scene->CreateObject("B")->AddComponent<Probe>();
  RefList<Probe> list;
  list.Add(a);
  list.Add(b);
  list.Add(a);  // listed once
  Event shot;
  int calls = 0;
  // The probe is the owner key and, through Life(), also what the callback depends on: once it is
  // destroyed, Invoke skips the callback and the event ends up empty without a Remove call.
  shot.Add(a, [&] { ++calls; }, a->Life());
  scene->Destroy(a->gameObject());
  Frames(1);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], b);
  for (Probe* p : list) EXPECT_EQ(p, b);
  EXPECT_FALSE(list.Contains(a));
  shot.Invoke();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(shot.size(), 0u);
}

TEST_F(BehaviourTest, TimeScaleScalesGameTimeAndFixedSteps) {
  struct Counter : Behaviour {
    int fixed = 0;
    void FixedUpdate() override { ++fixed; }
  };
  auto* c = scene->CreateObject("C")->AddComponent<Counter>();
  // 60 frames make 1 s, or 1 / 0.02 = 50 fixed steps. With the scale at 0, game time and steps
  // stand still while unscaled time goes on to 2 s; at 0.5, another 60 frames add 0.5 s and 25
  // steps, giving 75.
  Frames(60);
  EXPECT_EQ(c->fixed, 50);
  EXPECT_NEAR(Time::time, 1.0, 1e-6);
  Time::timeScale = 0;
  Frames(60);
  EXPECT_EQ(c->fixed, 50);
  EXPECT_NEAR(Time::time, 1.0, 1e-6);
  EXPECT_FLOAT_EQ(Time::deltaTime, 0.f);
  EXPECT_NEAR(Time::unscaledTime, 2.0, 1e-6);
  Time::timeScale = 0.5f;
  Frames(60);
  EXPECT_EQ(c->fixed, 75);
  EXPECT_NEAR(Time::time, 1.5, 1e-6);
}

TEST_F(BehaviourTest, SceneLoadsAtEndOfFrameAndKeepsPersistentObjects) {
  int builds = 0;
  SceneManager::Register(0, "Level", [&](Scene& s) {
    ++builds;
    s.CreateObject("LevelThing")->AddComponent<Probe>();
  });
  SceneManager::Register(1, "Shop", [&](Scene& s) { s.CreateObject("ShopThing"); });
  SceneManager::LoadImmediately(*scene, 0);
  GameObject* keep = scene->CreateObject("Keep");
  scene->MarkPersistent(keep);
  Frames(1);
  SceneManager::LoadScene("Shop");
  EXPECT_NE(scene->Find("LevelThing"), nullptr);  // still there until the frame ends
  Frames(1);
  EXPECT_EQ(scene->Find("LevelThing"), nullptr);
  EXPECT_NE(scene->Find("ShopThing"), nullptr);
  EXPECT_EQ(scene->Find("Keep"), keep);
  EXPECT_EQ(SceneManager::ActiveBuildIndex(), 1);
  SceneManager::ReloadActiveScene();
  Frames(1);
  EXPECT_NE(scene->Find("ShopThing"), nullptr);
  SceneManager::LoadScene(0);
  Frames(1);
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(SceneManager::ActiveName(), "Level");
  SceneManager::LoadScene(9);  // unknown: logged, nothing torn down
  Frames(1);
  EXPECT_NE(scene->Find("LevelThing"), nullptr);
}

TEST(EventTest, CallbacksRunInOrderAndAnOwnerRemovedDuringACallCountsFromTheNext) {
  gf::Event e;
  std::vector<int> calls;
  int a = 0, b = 0;
  e.Add(&a, [&] { calls.push_back(1); });
  // Removing an owner while the event runs does not cut the current call short: the third
  // callback, also owned by &a, still runs. Both of that owner's callbacks are missing from the
  // second Invoke, which records 2 alone.
  e.Add(&b, [&] {
    calls.push_back(2);
    e.Remove(&a);
  });
  e.Add(&a, [&] { calls.push_back(3); });  // the same owner twice
  e.Invoke();
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
  calls.clear();
  e.Invoke();
  EXPECT_EQ(calls, (std::vector<int>{2})) << "both callbacks of the removed owner are gone";
  EXPECT_FALSE(e.Contains(&a));
}

// Lists gathered from the scene are kept while its version holds: it must move whenever an
// object or a component comes or goes (or a gathered pointer could dangle or a new one be
// missed), never be reused by another scene, and ForEachComponent must walk what
// FindComponents(true) finds, in its order.
TEST_F(BehaviourTest, TheVersionMovesWhenObjectsOrComponentsComeOrGoAndNotOtherwise) {
  auto all = [&] {
    std::vector<Behaviour*> out;
    scene->ForEachComponent([&](Behaviour* b) { out.push_back(b); });
    return out;
  };
  long v = scene->version();
  GameObject* a = scene->CreateObject("A");
  EXPECT_NE(scene->version(), v);
  v = scene->version();
  auto* first = a->AddComponent<Probe>();
  EXPECT_NE(scene->version(), v);
  GameObject* b = scene->CreateObject("B", a);
  auto* second = b->AddComponent<Probe>();
  auto* third = a->AddComponent<Probe>();
  v = scene->version();
  a->SetActive(false);  // what is active is read at each look-up, not gathered
  a->SetActive(true);
  Frames(1);
  EXPECT_EQ(scene->version(), v);
  b->SetActive(false);
  // The walk takes an object's components in the order they were added, then its child's: first
  // and third on A, then second on B, although third was added last. B is inactive here and is
  // still walked.
  EXPECT_EQ(all(), (std::vector<Behaviour*>{first, third, second}));
  EXPECT_EQ(all(), scene->FindComponents<Behaviour>(true));

  scene->Destroy(third);
  Frames(1);  // freed at the end of the frame
  EXPECT_NE(scene->version(), v);
  EXPECT_EQ(all(), (std::vector<Behaviour*>{first, second}));
  v = scene->version();
  scene->Destroy(b);
  Frames(1);
  EXPECT_NE(scene->version(), v);
  EXPECT_EQ(all(), (std::vector<Behaviour*>{first}));

  Scene other;
  EXPECT_NE(other.version(), scene->version());
}
