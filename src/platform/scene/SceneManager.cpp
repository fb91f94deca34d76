/*
 * Keeps the table of scenes that can be loaded and swaps one for another inside a Scene. LoadScene
 * only notes a request; ProcessPendingLoad later looks it up and hands it to DoLoad, which runs
 * the hooks, destroys what isn't persistent and runs the builder. The state sits in one struct
 * taken from the Context.
 */
#include "platform/context/Context.h"
#include "platform/scene/SceneManager.h"

#include <map>

#include "platform/core/Log.h"
#include "platform/scene/Scene.h"

namespace gf {
namespace {
struct State {
  std::vector<SceneManager::Entry> scenes;
  std::optional<int> pendingIndex;
  std::optional<std::string> pendingName;
  int activeIndex = -1;
  std::string activeName;
  long loads = 0;
  std::map<int, std::function<void()>> beforeLoad;
  int nextHook = 1;
};
// The run's scenes; a side run plays its run's.
State& S() { return Context::Setup<State>(); }
}  // namespace

// An entry with the same index or the same name is replaced: registering (2, "Menu") overwrites an
// existing (1, "Menu").
void SceneManager::Register(int buildIndex, const std::string& name, Builder b) {
  for (auto& e : S().scenes) {
    if (e.buildIndex == buildIndex || e.name == name) {
      e = Entry{buildIndex, name, std::move(b)};
      return;
    }
  }
  S().scenes.push_back(Entry{buildIndex, name, std::move(b)});
}

void SceneManager::ClearRegistry() { S().scenes.clear(); }

const SceneManager::Entry* SceneManager::FindByIndex(int i) {
  for (auto& e : S().scenes)
    if (e.buildIndex == i) return &e;
  return nullptr;
}
const SceneManager::Entry* SceneManager::FindByName(const std::string& n) {
  for (auto& e : S().scenes)
    if (e.name == n) return &e;
  return nullptr;
}

// The latest request wins: each overload clears the other's field, so at most one is set.
void SceneManager::LoadScene(int buildIndex) {
  S().pendingIndex = buildIndex;
  S().pendingName.reset();
}
void SceneManager::LoadScene(const std::string& name) {
  S().pendingName = name;
  S().pendingIndex.reset();
}
void SceneManager::ReloadActiveScene() { LoadScene(S().activeIndex); }
bool SceneManager::LoadPending() { return S().pendingIndex || S().pendingName; }

static void DoLoad(Scene& scene, const SceneManager::Entry& e) {
  // A copy, since a hook may add another; the map runs them by id, the order they were added in.
  auto hooks = S().beforeLoad;
  for (auto& [id, fn] : hooks) fn();
  // Comes before the active index changes, so OnDestroy callbacks still read the old scene's index
  // and name.
  scene.DestroyAllNonPersistent();
  S().activeIndex = e.buildIndex;
  S().activeName = e.name;
  ++S().loads;
  Scene* prev = Scene::Current();
  Scene::SetCurrent(&scene);
  scene.BeginBuild();
  try {
    e.build(scene);
  } catch (...) {
    // Balances BeginBuild on failure too; a depth left above 0 would keep later components from
    // awaking.
    scene.EndBuild();
    Scene::SetCurrent(prev);
    throw;
  }
  scene.EndBuild();
}

bool SceneManager::ProcessPendingLoad(Scene& scene) {
  State& s = S();
  if (!LoadPending()) return true;
  const Entry* e = s.pendingIndex ? FindByIndex(*s.pendingIndex) : FindByName(*s.pendingName);
  std::string what = s.pendingIndex ? std::to_string(*s.pendingIndex) : *s.pendingName;
  // Cleared before the load, so a LoadScene called by the builder or an Awake stays pending for
  // the next call.
  s.pendingIndex.reset();
  s.pendingName.reset();
  if (!e) {
    log::Error("cannot load scene ", what, ": no such scene");
    return false;
  }
  // Copied because a builder that registers scenes may reallocate the table and leave e dangling.
  Entry copy = *e;
  DoLoad(scene, copy);
  return true;
}

void SceneManager::LoadImmediately(Scene& scene, int buildIndex) {
  const Entry* e = FindByIndex(buildIndex);
  if (!e) {
    log::Error("cannot load scene ", buildIndex, ": no such scene");
    return;
  }
  Entry copy = *e;
  DoLoad(scene, copy);
}

int SceneManager::ActiveBuildIndex() { return S().activeIndex; }
const std::string& SceneManager::ActiveName() { return S().activeName; }
long SceneManager::LoadCount() { return S().loads; }

int SceneManager::AddBeforeLoad(std::function<void()> fn) {
  int id = S().nextHook++;
  S().beforeLoad[id] = std::move(fn);
  return id;
}

// Keeps the registered scenes and nextHook, so ids handed out earlier are not given again.
void SceneManager::Reset() {
  State& s = S();
  s.pendingIndex.reset();
  s.pendingName.reset();
  s.activeIndex = -1;
  s.activeName.clear();
  s.loads = 0;
  s.beforeLoad.clear();
}

}  // namespace gf
