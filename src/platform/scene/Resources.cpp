/*
 * Builds trees of game objects in the current scene from JSON templates or from builder functions
 * registered under a path. Instantiate prefers a builder, otherwise the file is found, parsed
 * once, cached and walked by TreeBuilder, which re-enters Instantiate where a node names a
 * template. References that need the finished tree are queued and run by the outermost build
 * before the scene's EndBuild. Search paths, builders, cache, tags, limits and the build in
 * progress live in the Context, so nested calls share them. Search paths and tags have to be set
 * before the loads that rely on them.
 */
#include "platform/context/Context.h"
#include "platform/scene/Resources.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/scene/Scene.h"

namespace gf {
namespace fs = std::filesystem;
namespace {
struct State {
  std::vector<fs::path> dirs;
  std::map<std::string, Resources::Builder> builders;
  // Keyed by the path of the file found, not by the resource path. Builders hold their own shared
  // pointer, so clearing the cache during a build does not free the document being walked.
  std::map<std::string, std::shared_ptr<const Json>> cache;
  // While this is empty, a node may carry any tag.
  std::set<std::string> tags;
  // Which templates each template has instantiated or named in a field, as seen so far: a
  // field that leads back along these is a loop.
  std::map<std::string, std::set<std::string>> leadsTo;
};
State& S() { return Context::Setup<State>(); }  // the run's

// One top-level instantiation with every template it pulls in: the limits count across them.
struct Session {
  // Goes up with each nested SessionScope; the step from 0 to 1 marks a new top-level load and
  // resets the other fields.
  int open = 0;                        // instantiations in progress
  int depth = 0;                       // node depth, counted through nested templates
  size_t objects = 0;
  long generated = 0;                  // of which made later by behaviours
  std::vector<std::string> templates;  // being instantiated, outermost first
};
Session& Current() { return Context::Setup<Session>(); }
// Marks an instantiation in progress; the outermost one starts the counts afresh.
struct SessionScope {
  Session& s = Current();
  SessionScope() {
    if (s.open++ == 0) {
      s.depth = 0;
      s.objects = 0;
      s.generated = 0;
      s.templates.clear();
    }
  }
  // Also runs while an exception unwinds, so a failed load still brings the count back and the
  // next one starts fresh.
  ~SessionScope() { --s.open; }
  SessionScope(const SessionScope&) = delete;
  SessionScope& operator=(const SessionScope&) = delete;
};

size_t LineOf(const std::string& text, size_t byte) {
  byte = std::min(byte, text.size());
  return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(byte), '\n'));
}

// The line of the first number the parser could not hold (it does not say where).
size_t LineOfNumber(const std::string& text, const std::string& what) {
  // The parser's message quotes the number, as in '1e999'; that token is cut out and searched for
  // in the text. A result of 0 means the line is unknown.
  size_t q = what.find('\'');
  if (q == std::string::npos) return 0;
  size_t e = what.find('\'', q + 1);
  std::string token = what.substr(q + 1, e == std::string::npos ? std::string::npos : e - q - 1);
  size_t at = token.empty() ? std::string::npos : text.find(token);
  return at == std::string::npos ? 0 : LineOf(text, at);
}

std::shared_ptr<const Json> LoadJson(const std::string& path, std::string& fileOut) {
  fs::path file = Resources::FindFile(path);
  if (file.empty()) {
    std::string where;
    for (auto& d : S().dirs) where += (where.empty() ? "" : ", ") + (d / (path + ".json")).string();
    throw LoadError("missing template '" + path + "': no builder and no file (looked for " + where + ")");
  }
  // Set before the cache lookup, because the caller needs the file name for its error messages on
  // a hit as well.
  fileOut = file.string();
  auto it = S().cache.find(fileOut);
  if (it != S().cache.end()) return it->second;
  // A failed size query is not an error here; the read below gets the same limit and reports its
  // own reason.
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  if (!ec && size > Resources::kMaxFileBytes)
    throw LoadError(fileOut + ": file of " + std::to_string(size) + " bytes is larger than the limit of " +
                    std::to_string(Resources::kMaxFileBytes));
  std::string text;
  std::string why;
  if (!ReadFile(file, text, Resources::kMaxFileBytes, &why)) throw LoadError(fileOut + ": cannot read file (" + why + ")");
  // A parse error throws before the cache is written, so a broken file is read again on the next
  // request.
  auto p = std::make_shared<const Json>(Resources::ParseJson(text, fileOut));
  S().cache[fileOut] = p;
  return p;
}

// The closed list of keys Build accepts. A new node key must be added here as well as handled
// there, or nodes using it are refused.
const std::vector<std::string> kNodeKeys = {"name",     "tag",   "layer",      "active",   "position",
                                            "rotation", "scale", "components", "children", "template",
                                            "comment"};

// The comparison is negated so that NaN fails too: fabs(NaN) <= limit is false.
void CheckBound(const glm::vec3& v, float limit, const Json& j, LoadContext& ctx) {
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(v[i]) <= limit))
      ctx.Fail("expected values within +-" + ShortNumber(limit) + ", got " + ShortDump(j));
}

// Builds the nodes of one template or scene, depth first. The contexts it hands out point back
// into it, so it must stay in place while Build runs.
struct TreeBuilder {
  std::string file;
  GameObject* root = nullptr;
  // Work queued through ctx.defer; BuildScope::Finish runs it or passes it to the outer build.
  std::vector<std::function<void()>> deferred;
  // A scene template: its root objects, each built with no parent.
  bool scene = false;
  // Filled in scene mode only; root then stays null.
  std::vector<GameObject*> roots;
  // The outermost template of this build ("@/..." references start there).
  GameObject* top = nullptr;
  // Set when the outermost build is a scene, which has no single root for top to name.
  const std::vector<GameObject*>* topRoots = nullptr;

  // Creates the object, applies its own fields, adds components, builds the children and sets the
  // active state last. The checks on shape, keys and limits come before creation, so a node
  // refused by them leaves no object of its own.
  GameObject* Build(const Json& node, GameObject* parent, const std::string& parentPath) {
    LoadContext ctx;
    ctx.file = file;
    ctx.nodePath = parentPath;
    if (!node.is_object()) ctx.Fail("node must be a JSON object, got " + ShortDump(node));
    if (node.contains("name") && !node["name"].is_string()) {
      ctx.field = "name";
      ctx.Fail("expected a string, got " + ShortDump(node["name"]));
    }
    std::string name = node.value("name", std::string("Node"));
    ctx.nodePath = parentPath.empty() ? name : parentPath + "/" + name;
    Session& session = Current();
    struct Deeper {
      // Tied to scope so that the depth also drops when a node fails halfway.
      int& d;
      explicit Deeper(int& depth) : d(++depth) {}
      ~Deeper() { --d; }
    } deeper(session.depth);
    if (session.depth > Resources::kMaxDepth)
      ctx.Fail("nested deeper than the limit of " + std::to_string(Resources::kMaxDepth) + " levels");
    if (++session.objects > Resources::kMaxObjects)
      ctx.Fail("more than the limit of " + std::to_string(Resources::kMaxObjects) +
               " objects in one instantiation (templates included)");
    for (auto& [k, v] : node.items()) {
      bool known = false;
      for (auto& n : kNodeKeys) known = known || n == k;
      if (!known) {
        ctx.field = k;
        ctx.Fail("unknown node key");
      }
    }
    GameObject* go;
    if (node.contains("template")) {
      ctx.field = "template";
      if (!node["template"].is_string()) ctx.Fail("expected a resource path string");
      // For a JSON template, the nested Build counts its root again. At depth 3 with 10 objects,
      // the counts drop to 2 and 9 and the nested root brings them back to 3 and 10.
      try {
        // The template's root is this node: it counts once, not twice.
      --session.depth;
      --session.objects;
      go = Resources::Instantiate(node["template"].get<std::string>(), parent);
      ++session.depth;
      } catch (const LoadError& e) {
        // Undoes the decrement before the error is reported again with this node's place added, so
        // a nested failure names the nodes that led to it.
        ++session.depth;
        ctx.Fail(e.what());
      }
      // Without a name of its own, the node keeps the one its template gave it.
      if (node.contains("name")) go->name = name;
      ctx.field.clear();
    } else {
      go = Scene::Current()->CreateObject(name, parent);
    }
    // Recorded before fields and components are read, so the cleanup after a failure finds an
    // object that is only partly set up.
    if (scene) {
      if (!parent) roots.push_back(go);
    } else if (!root) {
      root = go;
    }
    ctx.root = root;
    ctx.node = go;
    ctx.roots = scene ? &roots : nullptr;
    // In the outermost build this is its own root; a nested build has received the outer root from
    // BuildScope.
    ctx.top = top ? top : root;
    ctx.topRoots = topRoots;
    ctx.defer = [this](std::function<void()> f) { deferred.push_back(std::move(f)); };
    // Sets the field name for error messages while fn reads the value. An absent key changes
    // nothing, so a node that uses a template overrides just what it states.
    auto field = [&](const char* key, auto fn) {
      if (!node.contains(key)) return;
      ctx.field = key;
      fn(node[key]);
      ctx.field.clear();
    };
    field("tag", [&](const Json& j) {
      ExpectKind(j, j.is_string(), "a string", ctx);
      std::string tag = j.get<std::string>();
      if (!S().tags.empty() && !S().tags.count(tag)) {
        std::string known;
        for (const auto& t : S().tags) known += (known.empty() ? "" : ", ") + t;
        ctx.Fail("unknown tag \"" + tag + "\" (known: " + known + ")");
      }
      go->tag = tag;
    });
    field("layer", [&](const Json& j) {
      // The kind is tested first, so get<int> is not called on a string or an object.
      ExpectKind(j, j.is_number_integer() && j.get<int>() >= 0 && j.get<int>() < 32, "an integer 0-31", ctx);
      go->layer = j.get<int>();
    });
    field("position", [&](const Json& j) {
      glm::vec3 p;
      FieldReader<glm::vec3>::Read(j, p, ctx);
      CheckBound(p, Resources::kMaxCoordinate, j, ctx);
      go->transform().SetLocalPosition(p);
    });
    field("rotation", [&](const Json& j) {
      glm::vec3 e;
      FieldReader<glm::vec3>::Read(j, e, ctx);
      CheckBound(e, Resources::kMaxDegrees, j, ctx);
      go->transform().SetLocalRotation(EulerDegrees(e));
    });
    field("scale", [&](const Json& j) {
      glm::vec3 s;
      // A single number scales uniformly: 2 means (2, 2, 2).
      if (j.is_number()) s = glm::vec3(ReadFloatValue(j, ctx));
      else FieldReader<glm::vec3>::Read(j, s, ctx);
      CheckBound(s, Resources::kMaxScale, j, ctx);
      go->transform().SetLocalScale(s);
    });
    if (node.contains("components")) {
      ctx.field = "components";
      const Json& cs = node["components"];
      ExpectKind(cs, cs.is_array(), "an array of components", ctx);
      ctx.field.clear();
      // Components are added in file order, after those that came with a template.
      for (const Json& c : cs) Resources::AddComponentFromJson(go, c, ctx);
    }
    if (node.contains("children")) {
      ctx.field = "children";
      const Json& ch = node["children"];
      ExpectKind(ch, ch.is_array(), "an array of nodes", ctx);
      for (const Json& c : ch) Build(c, go, ctx.nodePath);
    }
    // Applied after the components and the whole subtree are in place; without the key, the state
    // from the template or from CreateObject stands.
    if (node.contains("active")) {
      ctx.field = "active";
      bool a = true;
      FieldReader<bool>::Read(node["active"], a, ctx);
      go->SetActive(a);
    }
    return go;
  }
};
// The JSON build in progress: templates nested in it leave their references to it, so that
// they resolve once the whole outer tree (a scene with its screens) exists.
struct OuterBuild {
  // Null when no JSON build is running, and while a registered builder runs.
  TreeBuilder* builder = nullptr;
};
TreeBuilder*& Outer() { return Context::Setup<OuterBuild>().builder; }

// Starts a build nested in the current one, or the outermost; restores the old on exit.
struct BuildScope {
  TreeBuilder& b;
  TreeBuilder* outer;
  explicit BuildScope(TreeBuilder& builder) : b(builder), outer(Outer()) {
    if (outer) {
      // Passes the outermost root down through any depth of nesting. If the outer root node is
      // itself a template, outer->root is still null here; Build then falls back to the nested
      // root, which is the same object.
      b.top = outer->top ? outer->top : outer->root;
      b.topRoots = outer->topRoots;
    } else if (b.scene) {
      b.topRoots = &b.roots;
    }
    Outer() = &b;
  }
  ~BuildScope() { Outer() = outer; }
  // Call only after Build succeeded; on a failure the queue is dropped with the builder. The
  // outermost build runs the queue in order while iterating over it, so a queued function must not
  // defer more work to the same builder.
  void Finish() {
    if (outer) {
      for (auto& f : b.deferred) outer->deferred.push_back(std::move(f));
      b.deferred.clear();
    } else {
      for (auto& f : b.deferred) f();
    }
  }
};
}  // namespace

void Resources::SetSearchPaths(std::vector<fs::path> dirs) {
  S().dirs = std::move(dirs);
  S().cache.clear();
}
const std::vector<fs::path>& Resources::SearchPaths() { return S().dirs; }
// Registering a path again replaces its builder. A builder takes precedence over a file of the
// same path.
void Resources::RegisterBuilder(const std::string& path, Builder b) { S().builders[path] = std::move(b); }
// The recorded links go too: after a template has changed, old ones could report a loop that no
// longer exists.
void Resources::ClearCache() {
  S().cache.clear();
  S().leadsTo.clear();
}

// Checks a template named in a field without instantiating it, so a loop that would only show when
// the behaviour spawns it is reported at load. It knows just the links recorded so far.
void Resources::CheckTemplateReference(const std::string& path, LoadContext& ctx) {
  if (path.empty()) return;  // not set: the behaviour does without
  if (!Exists(path)) ctx.Fail("no template '" + path + "' (no builder and no file)");
  Session& session = Current();
  if (session.templates.empty()) return;
  S().leadsTo[session.templates.back()].insert(path);
  // Breadth first from `path` along what is known; any template being loaded is a loop.
  std::map<std::string, std::string> via{{path, ""}};
  std::vector<std::string> queue{path};
  for (size_t i = 0; i < queue.size(); ++i) {
    // A copy, because push_back below may reallocate the queue.
    const std::string at = queue[i];
    for (const std::string& t : session.templates)
      if (t == at) {
        std::string chain = at;
        // Follows via back to the start. If A is being loaded, its field names B, and B is known
        // to lead to A, the chain becomes "B -> A" and the message ends in "A -> B -> A".
        for (std::string p = via[at]; !p.empty(); p = via[p]) chain = p + " -> " + chain;
        ctx.Fail("template '" + path + "' leads back to '" + at + "', which is being loaded: " + session.templates.back() +
                 " -> " + chain);
      }
    auto it = S().leadsTo.find(at);
    if (it == S().leadsTo.end()) continue;
    // emplace fails for a template already reached, so each is queued once and the search ends
    // even when the links form a circle.
    for (const std::string& next : it->second)
      if (via.emplace(next, at).second) queue.push_back(next);
  }
}
// Replaces the earlier set; an empty list turns the tag check off.
void Resources::DeclareTags(const std::vector<std::string>& tags) { S().tags = {tags.begin(), tags.end()}; }

fs::path Resources::FindFile(const std::string& path) {
  // Resource paths are names, not file system paths: refuse anything that could escape.
  if (path.empty() || path[0] == '/' || path.find("..") != std::string::npos || path.find('\\') != std::string::npos)
    return {};
  std::error_code ec;
  // The first directory holding the file wins, so the order of the search paths is their priority.
  // With ec, a directory that cannot be queried counts as not having it.
  for (auto& d : S().dirs) {
    fs::path f = d / (path + ".json");
    if (fs::is_regular_file(f, ec)) return f;
  }
  return {};
}

bool Resources::Exists(const std::string& path) {
  return S().builders.count(path) > 0 || !FindFile(path).empty();
}

// Creates the behaviour, fills its fields and only then hands it to the object. ctx.component and
// ctx.field name the spot for error messages, and the code relies on ctx.Fail not returning.
Behaviour* Resources::AddComponentFromJson(GameObject* go, const Json& desc, LoadContext& ctx) {
  ctx.field.clear();
  ctx.component.clear();
  if (!desc.is_object() || !desc.contains("type") || !desc["type"].is_string())
    ctx.Fail("a component must be an object with a \"type\" string, got " + ShortDump(desc));
  std::string typeName = desc["type"].get<std::string>();
  ctx.component = typeName;
  const TypeInfo* info = Types::Find(typeName);
  if (!info || !info->create) ctx.Fail("unknown behaviour");
  // Owned here until AddComponent, so a bad field frees the behaviour and leaves the object
  // without it.
  std::unique_ptr<Behaviour> b = info->create();
  Behaviour* raw = b.get();
  // Fields first, so Awake sees designer values even outside a batch build.
  for (auto& [k, v] : desc.items()) {
    if (k == "type" || k == "comment") continue;
    ctx.field = k;
    // Read here because it is set through SetEnabled rather than looked up in the type's field
    // table.
    if (k == "enabled") {
      bool e = true;
      FieldReader<bool>::Read(v, e, ctx);
      raw->SetEnabled(e);
      continue;
    }
    const FieldDesc* f = info->FindField(k);
    if (!f) ctx.Fail("unknown field");
    try {
      f->read(*raw, v, ctx);
    } catch (const Json::exception& e) {
      // A reader that asked the value for the wrong kind: say where, not just what.
      ctx.Fail(std::string("bad value ") + ShortDump(v) + ": " + e.what());
    }
  }
  ctx.field.clear();
  // Registered classes are looked up by their dynamic type.
  go->AddComponent(std::move(b), typeid(*raw));
  ctx.component.clear();
  return raw;
}

// Lets behaviours report objects they generate, or with a negative delta remove, during a load.
// Generated objects count towards both limits.
void Resources::CountGenerated(long delta, LoadContext& ctx) {
  Session& session = Current();
  if (session.open == 0) return;  // not loading: a behaviour set up by code
  // Signed, so that removing more than was counted stops at 0 instead of wrapping: 10 objects with
  // a delta of -12 give 0.
  long now = static_cast<long>(session.objects) + delta;
  session.objects = static_cast<size_t>(std::max(0L, now));
  session.generated = std::max(0L, session.generated + delta);
  if (session.generated > static_cast<long>(kMaxGenerated))
    ctx.Fail("more than the limit of " + std::to_string(kMaxGenerated) + " generated objects (cube grids) in one instantiation");
  if (session.objects > kMaxObjects)
    ctx.Fail("more than the limit of " + std::to_string(kMaxObjects) +
             " objects in one instantiation (templates and generated objects included)");
}

GameObject* Resources::Instantiate(const std::string& path, GameObject* parent) {
  SessionScope scope;
  Session& session = scope.s;
  for (const std::string& t : session.templates)
    if (t == path) {
      std::string chain;
      for (const std::string& u : session.templates) chain += u + " -> ";
      throw LoadError("template '" + path + "' instantiates itself: " + chain + path);
    }
  if (session.templates.size() >= kMaxTemplateNesting)
    throw LoadError("template '" + path + "': templates nested deeper than the limit of " +
                    std::to_string(kMaxTemplateNesting));
  // Must come before the push, while back() is still the template that asks for this one.
  if (!session.templates.empty()) S().leadsTo[session.templates.back()].insert(path);
  session.templates.push_back(path);
  struct Pop {
    Session& s;
    ~Pop() { s.templates.pop_back(); }
  } pop{session};
  Scene* scene = Scene::Current();
  auto bit = S().builders.find(path);
  if (bit != S().builders.end()) {
    scene->BeginBuild();
    GameObject* go = nullptr;
    // What a builder instantiates is its own, resolved before it returns.
    TreeBuilder* outer = Outer();
    // With no outer build, JSON templates instantiated by the builder resolve their references at
    // once. The session stays open, so limits and loop checks still span both.
    Outer() = nullptr;
    struct Restore {
      TreeBuilder* o;
      ~Restore() { Outer() = o; }
    } restore{outer};
    try {
      go = bit->second(*scene, parent);
    } catch (...) {
      // BeginBuild and EndBuild must stay paired on the failure path too.
      scene->EndBuild();
      throw;
    }
    scene->EndBuild();
    return go;
  }
  std::string file;
  auto json = LoadJson(path, file);
  return InstantiateJson(*json, file, parent);
}

Json Resources::ParseJson(const std::string& text, const std::string& file) {
  if (text.size() > kMaxFileBytes)
    throw LoadError(file + ": " + std::to_string(text.size()) + " bytes is larger than the limit of " +
                    std::to_string(kMaxFileBytes));
  // The parser itself is iterative, but everything that walks the tree afterwards recurses.
  // A key given twice in one object would silently keep the last: refused, naming it.
  std::vector<std::set<std::string>> keys;
  size_t keyAt = 0;  // where the last key was found in the text, for its line
  auto limit = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (depth > static_cast<int>(kMaxJsonDepth))
      throw LoadError(file + ": JSON nested deeper than the limit of " + std::to_string(kMaxJsonDepth));
    if (event == Json::parse_event_t::object_start) keys.emplace_back();
    else if (event == Json::parse_event_t::object_end && !keys.empty()) keys.pop_back();
    else if (event == Json::parse_event_t::key && !keys.empty()) {
      // The quoted key is searched from just past the last match, so the position moves through
      // the text. In {"a":1,"a":2} the matches are at 1 and 7, and the second is reported. A key
      // escaped differently in the file is not found, and the position then stays at an earlier
      // match.
      const std::string key = parsed.get<std::string>();
      if (size_t at = text.find(Json(key).dump(), keyAt); at != std::string::npos) keyAt = at + 1;
      if (!keys.back().insert(key).second)
        throw LoadError(file + ":" + std::to_string(LineOf(text, keyAt == 0 ? 0 : keyAt - 1)) + ": key \"" + key +
                        "\" is given twice in one object");
    }
    return true;
  };
  try {
    return Json::parse(text, limit);
  } catch (const Json::parse_error& e) {
    // The parser counts bytes from 1, with 0 for no position, while LineOf expects an offset from
    // 0.
    throw LoadError(file + ":" + std::to_string(LineOf(text, e.byte == 0 ? 0 : e.byte - 1)) +
                    ": not valid JSON: " + e.what());
  } catch (const Json::exception& e) {
    size_t line = LineOfNumber(text, e.what());
    throw LoadError(file + (line ? ":" + std::to_string(line) : std::string()) + ": not valid JSON: " + e.what());
  }
}

// Here file only labels error messages; the node may come from anywhere. The template stack is not
// touched, so loops are detected by path in Instantiate.
GameObject* Resources::InstantiateJson(const Json& node, const std::string& file, GameObject* parent) {
  SessionScope scope;
  Scene* scene = Scene::Current();
  TreeBuilder b;
  b.file = file;
  scene->BeginBuild();
  GameObject* go = nullptr;
  try {
    // Lives inside the try block, so the outer build is restored before the handler destroys
    // anything.
    BuildScope scope(b);
    go = b.Build(node, parent, "");
    scope.Finish();
  } catch (...) {
    // Leave nothing half-built behind.
    if (b.root) {
      scene->Destroy(b.root);
    }
    scene->EndBuild();
    throw;
  }
  scene->EndBuild();
  return go;
}

// Builds a file with several root objects through one TreeBuilder, so references can cross from
// one root to another. Builders are not consulted. The checks on the file's shape come before
// BeginBuild and need no cleanup.
std::vector<GameObject*> Resources::InstantiateScene(const std::string& path) {
  std::string file;
  auto json = LoadJson(path, file);
  Scene* scene = Scene::Current();
  TreeBuilder b;
  b.file = file;
  b.scene = true;
  LoadContext ctx;
  ctx.file = file;
  const Json& j = *json;
  if (!j.is_object()) ctx.Fail("a scene template must be an object with \"objects\", got " + ShortDump(j));
  for (auto& [k, v] : j.items()) {
    ctx.field = k;
    if (k != "objects" && k != "comment") ctx.Fail("unknown scene key");
  }
  ctx.field = "objects";
  if (!j.contains("objects") || !j["objects"].is_array()) ctx.Fail("expected an array of root objects");
  if (Outer()) ctx.Fail("a scene template cannot be nested in another template");
  SessionScope session;  // the limits count over the whole scene
  scene->BeginBuild();
  try {
    BuildScope scope(b);
    for (const Json& node : j["objects"]) b.Build(node, nullptr, "");
    scope.Finish();
  } catch (...) {
    // Includes the root that failed partway, since Build lists a root before reading its fields.
    for (GameObject* r : b.roots) scene->Destroy(r);
    scene->EndBuild();
    throw;
  }
  scene->EndBuild();
  return b.roots;
}

}  // namespace gf
