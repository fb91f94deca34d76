#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Types.h"

namespace gf {

// Templates by resource path ("Levels/Level_17", "Tools/BoostersCanvas"). A path resolves to a
// C++ builder registered under it or to "<path>.json" in the asset folders, searched in order;
// callers cannot tell which.
class Resources {
 public:
  using Builder = std::function<GameObject*(Scene&, GameObject* parent)>;

  // What one file or one instantiation may hold; a layout at every limit still loads. The
  // game's layouts stay far below (a few KB, under 100 objects, 10 levels deep).
  static constexpr size_t kMaxFileBytes = 4u << 20;
  static constexpr size_t kMaxJsonDepth = 256;     // brackets, any field
  static constexpr int kMaxDepth = 64;             // nodes below the outermost root, templates included
  static constexpr size_t kMaxObjects = 20000;     // per top-level Instantiate, templates included
  static constexpr size_t kMaxTemplateNesting = 16;
  // Of those, made later by behaviours (a cube grid's cubes): each is a body in contact with
  // its neighbours, far dearer than a plain object.
  static constexpr size_t kMaxGenerated = 4096;
  static constexpr float kMaxCoordinate = 1e5f;    // |position| per axis, metres or UI units
  static constexpr float kMaxDegrees = 1e5f;       // |rotation| per axis
  static constexpr float kMaxScale = 1e4f;         // |scale| per axis

  static void SetSearchPaths(std::vector<std::filesystem::path> dirs);  // first wins
  static const std::vector<std::filesystem::path>& SearchPaths();
  static void RegisterBuilder(const std::string& path, Builder b);
  static bool Exists(const std::string& path);
  // Where a JSON template would be read from; empty if none.
  static std::filesystem::path FindFile(const std::string& path);
  static void ClearCache();
  // The tags a template may use; once any are declared, any other tag is a load error.
  static void DeclareTags(const std::vector<std::string>& tags);

  // Creates an instance; throws LoadError naming file, node and field on bad data or a missing
  // template.
  static GameObject* Instantiate(const std::string& path, GameObject* parent = nullptr);
  // Parses a layout's text within the limits; throws LoadError naming file and line.
  static Json ParseJson(const std::string& text, const std::string& file);
  // Builds a node tree from JSON under parent. `file` names the source in error messages.
  static GameObject* InstantiateJson(const Json& node, const std::string& file, GameObject* parent = nullptr);
  // Builds a scene template ("Scenes/Level": `{"objects": [node, ...]}`) into the current scene,
  // each node a root object; references may name any of them ("@Canvas/WinScreen"). Returns
  // the root objects. Throws LoadError as Instantiate does and leaves nothing behind.
  static std::vector<GameObject*> InstantiateScene(const std::string& path);
  // Counts objects a behaviour will make later (a grid it fills at start) against the limit of
  // the instantiation being loaded; `delta` may be negative when a count is read again. Fails
  // through `ctx` past the limit.
  static void CountGenerated(long delta, LoadContext& ctx);
  // A field naming a template that its behaviour instantiates later (a gate's ball, a
  // pusher's coin): refused at load when no such template exists, or when instantiating it
  // leads back to a template being loaded (directly, or through templates that named others
  // before), which would build copies without end.
  static void CheckTemplateReference(const std::string& path, LoadContext& ctx);
  // Applies one component description to an object (used by the loader and by builders).
  static Behaviour* AddComponentFromJson(GameObject* go, const Json& desc, LoadContext& ctx);
};

// The reader of such a field: `.Field("Ball", TemplateField(&Multiply::Ball))`.
template <class T>
auto TemplateField(std::string T::*member) {
  return [member](T& t, const Json& j, LoadContext& c) {
    FieldReader<std::string>::Read(j, t.*member, c);
    Resources::CheckTemplateReference(t.*member, c);
  };
}

}  // namespace gf
