/*
 * Holds the table of behaviour types that data can name, and turns JSON values into fields, object
 * references and callable bindings. A type is registered and filled in first; lookups then walk
 * from it up through its bases. Value readers check kind and range as they go and report trouble
 * through LoadContext::Fail, which throws. A binding's target is resolved in a deferred step once
 * the tree is built, and CheckBinding then tests the call that CallBinding makes later.
 */
#include "platform/context/Context.h"
#include "platform/scene/Types.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>

#include "platform/core/Log.h"

namespace gf {
namespace {
// byName owns each description and byType points at the same objects. Holding them by unique_ptr
// keeps their addresses fixed, which base pointers and the TypeBuilder's reference rely on.
struct Registry {
  std::map<std::string, std::unique_ptr<TypeInfo>> byName;
  std::unordered_map<std::type_index, TypeInfo*> byType;
};
// Each run registers its types.
Registry& R() { return Context::Setup<Registry>(); }
}  // namespace

// A name seen before keeps its TypeInfo object and has the contents wiped, so pointers from byType
// or from a derived type's base stay valid. Its own base, fields and operations must then be
// described again.
TypeInfo& Types::Register(const std::string& name, std::type_index t) {
  Registry& r = R();
  auto it = r.byName.find(name);
  if (it != r.byName.end()) {
    // Registering twice (tests re-running set-up) starts the description afresh.
    *it->second = TypeInfo{};
    it->second->name = name;
    r.byType[t] = it->second.get();
    return *it->second;
  }
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  TypeInfo* raw = info.get();
  r.byName.emplace(name, std::move(info));
  r.byType[t] = raw;
  return *raw;
}

const TypeInfo* Types::Find(const std::string& name) {
  auto it = R().byName.find(name);
  return it == R().byName.end() ? nullptr : it->second.get();
}

const TypeInfo* Types::Find(std::type_index t) {
  auto it = R().byType.find(t);
  return it == R().byType.end() ? nullptr : it->second;
}

// Searches this type first and then its bases, so a derived field hides a base field of the same
// name. The result points into a vector: adding another Field to that type may invalidate it.
const FieldDesc* TypeInfo::FindField(const std::string& n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const FieldDesc& f : t->fields)
      if (f.name == n) return &f;
  return nullptr;
}

// The chain ends where base is null, which is also what Base<B>() stores when B is not yet
// registered; so register a base before the types derived from it.
const OperationInfo* TypeInfo::FindOperation(const std::string& n) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    auto it = t->operations.find(n);
    if (it != t->operations.end()) return &it->second;
  }
  return nullptr;
}

const std::function<Routine(Behaviour&)>* TypeInfo::FindRoutine(const std::string& n) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    auto it = t->routines.find(n);
    if (it != t->routines.end()) return &it->second;
  }
  return nullptr;
}

// Prefixes the message with those parts of the context that are set. With file "ui.json", node
// "Menu" and field "speed" it throws "ui.json: node 'Menu': field 'speed': ...".
void LoadContext::Fail(const std::string& what) const {
  std::string msg = file.empty() ? std::string("template") : file;
  if (!nodePath.empty()) msg += ": node '" + nodePath + "'";
  if (!component.empty()) msg += ": component '" + component + "'";
  if (!field.empty()) msg += ": field '" + field + "'";
  msg += ": " + what;
  throw LoadError(msg);
}

namespace {
// Splits off the first name to pick a root: "A/B/C" looks for a root A, then for "B/C" below it.
// When several roots share a name, the first one that has the rest of the path wins.
GameObject* FromRoots(const std::vector<GameObject*>& roots, const std::string& path) {
  size_t slash = path.find('/');
  std::string first = path.substr(0, slash);
  for (GameObject* r : roots) {
    if (r->name != first) continue;
    if (slash == std::string::npos) return r;
    if (Transform* t = r->transform().Find(path.substr(slash + 1))) return t->gameObject();
  }
  return nullptr;
}
}  // namespace

GameObject* LoadContext::Resolve(const std::string& ref) const {
  if (ref.empty() || ref[0] != '@') Fail("object reference must start with '@', got \"" + ref + "\"");
  std::string path = ref.substr(1);
  if (path == ".") return node;
  GameObject* found = nullptr;
  if (path.rfind("/", 0) == 0) {
    path = path.substr(1);
    if (topRoots) found = FromRoots(*topRoots, path);
    else if (top) found = path.empty() ? top : (top->transform().Find(path) ? top->transform().Find(path)->gameObject() : nullptr);
    if (!found) Fail("no object at \"" + ref + "\" (from the outermost template)");
    return found;
  }
  Transform* base = root ? &root->transform() : nullptr;
  if (path.rfind("./", 0) == 0) {
    base = &node->transform();
    path = path.substr(2);
  } else if (path.rfind("^/", 0) == 0) {
    // A node without a parent keeps the default start, so "@^/C" on a scene's root object leaves
    // base null and C is sought among the roots.
    base = node->transform().parent() ? node->transform().parent() : base;
    path = path.substr(2);
  }
  if (!base) {
    // A root object of a scene template: its siblings are the scene's other roots.
    if (roots) found = FromRoots(*roots, path);
  } else if (path.empty()) {
    found = base->gameObject();
  } else if (Transform* t = base->Find(path)) {
    found = t->gameObject();
  }
  if (!found) Fail("no object at \"" + ref + "\"");
  return found;
}

void ReadBindings(std::vector<OperationBinding>& out, const Json& j, LoadContext& c) {
  ExpectKind(j, j.is_array(), "an array of {target, component, operation, argument}", c);
  for (const Json& e : j) {
    ExpectKind(e, e.is_object() && e.contains("target") && e["target"].is_string() && e.contains("operation") &&
                      e["operation"].is_string(),
               "an object with \"target\" and \"operation\" strings", c);
    std::string index = "binding " + std::to_string(out.size()) + ": ";
    for (auto& [k, v] : e.items())
      if (k != "target" && k != "component" && k != "operation" && k != "argument" && k != "comment")
        c.Fail(index + "unknown key \"" + k + "\"");
    // Checked before the value() call below, which would throw the JSON library's own error,
    // without file or node, on a wrong type.
    if (e.contains("component") && !e["component"].is_string()) c.Fail(index + "\"component\" must be a string");
    out.push_back(OperationBinding{nullptr, e.value("component", std::string()), e["operation"].get<std::string>(),
                                   e.value("argument", Json())});
    // The deferred step keeps the list's address and an index, because later push_backs may move
    // the elements. The list itself must stay in place, with its order unchanged, until that step
    // has run.
    size_t idx = out.size() - 1;
    std::vector<OperationBinding>* list = &out;
    std::string target = e["target"].get<std::string>();
    // Copied because the step may run after this call has returned, when c may be gone or describe
    // another node.
    LoadContext copy = c;
    c.defer([list, idx, target, index, copy] {
      OperationBinding& b = (*list)[idx];
      b.target = copy.Resolve(target);
      std::string why = CheckBinding(b);
      if (!why.empty()) copy.Fail(index + why + " (target " + target + ")");
    });
  }
}

// The first matching component that has the operation or routine decides: a wrong argument there
// is an error even if a later component would accept it.
std::string CheckBinding(const OperationBinding& b) {
  GameObject* t = b.target.Get();
  if (!t) return "the target is gone";
  bool typeSeen = b.component.empty();
  for (auto& c : t->components()) {
    const TypeInfo* ti = c->type();
    if (!ti || (!b.component.empty() && ti->name != b.component)) continue;
    typeSeen = true;
    if (const OperationInfo* op = ti->FindOperation(b.operation)) {
      // An empty argument text marks an operation that takes none. Its accepts is unset, and
      // calling an empty std::function throws, so this test comes first.
      if (op->argument.empty()) {
        if (!b.argument.is_null()) return "operation '" + b.operation + "' takes no argument, got " + ShortDump(b.argument);
      } else if (b.argument.is_null()) {
        return "operation '" + b.operation + "' needs " + op->argument + " argument";
      } else if (!op->accepts(b.argument)) {
        return "operation '" + b.operation + "' expects " + op->argument + " argument, got " + ShortDump(b.argument);
      }
      return "";
    }
    if (ti->FindRoutine(b.operation)) {
      if (!b.argument.is_null()) return "routine '" + b.operation + "' takes no argument, got " + ShortDump(b.argument);
      return "";
    }
  }
  if (!typeSeen) return "object '" + t->name + "' has no component '" + b.component + "'";
  return "no operation '" + b.operation + "' on object '" + t->name + "'" +
         (b.component.empty() ? std::string() : " in component '" + b.component + "'");
}

void ReportBadArgument(const Behaviour& b, const std::string& op, const char* wanted, const Json& got) {
  log::Error(b.name(), ": operation ", op, " expects ", wanted, " argument, got ", ShortDump(got), "; not called");
}

// True means that an operation was called or a routine was started. An operation that refuses its
// argument logs that itself, and the result is still true.
bool CallBinding(const OperationBinding& b, const std::string& who) {
  GameObject* t = b.target.Get();
  if (!t) {
    log::Warn(who, ": the target of ", b.operation, " is gone");
    return false;
  }
  for (auto& c : t->components()) {
    const TypeInfo* ti = c->type();
    if (!ti || (!b.component.empty() && ti->name != b.component)) continue;
    if (const auto* op = ti->FindOperation(b.operation)) {
      (*op)(*c, b.argument);
      return true;
    }
    if (b.argument.is_null() && ti->FindRoutine(b.operation)) {
      c->StartRoutine(b.operation);
      return true;
    }
  }
  log::Error(who, ": no operation ", b.operation, " on ", t->name);
  return false;
}

void ExpectKind(const Json& j, bool ok, const char* what, LoadContext& ctx) {
  if (!ok) ctx.Fail(std::string("expected ") + what + ", got " + ShortDump(j));
}

std::string ShortDump(const Json& j) {
  constexpr size_t kMax = 80;
  if (j.is_structured() && j.size() > kMax) return j.is_array() ? "an array of " + std::to_string(j.size()) + " items"
                                                              : "an object of " + std::to_string(j.size()) + " keys";
  // Loaded files are depth-limited, so this recursion is bounded; invalid UTF-8 is shown escaped.
  std::string s = j.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (s.size() > kMax) s = s.substr(0, kMax) + "...";
  return s;
}

std::string ShortNumber(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

int ReadIntValue(const Json& j, LoadContext& c) {
  ExpectKind(j, j.is_number_integer(), "an integer", c);
  // Unsigned values are compared as unsigned: 18446744073709551615 read as a signed 64-bit number
  // would become -1 and pass as in range.
  bool fits = j.is_number_unsigned() ? j.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX)
                                     : j.get<std::int64_t>() >= INT32_MIN && j.get<std::int64_t>() <= INT32_MAX;
  if (!fits) c.Fail("expected a 32-bit integer, got " + ShortDump(j));
  return static_cast<int>(j.get<std::int64_t>());
}

float ReadFloatValue(const Json& j, LoadContext& c) {
  ExpectKind(j, j.is_number(), "a number", c);
  double d = j.get<double>();
  // The range is tested on the double, before narrowing: 1e308 is finite here but beyond the
  // largest float, about 3.4e38.
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
    c.Fail("expected a finite number, got " + ShortDump(j));
  return static_cast<float>(d);
}

static int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

namespace {
// Channels from 0 to 1: a colour outside draws as something else on every screen.
void CheckColour(const glm::vec4& v, const Json& j, LoadContext& c) {
  // Written as a negation so that NaN, which fails both comparisons, is refused too.
  for (int i = 0; i < 4; ++i)
    if (!(v[i] >= 0.f && v[i] <= 1.f)) c.Fail("expected colour channels from 0 to 1, got " + ShortDump(j));
}
}  // namespace

void FieldReader<glm::vec4>::Read(const Json& j, glm::vec4& v, LoadContext& c) {
  if (j.is_array() && j.size() == 2 && j[0].is_string()) {  // ["#rrggbb", alpha]
    if (!j[1].is_number()) c.Fail("expected [\"#rrggbb\", alpha], got " + ShortDump(j));
    Read(j[0], v, c);
    // Replaces whatever alpha the string gave: ["#ff000080", 1] ends up opaque.
    v.a = j[1].get<float>();
    CheckColour(v, j, c);
    return;
  }
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#';
    float comp[4] = {0, 0, 0, 1};
    // Two digits make one channel: in "#ff8000", i = 3 reads 80, which is 128, and stores 128/255,
    // about 0.502, in comp[1]. The length test above makes i + 1 a valid index, and comp[3] stays
    // 1 when there are no alpha digits.
    for (size_t i = 1; ok && i < s.size(); i += 2) {
      int hi = Hex(s[i]), lo = Hex(s[i + 1]);
      if (hi < 0 || lo < 0) ok = false;
      else comp[(i - 1) / 2] = static_cast<float>(hi * 16 + lo) / 255.f;
    }
    if (!ok) c.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got " + ShortDump(j));
    v = glm::vec4(comp[0], comp[1], comp[2], comp[3]);
    return;
  }
  if (j.is_array() && j.size() == 3) {
    glm::vec3 rgb;
    ReadFloats<3>(j, &rgb.x, c);
    v = glm::vec4(rgb, 1.f);
    CheckColour(v, j, c);
    return;
  }
  ReadFloats<4>(j, &v.x, c);
  CheckColour(v, j, c);
}

}  // namespace gf
