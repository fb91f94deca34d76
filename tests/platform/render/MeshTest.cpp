// Primitive meshes on the CPU: size, normals and outward winding.
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/Mesh.h"

namespace gf::render {
namespace {

// Builds each primitive mesh and checks it as plain vertex and index data: bounds, unit normals
// and triangles wound so that their cross product points outward. Each shape supplies a core
// function giving the point that "outward" is measured from, since one centre doesn't suit
// capsules, tori or planes. Further tests cover joining transformed meshes and the messages thrown
// for broken ones.
struct Shape {
  const char* name;
  std::function<MeshData()> make;
  glm::vec3 size;
  // Where "outward" points from: the nearest point of the shape's core.
  std::function<glm::vec3(glm::vec3)> core;
};

glm::vec3 Origin(glm::vec3) { return glm::vec3(0.f); }
// The capsule is 2 high with radius 0.5, so its caps are centred at y = ±0.5. A point at y 0.9 is
// measured from (0, 0.5, 0), one at y 0.2 from its own height.
glm::vec3 YAxis(glm::vec3 p) { return {0.f, std::clamp(p.y, -0.5f, 0.5f), 0.f}; }

TEST(MeshTest, PrimitivesHaveTheirSizeUnitNormalsAndOutwardFaces) {
  const Shape cases[] = {
      {"box", shapes::Box, {1, 1, 1}, Origin},
      {"rounded box", [] { return shapes::RoundedBox({2.f, 1.f, 0.5f}, 0.2f, 3); }, {2, 1, 0.5f}, Origin},
      {"cylinder", [] { return shapes::Cylinder(); }, {1, 1, 1}, Origin},
      {"cone", [] { return shapes::Cone(); }, {1, 1, 1}, [](glm::vec3) { return glm::vec3(0.f, -0.2f, 0.f); }},
      {"sphere", [] { return shapes::Sphere(); }, {1, 1, 1}, Origin},
      {"capsule", [] { return shapes::Capsule(); }, {1, 2, 1}, YAxis},
      {"torus", [] { return shapes::Torus(); },
       {1, 0.25f, 1},
       [](glm::vec3 p) {
         glm::vec2 d(p.x, p.z);
         // The ring through the middle of the tube has radius 0.375: outer radius 0.5 less tube
         // radius 0.125. For example (0.3, y, 0.4) maps to (0.225, 0, 0.3). A point on the axis
         // has no direction to normalize, hence the zero case.
         return glm::length(d) > 0 ? glm::vec3(glm::normalize(d).x, 0.f, glm::normalize(d).y) * 0.375f : glm::vec3(0.f);
       }},
      {"plane", shapes::Plane, {1, 0, 1}, [](glm::vec3 p) { return glm::vec3(p.x, -1.f, p.z); }},
  };
  for (const Shape& c : cases) {
    SCOPED_TRACE(c.name);
    MeshData m = c.make();
    EXPECT_NO_THROW(m.Validate(c.name));
    glm::vec3 size = m.BoundsMax() - m.BoundsMin();
    EXPECT_NEAR(size.x, c.size.x, 1e-3f);
    EXPECT_NEAR(size.y, c.size.y, 1e-3f);
    EXPECT_NEAR(size.z, c.size.z, 1e-3f);
    EXPECT_LT(glm::length((m.BoundsMax() + m.BoundsMin()) * 0.5f), 1e-3f);  // centred
    int inward = 0, faces = 0;
    for (const Vertex& v : m.vertices) ASSERT_NEAR(glm::length(v.normal), 1.f, 1e-3f);
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      glm::vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                cc = m.vertices[m.indices[i + 2]].position;
      glm::vec3 n = glm::cross(b - a, cc - a);
      // A triangle without area has no usable normal, and normalizing it below would give NaN.
      if (glm::length(n) < 1e-9f) continue;  // the poles' slivers
      glm::vec3 centre = (a + b + cc) / 3.f;
      ++faces;
      if (glm::dot(n, centre - c.core(centre)) < 0.f) ++inward;
      // Vertex normals agree with the face they belong to.
      EXPECT_GT(glm::dot(glm::normalize(n), m.vertices[m.indices[i]].normal), 0.f);
    }
    // Without this, a mesh whose triangles were all skipped would pass the inward check.
    EXPECT_GT(faces, 0);
    EXPECT_EQ(inward, 0);
  }
}

TEST(MeshTest, AppendMovesPointsAndKeepsMirroredWindingOutward) {
  MeshData m;
  m.Append(shapes::Box(), glm::translate(glm::mat4(1.f), {5.f, 0.f, 0.f}));
  // A negative scale on one axis reverses the winding, so Append has to swap the index order to
  // keep faces outward.
  m.Append(shapes::Box(), glm::scale(glm::mat4(1.f), {-1.f, 1.f, 1.f}));  // mirrored
  ASSERT_EQ(m.vertices.size(), 2 * shapes::Box().vertices.size());
  EXPECT_NEAR(m.BoundsMax().x, 5.5f, 1e-5f);
  EXPECT_NEAR(m.BoundsMin().x, -0.5f, 1e-5f);
  // Both boxes have the same index count, so the second half belongs to the mirrored one.
  size_t half = m.indices.size() / 2;
  for (size_t i = half; i < m.indices.size(); i += 3) {
    glm::vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
              c = m.vertices[m.indices[i + 2]].position;
    // The mirrored box is centred on the origin, so a face's centroid is itself the outward
    // direction.
    EXPECT_GT(glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.f), 0.f);
  }
}

TEST(MeshTest, ValidateNamesTheMeshAndTheFault) {
  struct Case {
    const char* what;
    std::function<void(MeshData&)> breakIt;
    const char* message;
  };
  // Each edit breaks one rule of a valid box, and the message must give the exact place: slot 7
  // and its value 99, or vertex 2.
  const Case cases[] = {
      {"empty", [](MeshData& m) { m = MeshData{}; }, "has no triangles"},
      {"ragged", [](MeshData& m) { m.indices.pop_back(); }, "not a multiple of 3"},
      {"out of range", [](MeshData& m) { m.indices[7] = 99; }, "index 7 is 99"},
      {"nan", [](MeshData& m) { m.vertices[2].position.y = std::nanf(""); }, "vertex 2 is not finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeshData m = shapes::Box();
    c.breakIt(m);
    try {
      m.Validate("crate");
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      std::string msg = e.what();
      EXPECT_NE(msg.find("mesh 'crate'"), std::string::npos) << msg;
      EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
    }
  }
}

}  // namespace
}  // namespace gf::render
