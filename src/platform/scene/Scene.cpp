/*
 * Owns the game's objects and drives their life from creation through Awake, OnEnable and Start to
 * destruction. An attached behaviour joins the update lists its class hooks, is activated at once
 * or at the outermost EndBuild, and then queues for RunStarts; the update loops skip it until it
 * has started. Destroy only queues or sets a timer, and RunEndOfFrame runs the callbacks and marks
 * the victims. Collect then frees their memory, so raw pointers in the lists stay readable until
 * that point.
 */
#include "platform/context/Context.h"
#include "platform/scene/Scene.h"

#include <algorithm>
#include <atomic>

#include "platform/core/Log.h"
#include "platform/time/Time.h"

namespace gf {

namespace {
// The scene being played in the run (and its side runs).
struct CurrentScene {
  Scene* scene = nullptr;
};
// One counter for all scenes, atomic across threads, so no two scenes get the same number.
std::atomic<long> g_versions{0};
long NewVersion() { return ++g_versions; }
}  // namespace

Scene* Scene::Current() { return Context::Setup<CurrentScene>().scene; }
void Scene::SetCurrent(Scene* s) { Context::Setup<CurrentScene>().scene = s; }

Scene::Scene() : version_(NewVersion()) {
  if (!Context::Setup<CurrentScene>().scene) Context::Setup<CurrentScene>().scene = this;
}

Scene::~Scene() {
  // The normal destroy path for everything, persistent objects too: behaviours hear OnDisable
  // and OnDestroy and take themselves out of the registries they joined. Callbacks may destroy
  // or even create more; go on until nothing is left.
  Scene* prev = Context::Setup<CurrentScene>().scene;
  // Callbacks that go through Scene::Current() must reach this scene while it dies, whichever was
  // current before.
  Context::Setup<CurrentScene>().scene = this;
  delayed_.clear();
  // The bound stops the case where each OnDestroy creates a new root, which would otherwise loop
  // forever.
  for (int round = 0; round < 100; ++round) {
    std::vector<GameObject*> roots;
    for (auto& g : objects_)
      if (!g->destroyed_ && !g->parent()) roots.push_back(g.get());
    if (roots.empty()) break;
    for (GameObject* g : roots) DestroyNow(g);
    RunEndOfFrame();
    delayed_.clear();
  }
  routines_.StopAll();
  systems_.clear();
  objects_.clear();
  Context::Setup<CurrentScene>().scene = prev == this ? nullptr : prev;
}

GameObject* Scene::CreateObject(const std::string& name, GameObject* parent) {
  auto go = std::make_unique<GameObject>(this, name);
  GameObject* raw = go.get();
  objects_.push_back(std::move(go));
  version_ = NewVersion();
  if (parent) raw->transform().SetParent(&parent->transform(), false);
  return raw;
}

size_t Scene::ObjectCount() const {
  return static_cast<size_t>(std::count_if(objects_.begin(), objects_.end(), [](auto& g) { return !g->destroyed_; }));
}

void Scene::BeginBuild() { ++buildDepth_; }

// Builds nest: only the call that brings the depth to 0 awakes anything, and an extra call without
// a BeginBuild does nothing.
void Scene::EndBuild() {
  if (buildDepth_ == 0) return;
  if (--buildDepth_ > 0) return;
  // Awake everything built, in creation order, once the whole tree is wired.
  std::vector<Behaviour*> pending;
  // Taken out first because Awake may attach components. The depth is already 0, so those are
  // activated directly and don't grow the list being walked.
  pending.swap(pendingAwake_);
  for (Behaviour* b : pending) {
    if (b->destroyed_ || !b->owner_->activeInHierarchy()) continue;
    bool doomed = false;  // a failed build queued its tree for destruction
    for (GameObject* g = b->owner_; g && !doomed; g = g->parent()) doomed = g->pendingDestroy_;
    if (doomed) continue;
    Activate(b);
  }
}

void Scene::OnComponentAttached(Behaviour* b) {
  version_ = NewVersion();
  if (b->Hooks(Behaviour::kUpdateHook)) updaters_.push_back(b);
  if (b->Hooks(Behaviour::kLateUpdateHook)) lateUpdaters_.push_back(b);
  if (b->Hooks(Behaviour::kFixedUpdateHook)) fixedUpdaters_.push_back(b);
  if (buildDepth_ > 0) {
    pendingAwake_.push_back(b);
    return;
  }
  if (b->owner_->activeInHierarchy()) Activate(b);
}

void Scene::Activate(Behaviour* b) {
  if (b->destroyed_ || b->owner_->destroyed_) return;
  // Within a build, behaviours awoken earlier still pass, so an older object can be enabled while
  // new ones wait.
  if (buildDepth_ > 0 && !b->awoken_) return;  // EndBuild will do it
  if (!b->awoken_) {
    // Set before the call so that an Activate from within Awake doesn't awake it twice.
    b->awoken_ = true;
    b->Awake();
    // Awake may destroy the behaviour or switch its object off; OnEnable must not follow then.
    if (b->destroyed_ || !b->owner_->activeInHierarchy()) return;
  }
  // enabledCalled_ pairs the callbacks: OnEnable can't run again until an OnDisable has cleared
  // it.
  if (b->enabled_ && !b->enabledCalled_) {
    b->enabledCalled_ = true;
    b->OnEnable();
    if (!b->started_ && !b->startQueued_) QueueStart(b);
  }
}

void Scene::Deactivate(Behaviour* b) {
  if (b->enabledCalled_) {
    b->enabledCalled_ = false;
    b->OnDisable();
  }
  // A deactivated object's routines end; a disabled behaviour keeps its own running.
  if (!b->owner_->activeInHierarchy()) routines_.StopAllOf(b);
}

void Scene::QueueStart(Behaviour* b) {
  b->startQueued_ = true;
  startQueue_.push_back(b);
}

// Goes on until the queue is empty, so a behaviour queued by some Start also starts in this call.
// Order holds within a batch only: queued as 7, 3, 5 they start as 3, 5, 7, but one queued
// meanwhile comes after 7 even if its number is lower.
void Scene::RunStarts() {
  while (!startQueue_.empty()) {
    std::vector<Behaviour*> batch;
    batch.swap(startQueue_);
    std::stable_sort(batch.begin(), batch.end(),
                     [](Behaviour* a, Behaviour* b) { return a->creationOrder_ < b->creationOrder_; });
    for (Behaviour* b : batch) {
      // Cleared before the checks, because Activate won't queue a behaviour still marked as
      // queued, and one skipped here for being disabled must be able to come back.
      b->startQueued_ = false;
      if (b->destroyed_ || b->started_) continue;
      if (!b->isActiveAndEnabled()) continue;  // queued again when enabled
      b->started_ = true;
      b->Start();
    }
  }
}

void Scene::RunFixedStep(float dt) {
  Time::inFixedStep = true;
  // Indexed, and only those there at the start: a behaviour added meanwhile waits a step.
  const size_t n = fixedUpdaters_.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = fixedUpdaters_[i];
    if (!b->destroyed_ && b->started_ && b->isActiveAndEnabled()) b->FixedUpdate();
  }
  routines_.Tick(RoutineScheduler::Phase::Fixed);
  // A copy (kept, so a step allocates nothing): a system may be created while another runs.
  fixedSystems_ = systemOrder_;
  for (SceneSystem* s : fixedSystems_) s->FixedStep(dt);
  Time::inFixedStep = false;
}

void Scene::RunUpdate() {
  const size_t n = updaters_.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = updaters_[i];
    if (!b->destroyed_ && b->started_ && b->isActiveAndEnabled()) b->Update();
  }
  routines_.Tick(RoutineScheduler::Phase::Frame);
}

void Scene::RunSystems(float dt) {
  frameSystems_ = systemOrder_;
  for (SceneSystem* s : frameSystems_) s->Frame(dt);
}

void Scene::RunLateUpdate() {
  const size_t n = lateUpdaters_.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = lateUpdaters_[i];
    if (!b->destroyed_ && b->started_ && b->isActiveAndEnabled()) b->LateUpdate();
  }
}

// A delay counts in Time::time from now: Destroy(go, 2) at time 10 falls due at 12, in that
// frame's RunEndOfFrame.
void Scene::Destroy(GameObject* go, float delay) {
  if (!go || go->destroyed_) return;
  if (delay > 0) {
    delayed_.push_back(Delayed{Time::time + delay, go, nullptr});
    return;
  }
  // The flag keeps an object from being queued twice and lets EndBuild recognise a tree that is
  // about to go.
  if (go->pendingDestroy_) return;
  go->pendingDestroy_ = true;
  destroyQueue_.push_back(go);
}

void Scene::Destroy(Behaviour* b, float delay) {
  if (!b || b->destroyed_) return;
  if (delay > 0) {
    delayed_.push_back(Delayed{Time::time + delay, nullptr, b});
    return;
  }
  // A behaviour may be queued twice; DestroyNow returns at once the second time.
  destroyComponentQueue_.push_back(b);
}

void Scene::MarkPersistent(GameObject* go) {
  if (!go) return;
  // Made a root first, because DestroyAllNonPersistent reads the flag on roots only; children
  // survive through their root.
  go->transform().SetParent(nullptr, true);
  go->persistent_ = true;
}

// Callbacks run while the behaviour still counts as live, and OnDestroy goes only to one that had
// its Awake. Its memory stays until Collect.
void Scene::DestroyNow(Behaviour* b) {
  if (b->destroyed_) return;
  if (b->enabledCalled_) {
    b->enabledCalled_ = false;
    b->OnDisable();
  }
  routines_.StopAllOf(b);
  if (b->awoken_) b->OnDestroy();
  b->destroyed_ = true;
  b->Kill();
  hasNulls_ = true;
}

void Scene::DestroyNow(GameObject* go) {
  if (go->destroyed_) return;
  std::vector<GameObject*> subtree{go};
  // Walked by index because the list grows on the way: A with children B and C, and D under B,
  // gives A, B, C, D.
  for (size_t i = 0; i < subtree.size(); ++i)
    for (Transform* c : subtree[i]->transform().children()) subtree.push_back(c->gameObject());
  // Two passes, so that the whole subtree hears OnDisable before the first OnDestroy runs.
  for (GameObject* g : subtree) {
    for (auto& c : g->components_) {
      if (c->destroyed_) continue;
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
      }
      routines_.StopAllOf(c.get());
    }
  }
  for (GameObject* g : subtree) {
    for (auto& c : g->components_) {
      if (c->destroyed_) continue;
      if (c->awoken_) c->OnDestroy();
      c->destroyed_ = true;
      c->Kill();
    }
  }
  // Detach the subtree root from a parent that lives on.
  if (Transform* p = go->transform().parent(); p && !p->gameObject()->destroyed_) {
    // Otherwise the surviving parent would keep a child pointer that Collect leaves dangling.
    go->transform().SetParent(nullptr, true);
  }
  for (GameObject* g : subtree) {
    g->destroyed_ = true;
    g->Kill();
  }
  hasNulls_ = true;
}

void Scene::RunEndOfFrame() {
  if (!delayed_.empty()) {
    std::vector<Delayed> keep;
    for (Delayed& d : delayed_) {
      // The slack absorbs rounding, as kEps does for routines. A due target goes into the ordinary
      // queue, so it is destroyed in this same call.
      if (Time::time + 1e-6 >= d.at) {
        if (d.go) Destroy(d.go.Get());
        if (d.b) Destroy(d.b.Get());
      } else if (d.go || d.b) {
        // An entry whose target is already gone falls through both branches and is dropped.
        keep.push_back(d);
      }
    }
    delayed_.swap(keep);
  }
  // Destroy callbacks may destroy more; run until quiet.
  while (!destroyQueue_.empty() || !destroyComponentQueue_.empty()) {
    std::vector<Ref<GameObject>> q;
    q.swap(destroyQueue_);
    for (auto& r : q)
      if (GameObject* g = r.Get()) DestroyNow(g);
    std::vector<Ref<Behaviour>> qc;
    qc.swap(destroyComponentQueue_);
    for (auto& r : qc)
      if (Behaviour* b = r.Get()) DestroyNow(b);
  }
  Collect();
}

void Scene::DestroyAllNonPersistent() {
  destroyQueue_.clear();
  destroyComponentQueue_.clear();
  std::vector<GameObject*> roots;
  for (auto& g : objects_)
    if (!g->destroyed_ && !g->parent() && !g->persistent_) roots.push_back(g.get());
  // A callback may already have destroyed a later root; DestroyNow returns on it, and its memory
  // is still there because Collect runs afterwards.
  for (GameObject* g : roots) DestroyNow(g);
  // Anything destroyed by callbacks on the way.
  RunEndOfFrame();
  delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(), [](const Delayed& d) { return !d.go && !d.b; }),
                 delayed_.end());
  // Copied because a system created during this loop rebuilds systemOrder_.
  std::vector<SceneSystem*> systems = systemOrder_;
  for (SceneSystem* s : systems) s->SceneUnloaded();
}

void Scene::Collect() {
  if (!hasNulls_) return;
  hasNulls_ = false;
  version_ = NewVersion();
  // The lists below hold raw pointers and this test reads destroyed_, so they must be pruned
  // before the components themselves are freed.
  auto dead = [](Behaviour* b) { return b == nullptr || b->destroyed_; };
  for (auto* list : {&updaters_, &lateUpdaters_, &fixedUpdaters_})
    list->erase(std::remove_if(list->begin(), list->end(), dead), list->end());
  startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(), dead), startQueue_.end());
  pendingAwake_.erase(std::remove_if(pendingAwake_.begin(), pendingAwake_.end(), dead), pendingAwake_.end());
  for (auto& g : objects_) {
    auto& cs = g->components_;
    cs.erase(std::remove_if(cs.begin(), cs.end(), [](auto& c) { return c->destroyed_; }), cs.end());
  }
  // Children of destroyed nodes are destroyed too, so whole subtrees go at once.
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](auto& g) { return g->destroyed_; }), objects_.end());
}

// Scans in creation order, so an older object hides a newer one of the same name.
GameObject* Scene::Find(const std::string& name) const {
  for (auto& g : objects_)
    if (!g->destroyed_ && g->name == name && g->activeInHierarchy()) return g.get();
  return nullptr;
}

GameObject* Scene::FindIncludingInactive(const std::string& name) const {
  for (auto& g : objects_)
    if (!g->destroyed_ && g->name == name) return g.get();
  return nullptr;
}

GameObject* Scene::FindWithTag(const std::string& tag) const {
  for (auto& g : objects_)
    if (!g->destroyed_ && g->tag == tag && g->activeInHierarchy()) return g.get();
  return nullptr;
}

std::vector<GameObject*> Scene::FindAllWithTag(const std::string& tag) const {
  std::vector<GameObject*> out;
  for (auto& g : objects_)
    if (!g->destroyed_ && g->tag == tag && g->activeInHierarchy()) out.push_back(g.get());
  return out;
}

std::vector<GameObject*> Scene::Roots() const {
  std::vector<GameObject*> out;
  for (auto& g : objects_)
    if (!g->destroyed_ && !g->parent()) out.push_back(g.get());
  return out;
}

// Systems with equal order() follow the hash map's iteration order, so one that must run before
// another needs a lower number.
void Scene::RebuildSystemOrder() {
  systemOrder_.clear();
  for (auto& [t, s] : systems_) systemOrder_.push_back(s.get());
  std::stable_sort(systemOrder_.begin(), systemOrder_.end(),
                   [](SceneSystem* a, SceneSystem* b) { return a->order() < b->order(); });
}

GameObject* CreateObject(const std::string& name, GameObject* parent) {
  return Scene::Current()->CreateObject(name, parent);
}
// Goes to the object's own scene, which need not be the current one.
void Destroy(GameObject* go, float delay) {
  if (go) go->scene().Destroy(go, delay);
}
void Destroy(Behaviour* b, float delay) {
  if (b && b->gameObject()) b->scene().Destroy(b, delay);
}

}  // namespace gf
