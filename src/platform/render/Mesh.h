#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <string_view>
#include <vector>

namespace gf::render {

struct Vertex {
  glm::vec3 position{0.f};
  glm::vec3 normal{0.f, 1.f, 0.f};
};

// Triangles on the CPU. Winding: seen from outside, a triangle's corners run so that
// (b-a)×(c-a) points outwards.
struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;

  // Adds `other` moved by `transform` (normals follow the inverse transpose).
  MeshData& Append(const MeshData& other, const glm::mat4& transform = glm::mat4(1.f));
  glm::vec3 BoundsMin() const;
  glm::vec3 BoundsMax() const;
  size_t TriangleCount() const { return indices.size() / 3; }
  // Throws std::invalid_argument naming `name` on an empty mesh, a bad index or a
  // non-finite position.
  void Validate(std::string_view name) const;
};

// Primitive shapes centred on the origin. Unless noted they fill a 1×1×1 box, so a node's
// size is the shape's size.
namespace shapes {
MeshData Box();
MeshData RoundedBox(glm::vec3 size = glm::vec3(1.f), float radius = 0.1f, int cornerSegments = 1);
MeshData Cylinder(int segments = 24);      // axis along Y, radius 0.5, height 1
MeshData Cone(int segments = 24);          // tip at +Y
MeshData Sphere(int segments = 16, int rings = 8);
MeshData Capsule(int segments = 16, int rings = 5);  // axis along Y, fills a 1×2×1 box
MeshData Torus(float tube = 0.125f, int segments = 32, int sides = 8);  // in the XZ plane, outer diameter 1
MeshData Plane();                          // 1×1 in XZ, facing +Y
// Small composites.
MeshData Cannon();    // barrel along +Z on a rounded base, fits about 1×1×1.6
MeshData Platform();  // a disc with a rounded rim, 1 across, 0.2 high
}  // namespace shapes

}  // namespace gf::render
