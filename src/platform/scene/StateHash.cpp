/*
 * Folds the object tree into one 64-bit value with a byte-wise xor-and-multiply hash. StateHash
 * walks the tree with its own stack and feeds each node's name, active flag, position and rotation
 * to Fnv, so visiting order matters as much as content.
 */
#include "platform/scene/StateHash.h"

#include <cstring>
#include <vector>

#include "platform/scene/Scene.h"

namespace gf {
namespace {
struct Fnv {
  std::uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  void Float(float f) {
    // The two zeros compare equal but differ in the sign bit, which the byte hash would see.
    if (f == 0.f) f = 0.f;  // -0 and +0 are the same pose
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    Bytes(&u, sizeof u);
  }
};
}  // namespace

std::uint64_t StateHash(const Scene& scene) {
  Fnv f;
  // Iterative: a deep tree must not cost stack.
  std::vector<const Transform*> stack;
  std::vector<GameObject*> roots = scene.Roots();
  // Pushed in reverse so that the first root is popped first; children are pushed the same way
  // below.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(&(*it)->transform());
  while (!stack.empty()) {
    const Transform* t = stack.back();
    stack.pop_back();
    const GameObject* go = t->gameObject();
    f.Bytes(go->name.data(), go->name.size());
    bool active = go->activeInHierarchy();
    f.Bytes(&active, 1);
    glm::vec3 p = t->position();
    glm::quat q = t->rotation();
    for (float v : {p.x, p.y, p.z, q.w, q.x, q.y, q.z}) f.Float(v);
    const auto& ch = t->children();
    for (auto c = ch.rbegin(); c != ch.rend(); ++c) stack.push_back(*c);
  }
  return f.h;
}

}  // namespace gf
