#pragma once
#include <array>
#include <climits>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/routines/Routine.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"

namespace gf {

using Json = nlohmann::json;

// A layout or template that cannot be loaded. The message names file, node and field.
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a field reader may ask while a template is instantiated.
class LoadContext {
 public:
  std::string file;          // resource path or file, for messages
  std::string nodePath;      // "Level_3/Platform/Cyl_2"
  std::string component;     // "Cylinder"
  std::string field;         // "speed"
  GameObject* root = nullptr;
  GameObject* node = nullptr;
  // A scene template has several root objects and no single root: "@A/B" starts at root A.
  const std::vector<GameObject*>* roots = nullptr;
  // The outermost template being built, where "@/A/B" starts (its root, or a scene's roots),
  // so that a screen inside a scene may bind to the scene's controller.
  GameObject* top = nullptr;
  const std::vector<GameObject*>* topRoots = nullptr;
  // Runs after the whole tree is built (object references are resolved then).
  std::function<void(std::function<void()>)> defer;

  [[noreturn]] void Fail(const std::string& what) const;
  // "@A/B" (from the template root), "@." (this node), "@./C" (from this node), "@^/C" (from
  // the parent), "@/A/B" (from the outermost template: the scene a screen is part of).
  GameObject* Resolve(const std::string& ref) const;
};

struct FieldDesc {
  std::string name;
  std::function<void(Behaviour&, const Json&, LoadContext&)> read;
};

// An operation callable by name (a button's click, an animation event), with no or one argument.
struct OperationInfo {
  std::function<void(Behaviour&, const Json&)> call;
  // What its one argument must be ("an integer"); empty when it takes none.
  std::string argument;
  std::function<bool(const Json&)> accepts;  // set when it takes one
  void operator()(Behaviour& b, const Json& arg) const { call(b, arg); }
};

struct TypeInfo {
  std::string name;
  std::function<std::unique_ptr<Behaviour>()> create;  // empty: cannot be made from data
  std::vector<FieldDesc> fields;
  std::unordered_map<std::string, OperationInfo> operations;
  std::unordered_map<std::string, std::function<Routine(Behaviour&)>> routines;
  const TypeInfo* base = nullptr;

  const FieldDesc* FindField(const std::string& n) const;
  const OperationInfo* FindOperation(const std::string& n) const;
  const std::function<Routine(Behaviour&)>* FindRoutine(const std::string& n) const;
};

class Types {
 public:
  static TypeInfo& Register(const std::string& name, std::type_index t);
  static const TypeInfo* Find(const std::string& name);
  static const TypeInfo* Find(std::type_index t);
};

// Reading one designer value into a member. Specialise FieldReader<T> for new value kinds.
template <class T, class = void>
struct FieldReader;

void ExpectKind(const Json& j, bool ok, const char* what, LoadContext& ctx);
// A value as error messages show it: at most a line, whatever its size.
std::string ShortDump(const Json& j);
std::string ShortNumber(double v);  // "1e-06", "100000"
// A JSON number as an int or a float, refused (naming the field) when it does not fit: a
// designer's 1e308 must not turn into infinity, nor 4294967296 into 0.
int ReadIntValue(const Json& j, LoadContext& c);
float ReadFloatValue(const Json& j, LoadContext& c);

template <>
struct FieldReader<bool> {
  static void Read(const Json& j, bool& v, LoadContext& c) {
    if (j.is_number_integer()) {
      v = ReadIntValue(j, c) != 0;
      return;
    }
    ExpectKind(j, j.is_boolean(), "a boolean", c);
    v = j.get<bool>();
  }
};
template <>
struct FieldReader<int> {
  static void Read(const Json& j, int& v, LoadContext& c) {
    ExpectKind(j, j.is_number_integer(), "an integer", c);
    v = ReadIntValue(j, c);
  }
};
template <>
struct FieldReader<float> {
  static void Read(const Json& j, float& v, LoadContext& c) { v = ReadFloatValue(j, c); }
};
template <>
struct FieldReader<double> {
  static void Read(const Json& j, double& v, LoadContext& c) { v = ReadFloatValue(j, c); }
};
template <>
struct FieldReader<std::string> {
  static void Read(const Json& j, std::string& v, LoadContext& c) {
    ExpectKind(j, j.is_string(), "a string", c);
    v = j.get<std::string>();
  }
};
template <int N>
void ReadFloats(const Json& j, float* out, LoadContext& c) {
  bool ok = j.is_array() && j.size() == static_cast<size_t>(N);
  if (ok)
    for (auto& e : j) ok = ok && e.is_number();
  if (!ok) c.Fail("expected an array of " + std::to_string(N) + " numbers, got " + ShortDump(j));
  for (int i = 0; i < N; ++i) out[i] = ReadFloatValue(j[static_cast<size_t>(i)], c);
}
template <>
struct FieldReader<glm::vec2> {
  static void Read(const Json& j, glm::vec2& v, LoadContext& c) { ReadFloats<2>(j, &v.x, c); }
};
template <>
struct FieldReader<glm::vec3> {
  static void Read(const Json& j, glm::vec3& v, LoadContext& c) { ReadFloats<3>(j, &v.x, c); }
};
template <>
struct FieldReader<glm::vec4> {
  // Colours may be given as [r,g,b] (opaque), [r,g,b,a] or "#rrggbb" / "#rrggbbaa".
  static void Read(const Json& j, glm::vec4& v, LoadContext& c);
};
template <>
struct FieldReader<glm::quat> {  // Euler degrees [x, y, z]
  static void Read(const Json& j, glm::quat& v, LoadContext& c) {
    glm::vec3 e;
    ReadFloats<3>(j, &e.x, c);
    v = EulerDegrees(e);
  }
};
template <class T>
struct FieldReader<std::vector<T>> {
  static void Read(const Json& j, std::vector<T>& v, LoadContext& c) {
    ExpectKind(j, j.is_array(), "an array", c);
    v.clear();
    v.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) FieldReader<T>::Read(j[i], v[i], c);
  }
};
template <class T, size_t N>
struct FieldReader<std::array<T, N>> {
  static void Read(const Json& j, std::array<T, N>& v, LoadContext& c) {
    ExpectKind(j, j.is_array() && j.size() <= N, ("an array of at most " + std::to_string(N)).c_str(), c);
    for (size_t i = 0; i < j.size(); ++i) FieldReader<T>::Read(j[i], v[i], c);
  }
};
template <>
struct FieldReader<Ref<GameObject>> {
  static void Read(const Json& j, Ref<GameObject>& v, LoadContext& c) {
    ExpectKind(j, j.is_string() || j.is_null(), "an object reference \"@path\"", c);
    if (j.is_null()) {
      v.Reset();
      return;
    }
    std::string path = j.get<std::string>();
    LoadContext copy = c;
    Ref<GameObject>* target = &v;
    c.defer([copy, path, target] { *target = copy.Resolve(path); });
  }
};
template <class T>
struct FieldReader<Ref<T>, std::enable_if_t<std::is_base_of_v<Behaviour, T>>> {
  static void Read(const Json& j, Ref<T>& v, LoadContext& c) {
    ExpectKind(j, j.is_string() || j.is_null(), "a component reference \"@path\"", c);
    if (j.is_null()) {
      v.Reset();
      return;
    }
    std::string path = j.get<std::string>();
    LoadContext copy = c;
    Ref<T>* target = &v;
    c.defer([copy, path, target] {
      GameObject* g = copy.Resolve(path);
      T* t = g->GetComponent<T>();
      if (!t) copy.Fail("object " + path + " has no component of the wanted kind");
      *target = t;
    });
  }
};
// The names of an enumeration's values 0, 1, ... in data; specialise it so that a layout may
// write "left" instead of 0 and a value outside the enumeration is refused.
template <class T>
struct EnumNames {
  static constexpr std::array<const char*, 0> names{};
};
template <class T>
struct FieldReader<T, std::enable_if_t<std::is_enum_v<T>>> {
  static void Read(const Json& j, T& v, LoadContext& c) {
    constexpr auto& names = EnumNames<T>::names;
    if constexpr (names.size() == 0) {
      ExpectKind(j, j.is_number_integer(), "an integer (enumeration value)", c);
      v = static_cast<T>(ReadIntValue(j, c));
    } else {
      std::string known;
      for (size_t i = 0; i < names.size(); ++i) {
        if (j.is_string() && j.get<std::string>() == names[i]) {
          v = static_cast<T>(i);
          return;
        }
        known += (i ? ", \"" : "\"") + std::string(names[i]) + "\"";
      }
      bool inRange = j.is_number_integer() && j.get<long long>() >= 0 && j.get<long long>() < static_cast<long long>(names.size());
      if (!inRange) c.Fail("expected one of " + known + " (or 0-" + std::to_string(names.size() - 1) + "), got " + ShortDump(j));
      v = static_cast<T>(j.get<int>());
    }
  }
};

// An operation to call by name on a behaviour of a target object, with no or one argument: what
// a button's click or an effect's end event runs.
struct OperationBinding {
  Ref<GameObject> target;
  std::string component;  // behaviour type name on the target; empty: the first that has it
  std::string operation;
  Json argument;          // null for none
};
// Reads `[{"target": "@path", "component": "...", "operation": "...", "argument": v}, ...]`.
// Once the tree is built each binding is checked: a target without that operation, or an
// argument of the wrong kind (or missing, or given to an operation that takes none), is a
// load error naming file, node and field.
void ReadBindings(std::vector<OperationBinding>& out, const Json& j, LoadContext& c);
// Why the binding cannot run on its target ("" when it can).
std::string CheckBinding(const OperationBinding& b);
// Runs it; false (and a log line naming `who`) when the target or the operation is missing.
bool CallBinding(const OperationBinding& b, const std::string& who);

// The kinds of value an operation's argument may take.
template <class V>
struct ArgumentKind {
  static constexpr const char* name = "a value";
  static bool Accepts(const Json& j) {
    try {
      (void)j.get<V>();
      return true;
    } catch (const Json::exception&) {
      return false;
    }
  }
};
template <>
struct ArgumentKind<int> {
  static constexpr const char* name = "an integer";
  static bool Accepts(const Json& j) {
    return j.is_number_integer() && j.get<long long>() >= INT_MIN && j.get<long long>() <= INT_MAX;
  }
};
template <>
struct ArgumentKind<float> {
  static constexpr const char* name = "a number";
  static bool Accepts(const Json& j) { return j.is_number(); }
};
template <>
struct ArgumentKind<double> : ArgumentKind<float> {};
template <>
struct ArgumentKind<bool> {
  static constexpr const char* name = "a boolean";
  static bool Accepts(const Json& j) { return j.is_boolean(); }
};
template <>
struct ArgumentKind<std::string> {
  static constexpr const char* name = "a string";
  static bool Accepts(const Json& j) { return j.is_string(); }
};
void ReportBadArgument(const Behaviour& b, const std::string& op, const char* wanted, const Json& got);

// Describes a behaviour class to the loader and to by-name calls.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}
  template <class M, class C, class = std::enable_if_t<std::is_base_of_v<C, T>>>
  TypeBuilder& Field(const std::string& name, M C::*member) {
    info_.fields.push_back(FieldDesc{name, [member](Behaviour& b, const Json& j, LoadContext& c) {
                                       FieldReader<M>::Read(j, static_cast<T&>(b).*member, c);
                                     }});
    return *this;
  }
  // A number that must lie in [lo, hi] (a radius or a mass of 0 breaks the physics).
  template <class M, class C, class = std::enable_if_t<std::is_base_of_v<C, T> && std::is_arithmetic_v<M>>>
  TypeBuilder& Field(const std::string& name, M C::*member, double lo, double hi) {
    info_.fields.push_back(FieldDesc{name, [member, lo, hi](Behaviour& b, const Json& j, LoadContext& c) {
                                       M v{};
                                       FieldReader<M>::Read(j, v, c);
                                       if (!(static_cast<double>(v) >= lo && static_cast<double>(v) <= hi))
                                         c.Fail("expected a number from " + ShortNumber(lo) + " to " +
                                                ShortNumber(hi) + ", got " + ShortDump(j));
                                       static_cast<T&>(b).*member = v;
                                     }});
    return *this;
  }
  TypeBuilder& Field(const std::string& name, std::function<void(T&, const Json&, LoadContext&)> read) {
    info_.fields.push_back(FieldDesc{name, [read](Behaviour& b, const Json& j, LoadContext& c) { read(static_cast<T&>(b), j, c); }});
    return *this;
  }
  TypeBuilder& Op(const std::string& name, void (T::*fn)()) {
    info_.operations[name] = OperationInfo{[fn](Behaviour& b, const Json&) { (static_cast<T&>(b).*fn)(); }, {}, {}};
    return *this;
  }
  template <class A>
  TypeBuilder& Op(const std::string& name, void (T::*fn)(A)) {
    using V = std::decay_t<A>;
    OperationInfo op;
    op.argument = ArgumentKind<V>::name;
    op.accepts = [](const Json& j) { return ArgumentKind<V>::Accepts(j); };
    op.call = [fn, name](Behaviour& b, const Json& arg) {
      V v{};
      if (!arg.is_null()) {
        // Bindings are checked at load; an event or a by-name call with a bad value is skipped.
        if (!ArgumentKind<V>::Accepts(arg)) {
          ReportBadArgument(b, name, ArgumentKind<V>::name, arg);
          return;
        }
        v = arg.get<V>();
      }
      (static_cast<T&>(b).*fn)(v);
    };
    info_.operations[name] = std::move(op);
    return *this;
  }
  TypeBuilder& Routine(const std::string& name, gf::Routine (T::*fn)()) {
    info_.routines[name] = [fn](Behaviour& b) { return (static_cast<T&>(b).*fn)(); };
    return *this;
  }
  template <class B>
  TypeBuilder& Base() {
    info_.base = Types::Find(std::type_index(typeid(B)));
    return *this;
  }

 private:
  TypeInfo& info_;
};

// Registers T under `name`; Describe(TypeBuilder<T>&) fills in fields and operations.
template <class T>
TypeBuilder<T> RegisterType(const std::string& name) {
  TypeInfo& info = Types::Register(name, std::type_index(typeid(T)));
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    info.create = [] {
      auto b = std::unique_ptr<Behaviour>(new T());
      b->SetHooks(Behaviour::HooksOf<T>());
      return b;
    };
  }
  return TypeBuilder<T>(info);
}

}  // namespace gf
