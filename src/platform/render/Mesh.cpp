/*
 * Builds indexed triangle meshes on the CPU, merges them and checks them. Round shapes sweep a
 * profile around the Y axis and may add flat discs as caps, boxes bend six face grids around an
 * inner box, and the composites append scaled and turned primitives. Revolve, Disc and Append
 * offset their indices by the vertex count found on entry, so parts can be added to one mesh in
 * any order.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <stdexcept>
#include <string>

namespace gf::render {

MeshData& MeshData::Append(const MeshData& other, const glm::mat4& transform) {
  // Taken before the loop adds vertices: with 24 already present, index 0 of the other mesh
  // becomes 24.
  uint32_t base = static_cast<uint32_t>(vertices.size());
  // The inverse transpose keeps normals perpendicular under uneven scaling: stretching x by 2
  // turns (1, 1, 0) into (0.5, 1, 0) before it is normalised. The transform's 3×3 part must be
  // invertible.
  glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(transform)));
  bool mirrored = glm::determinant(glm::mat3(transform)) < 0.f;
  for (const Vertex& v : other.vertices) {
    Vertex o;
    o.position = glm::vec3(transform * glm::vec4(v.position, 1.f));
    glm::vec3 n = normalMat * v.normal;
    float l = glm::length(n);
    o.normal = l > 0.f ? n / l : v.normal;
    vertices.push_back(o);
  }
  for (size_t i = 0; i + 2 < other.indices.size(); i += 3) {
    // A mirroring transform turns the winding inside out; swap two corners to keep it outward.
    indices.push_back(base + other.indices[i]);
    indices.push_back(base + other.indices[mirrored ? i + 2 : i + 1]);
    indices.push_back(base + other.indices[mirrored ? i + 1 : i + 2]);
  }
  return *this;
}

glm::vec3 MeshData::BoundsMin() const {
  if (vertices.empty()) return glm::vec3(0.f);
  glm::vec3 m = vertices[0].position;
  for (const Vertex& v : vertices) m = glm::min(m, v.position);
  return m;
}

glm::vec3 MeshData::BoundsMax() const {
  if (vertices.empty()) return glm::vec3(0.f);
  glm::vec3 m = vertices[0].position;
  for (const Vertex& v : vertices) m = glm::max(m, v.position);
  return m;
}

void MeshData::Validate(std::string_view name) const {
  std::string who = "mesh '" + std::string(name) + "': ";
  if (vertices.empty() || indices.empty()) throw std::invalid_argument(who + "has no triangles");
  if (indices.size() % 3 != 0)
    throw std::invalid_argument(who + "index count " + std::to_string(indices.size()) + " is not a multiple of 3");
  for (size_t i = 0; i < indices.size(); ++i) {
    if (indices[i] >= vertices.size())
      throw std::invalid_argument(who + "index " + std::to_string(i) + " is " + std::to_string(indices[i]) +
                                  " but there are " + std::to_string(vertices.size()) + " vertices");
  }
  for (size_t i = 0; i < vertices.size(); ++i) {
    const glm::vec3& p = vertices[i].position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
      throw std::invalid_argument(who + "vertex " + std::to_string(i) + " is not finite");
  }
}

namespace shapes {
namespace {

constexpr float kPi = glm::pi<float>();

void Quad(MeshData& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {  // a b c d around, outward
  m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// A grid over a surface of revolution around Y: profile(t) gives (radius, y, normal radius,
// normal y) for t in [0,1] running from top to bottom.
template <class Profile>
void Revolve(MeshData& m, int segments, int steps, Profile profile) {
  // The grid has steps + 1 rows of segments + 1 vertices; the last column repeats the first
  // position to close the sweep. A sphere of 16 segments and 8 rings gets 9 × 17 = 153 vertices
  // and 8 × 16 × 2 = 256 triangles.
  uint32_t base = static_cast<uint32_t>(m.vertices.size());
  for (int i = 0; i <= steps; ++i) {
    glm::vec4 p = profile(float(i) / steps);
    if (std::abs(p.x) < 1e-6f) p.x = 0.f;  // poles meet in one point: their slivers stay empty
    for (int s = 0; s <= segments; ++s) {
      float a = 2.f * kPi * s / segments;
      glm::vec3 dir(std::cos(a), 0.f, std::sin(a));
      m.vertices.push_back({dir * p.x + glm::vec3(0, p.y, 0), glm::normalize(dir * p.z + glm::vec3(0, p.w, 0))});
    }
  }
  uint32_t row = segments + 1;
  for (int i = 0; i < steps; ++i) {
    for (int s = 0; s < segments; ++s) {
      uint32_t a = base + i * row + s, b = a + 1, c = a + row + 1, d = a + row;
      // Top row first, angle growing from +X towards +Z: (b-a)×(d-a) points outwards.
      m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
    }
  }
}

void Disc(MeshData& m, int segments, float y, float radius, bool up) {
  // The disc has its own rim vertices with a flat normal instead of sharing those of the side, so
  // the edge of a cylinder stays sharp.
  uint32_t centre = static_cast<uint32_t>(m.vertices.size());
  glm::vec3 n(0, up ? 1.f : -1.f, 0);
  m.vertices.push_back({glm::vec3(0, y, 0), n});
  for (int s = 0; s <= segments; ++s) {
    float a = 2.f * kPi * s / segments;
    m.vertices.push_back({glm::vec3(std::cos(a) * radius, y, std::sin(a) * radius), n});
  }
  // Angles grow from +X towards +Z, so centre, b, a faces up and the reverse order faces down.
  for (int s = 0; s < segments; ++s) {
    uint32_t a = centre + 1 + s, b = a + 1;
    if (up) {
      m.indices.insert(m.indices.end(), {centre, b, a});
    } else {
      m.indices.insert(m.indices.end(), {centre, a, b});
    }
  }
}

}  // namespace

MeshData Box() { return RoundedBox(glm::vec3(1.f), 0.f, 0); }

MeshData RoundedBox(glm::vec3 size, float radius, int cornerSegments) {
  glm::vec3 h = size * 0.5f;
  // A radius above half the shortest side would make the inner box negative, so it is cut there:
  // size (1, 0.45, 1) allows at most 0.225.
  float r = std::clamp(radius, 0.f, std::min({h.x, h.y, h.z}));
  int k = r > 0.f ? std::max(cornerSegments, 1) : 0;
  MeshData m;
  // Grid lines along each axis: the flat face plus k steps across each rounded edge.
  auto lines = [&](float half) {
    // With half 0.5, radius 0.1 and one step the lines are -0.5, -0.4, 0.4, 0.5, which makes 16
    // vertices and 9 quads per face.
    std::vector<float> v;
    for (int i = 0; i <= k; ++i) v.push_back(-half + (k ? r * float(i) / k : 0.f));
    for (int i = 0; i <= k; ++i) v.push_back(half - r + (k ? r * float(i) / k : r));
    if (k == 0) v = {-half, half};
    return v;
  };
  glm::vec3 inner = h - glm::vec3(r);
  for (int axis = 0; axis < 3; ++axis) {
    for (int sign = -1; sign <= 1; sign += 2) {
      int u = (axis + 1) % 3, w = (axis + 2) % 3;
      std::vector<float> lu = lines(h[u]), lw = lines(h[w]);
      uint32_t base = static_cast<uint32_t>(m.vertices.size());
      for (float cu : lu) {
        for (float cw : lw) {
          glm::vec3 p;
          p[axis] = sign * h[axis];
          p[u] = cu;
          p[w] = cw;
          // The nearest point of the inner box is the centre of the rounding. On a unit box with
          // radius 0.1, the corner (0.5, 0.5, 0.5) clamps to 0.4 on each axis and ends at about
          // 0.458, while points over the flat part stay put. Neighbouring faces compute the same
          // normals along their shared border, so rounded edges shade without a seam.
          glm::vec3 in = glm::clamp(p, -inner, inner);
          glm::vec3 n = p - in;
          n = glm::length(n) > 1e-7f ? glm::normalize(n) : glm::vec3(0.f);
          // With no radius, p and in coincide and give no direction, so the face's axis is the
          // normal.
          if (r <= 0.f) {
            n = glm::vec3(0.f);
            n[axis] = float(sign);
          }
          m.vertices.push_back({r > 0.f ? in + n * r : p, n});
        }
      }
      uint32_t nw = static_cast<uint32_t>(lw.size());
      for (uint32_t i = 0; i + 1 < lu.size(); ++i) {
        for (uint32_t j = 0; j + 1 < nw; ++j) {
          uint32_t a = base + i * nw + j, b = a + nw, c = b + 1, d = a + 1;
          // (u, w, axis) is a cyclic triple, so u×w = +axis; flip for the negative face.
          if (sign > 0) {
            Quad(m, a, b, c, d);
          } else {
            Quad(m, a, d, c, b);
          }
        }
      }
    }
  }
  return m;
}

MeshData Cylinder(int segments) {
  segments = std::max(segments, 3);
  MeshData m;
  Revolve(m, segments, 1, [](float t) { return glm::vec4(0.5f, 0.5f - t, 1.f, 0.f); });
  Disc(m, segments, 0.5f, 0.5f, true);
  Disc(m, segments, -0.5f, 0.5f, false);
  return m;
}

MeshData Cone(int segments) {
  segments = std::max(segments, 3);
  MeshData m;
  // Normal of the slanted side: (height, radius) turned outwards.
  glm::vec2 n = glm::normalize(glm::vec2(1.f, 0.5f));
  // The tip is a full row of coincident vertices, each with the normal of its own angle, so the
  // side shades smoothly up to the point.
  Revolve(m, segments, 1, [&](float t) { return glm::vec4(0.5f * t, 0.5f - t, n.x, n.y); });
  Disc(m, segments, -0.5f, 0.5f, false);
  return m;
}

MeshData Sphere(int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  MeshData m;
  Revolve(m, segments, rings, [](float t) {
    float phi = kPi * t;
    return glm::vec4(0.5f * std::sin(phi), 0.5f * std::cos(phi), std::sin(phi), std::cos(phi));
  });
  return m;
}

MeshData Capsule(int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 1);
  MeshData m;
  // Top cap, the straight part, the bottom cap: one profile from top to bottom.
  int steps = rings * 2 + 1;
  Revolve(m, segments, steps, [&](float t) {
    // t is i / steps, so rounding recovers the row number. With 5 rings, rows 0 to 5 form the top
    // cap and rows 6 to 11 the bottom one; rows 5 and 6 both have phi at 90 degrees, and the strip
    // between them is the straight part.
    int i = int(std::lround(t * steps));
    float phi;
    float y;
    if (i <= rings) {
      phi = 0.5f * kPi * i / rings;
      y = 0.5f + 0.5f * std::cos(phi);
    } else {
      phi = 0.5f * kPi + 0.5f * kPi * float(i - rings - 1) / rings;
      y = -0.5f + 0.5f * std::cos(phi);
    }
    return glm::vec4(0.5f * std::sin(phi), y, std::sin(phi), std::cos(phi));
  });
  return m;
}

MeshData Torus(float tube, int segments, int sides) {
  segments = std::max(segments, 3);
  sides = std::max(sides, 3);
  // At 0.25 the hole just closes; a thicker tube would cross the axis. Taking the tube off 0.5
  // keeps the outer diameter at 1.
  tube = std::clamp(tube, 0.01f, 0.25f);
  float ring = 0.5f - tube;
  MeshData m;
  // The tube's cross-section goes round from the top over the outside; as a profile it is not
  // a function of t alone, so revolve it directly.
  Revolve(m, segments, sides, [&](float t) {
    float a = 2.f * kPi * t;  // 0 at the top, then outwards
    return glm::vec4(ring + tube * std::sin(a), tube * std::cos(a), std::sin(a), std::cos(a));
  });
  return m;
}

MeshData Plane() {
  MeshData m;
  glm::vec3 n(0, 1, 0);
  m.vertices = {{{-0.5f, 0, -0.5f}, n}, {{0.5f, 0, -0.5f}, n}, {{0.5f, 0, 0.5f}, n}, {{-0.5f, 0, 0.5f}, n}};
  // Seen from above: (-x,-z) → (-x,+z) → (+x,+z) has its cross product along +Y.
  m.indices = {0, 3, 2, 0, 2, 1};
  return m;
}

MeshData Cannon() {
  MeshData m;
  m.Append(RoundedBox({1.f, 0.45f, 1.f}, 0.12f), glm::translate(glm::mat4(1.f), {0, -0.3f, 0}));
  m.Append(Sphere(16, 8), glm::scale(glm::mat4(1.f), glm::vec3(0.75f)));
  // Read from right to left: the cylinder is scaled, its Y axis turned to +Z, then moved. Its
  // length of 1.1 around z 0.45 reaches from -0.1 to 1.0, where the muzzle ring sits.
  glm::mat4 barrel = glm::rotate(glm::translate(glm::mat4(1.f), {0, 0.05f, 0.45f}), kPi * 0.5f, {1, 0, 0});
  m.Append(Cylinder(20), glm::scale(barrel, {0.42f, 1.1f, 0.42f}));
  glm::mat4 muzzle = glm::rotate(glm::translate(glm::mat4(1.f), {0, 0.05f, 1.0f}), kPi * 0.5f, {1, 0, 0});
  m.Append(Torus(0.2f, 20, 8), glm::scale(muzzle, {0.56f, 0.56f, 0.56f}));
  return m;
}

MeshData Platform() {
  MeshData m;
  m.Append(Cylinder(36), glm::scale(glm::mat4(1.f), {0.92f, 0.2f, 0.92f}));
  // The rim's tube spans radii 0.3 to 0.5, so the disc's edge at 0.46 lies hidden inside it.
  m.Append(Torus(0.1f, 36, 6), glm::scale(glm::mat4(1.f), {1.f, 1.6f, 1.f}));
  return m;
}

}  // namespace shapes
}  // namespace gf::render
