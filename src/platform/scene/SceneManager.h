#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gf {

class Scene;

// Scenes by build index and name, built by C++ builders. A load takes effect at the end of
// the frame: every object not marked persistent is destroyed and the new scene is built.
class SceneManager {
 public:
  using Builder = std::function<void(Scene&)>;
  struct Entry {
    int buildIndex;
    std::string name;
    Builder build;
  };

  static void Register(int buildIndex, const std::string& name, Builder b);
  static void ClearRegistry();
  static const Entry* FindByIndex(int i);
  static const Entry* FindByName(const std::string& n);

  static void LoadScene(int buildIndex);
  static void LoadScene(const std::string& name);
  static void ReloadActiveScene();
  static bool LoadPending();
  // Runs a pending load now (the application calls it at the end of the frame).
  // Returns false and logs when the requested scene is unknown.
  static bool ProcessPendingLoad(Scene& scene);
  // Loads at once, outside the frame (start of the application, tests).
  static void LoadImmediately(Scene& scene, int buildIndex);

  static int ActiveBuildIndex();
  static const std::string& ActiveName();
  static long LoadCount();  // scenes loaded since start

  // Called before the old scene is torn down (the store flushes here).
  static int AddBeforeLoad(std::function<void()> fn);
  static void Reset();  // forget the active scene and hooks (tests)
};

}  // namespace gf
