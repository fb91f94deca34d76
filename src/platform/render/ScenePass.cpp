/*
 * Turns a frame's draw items, particles and trails into instanced OpenGL draws. Collect runs
 * first: it picks a mesh version for each item, sorts items into solid, glass and shadow batches,
 * and uploads their instances to one shared buffer that the batches index into. Draw then lights
 * solids, lets the sky in behind them and blends glass on top; particles and trails follow, tested
 * against the depth the solids left. The scratch lists `order` and `depths` are shared, so each
 * step refills them before use.
 */
#include "platform/render/ScenePass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/render/ShadowPass.h"
#include "platform/render/SkyCache.h"

namespace gf::render {
namespace {

// Below this many pixels across, curved primitives switch to their lighter version.
constexpr float kLodPixels = 64.f;

}  // namespace

// Indices come from the element buffer of the vertex array bound at the time, from its start, so
// the caller binds that first. Only GL_TRIANGLES adds to the triangle count: 36 indices over 5
// instances count as 60.
void ScenePass::DrawElements(GLenum mode, GLsizei count, GLsizei inst) {
  glDrawElementsInstanced(mode, count, GL_UNSIGNED_INT, nullptr, inst);
  stats.drawCalls++;
  if (mode == GL_TRIANGLES) stats.triangles += int64_t(count / 3) * inst;
}

void ScenePass::Init() {
  // GLSL wants #version ahead of everything but comments and blanks, so it is put on here with the
  // define right after it; the shared fragment source must not bring a #version of its own.
  auto variant = [](const char* define) { return std::string("#version 330 core\n#define ") + define + "\n" + shaders::kLitFragment; };
  litSolid = Program("lit solid", shaders::kLitVertex, variant("SOLID").c_str());
  litGlass = Program("lit glass", shaders::kLitVertex, variant("GLASS").c_str());
  litInner = Program("lit glass inside", shaders::kLitVertex, variant("INNER").c_str());
  particle = Program("particle", shaders::kParticleVertex, shaders::kParticleFragment);
  trail = Program("trail", shaders::kTrailVertex, shaders::kTrailFragment);
  glGenBuffers(1, &instanceVbo);

  glGenVertexArrays(1, &particleVao);
  glGenBuffers(1, &particleVbo);
  glBindVertexArray(particleVao);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
  // Three vec4s per particle, each stepping once an instance. No attribute steps per vertex, so
  // the vertex shader has to make the quad's four corners itself.
  for (int i = 0; i < 3; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleGpu), reinterpret_cast<void*>(sizeof(glm::vec4) * i));
    glVertexAttribDivisor(i, 1);
  }

  glGenVertexArrays(1, &trailVao);
  glGenBuffers(1, &trailVbo);
  glGenBuffers(1, &trailIbo);
  glBindVertexArray(trailVao);
  glBindBuffer(GL_ARRAY_BUFFER, trailVbo);
  // The element buffer binding is stored in the vertex array, so it is made while trailVao is
  // bound; DrawTrails relies on it and does not bind trailIbo again.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, trailIbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(TrailVertex), reinterpret_cast<void*>(offsetof(TrailVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(TrailVertex), reinterpret_cast<void*>(offsetof(TrailVertex, color)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(TrailVertex), reinterpret_cast<void*>(offsetof(TrailVertex, edge)));

  glBindVertexArray(0);

  const std::pair<const char*, MeshData> builtIn[] = {
      {"box", shapes::Box()},         {"rounded_box", shapes::RoundedBox()}, {"cylinder", shapes::Cylinder()},
      {"cone", shapes::Cone()},       {"sphere", shapes::Sphere()},          {"capsule", shapes::Capsule()},
      {"torus", shapes::Torus()},     {"plane", shapes::Plane()},            {"cannon", shapes::Cannon()},
      {"platform", shapes::Platform()}};
  // The full versions go first, because the loop below looks each one up by name.
  for (const auto& [name, data] : builtIn) Upload(data, name);
  const std::pair<const char*, MeshData> lighter[] = {{"sphere", shapes::Sphere(10, 6)},
                                                      {"cylinder", shapes::Cylinder(12)},
                                                      {"capsule", shapes::Capsule(10, 3)},
                                                      {"cone", shapes::Cone(12)},
                                                      {"torus", shapes::Torus(0.125f, 16, 6)}};
  for (const auto& [name, data] : lighter) {
    // Upload returns an id counted from 1, while `lighter` holds an index counted from 0. On a
    // fresh pass "sphere" has id 5 and "sphere_low" id 11, so meshes[4].lighter becomes 10. The
    // elements are looked up after Upload, since its push_back can move the vector's storage.
    uint32_t low = Upload(data, std::string(name) + "_low") - 1;
    meshes[meshNames.at(name) - 1].lighter = low;
    meshes[low].isLighter = true;
  }
}

// The context that owns these objects must be current; Renderer's destructor sees to that before
// it gets here.
void ScenePass::Destroy() {
  for (GpuMesh& m : meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  GLuint bufs[] = {instanceVbo, particleVbo, trailVbo, trailIbo};
  glDeleteBuffers(GLsizei(std::size(bufs)), bufs);
  GLuint vaos[] = {particleVao, trailVao};
  glDeleteVertexArrays(GLsizei(std::size(vaos)), vaos);
}

// Bad data and a name in use both throw before any GL object is made, so a failed upload leaves
// nothing behind. The id is the mesh's place in `meshes` plus one, which keeps 0 free to mean no
// mesh; ids hold only while meshes are appended and never removed or reordered.
uint32_t ScenePass::Upload(const MeshData& data, const std::string& name) {
  data.Validate(name.empty() ? "(unnamed)" : name);
  if (!name.empty() && meshNames.count(name)) throw std::invalid_argument("mesh '" + name + "' is already defined");
  GpuMesh m;
  m.name = name;
  m.indexCount = GLsizei(data.indices.size());
  m.boundsMin = data.BoundsMin();
  m.boundsMax = data.BoundsMax();
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ibo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(Vertex)), data.vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(uint32_t)), data.indices.data(), GL_STATIC_DRAW);
  // Locations 2 to 8 are per instance: 2-5 the transform's columns, 6 colour, 7 emission and
  // gloss, 8 flags. They are only switched on here; SetInstancePointers gives them their buffer
  // and offsets before each draw.
  for (int i = 2; i <= 8; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribDivisor(i, 1);
  }
  glBindVertexArray(0);
  meshes.push_back(m);
  uint32_t id = uint32_t(meshes.size());
  if (!name.empty()) meshNames.emplace(name, id);
  return id;
}

// The pointers are written into the bound vertex array, so the mesh's own must be bound before the
// call, as DrawBatch does.
void ScenePass::SetInstancePointers(uint32_t firstInstance) const {
  // OpenGL 3.3 has no base instance, so each batch points the instance attributes at its run.
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  size_t base = size_t(firstInstance) * sizeof(Instance);
  for (int c = 0; c < 4; ++c)
    glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + sizeof(glm::vec4) * c));
  glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, color)));
  glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, emissionGloss)));
  glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, flags)));
}

// Glass is drawn in two passes; countInstances is false in one of them so that an item is not
// counted twice in the stats.
void ScenePass::DrawBatch(const Batch& b, bool countInstances) {
  const GpuMesh& m = meshes[b.mesh];
  glBindVertexArray(m.vao);
  SetInstancePointers(b.first);
  DrawElements(GL_TRIANGLES, m.indexCount, GLsizei(b.count));
  if (countInstances) stats.instances += int(b.count);
}

// Must run before the shadow map and the scene are drawn, as both work from its batches.
// `instances` is filled in three stretches, solids, translucent items, then shadow casters, and
// uploaded once at the end.
void ScenePass::Collect(const Frame& f, const input::Letterbox& letterbox) {
  instances.clear();
  solidBatches.clear();
  glassBatches.clear();
  shadowBatches.clear();

  // Marks both an item to skip and a mesh without a lighter version, so the unset value of
  // GpuMesh::lighter has to be this same number.
  constexpr uint32_t kNone = UINT32_MAX;
  glm::vec3 eye = f.camera.position, fwd = f.camera.Forward();
  // Pixels across per unit of size at unit depth.
  float fov = input::FramedFieldOfView(f.camera.fieldOfView, float(letterbox.viewSize.x) / float(std::max(letterbox.viewSize.y, 1)));
  // With a view 1600 pixels high and a 60 degree field of view this is about 1386: a sphere one
  // unit across covers 69 pixels at depth 20 and keeps its full mesh, but 46 at depth 30 and takes
  // the lighter one.
  float pixelsPerUnit = float(letterbox.viewSize.y) / (2.f * std::tan(glm::radians(fov) * 0.5f));
  meshOf.assign(f.items.size(), kNone);
  for (uint32_t i = 0; i < f.items.size(); ++i) {
    const DrawItem& it = f.items[i];
    if (it.mesh.value < 1 || it.mesh.value > meshes.size()) {
      // insert tells whether the id is new to the set, so a bad id is logged once and not every
      // frame. The item's meshOf stays kNone, which keeps it out of all three lists.
      if (badMeshesReported.insert(it.mesh.value).second)
        log::Error("render: draw item with mesh id ", it.mesh.value, " but only ", meshes.size(), " meshes exist; skipped");
      continue;
    }
    uint32_t m = it.mesh.value - 1;
    if (meshes[m].lighter != kNone) {
      const GpuMesh& g = meshes[m];
      glm::vec3 centre = glm::vec3(it.transform * glm::vec4((g.boundsMin + g.boundsMax) * 0.5f, 1.f));
      // The round outline's diameter is the middle one of the three extents (a tall cylinder's
      // width, a flat disc's width, a sphere's any).
      glm::vec3 e = (g.boundsMax - g.boundsMin) * glm::vec3(glm::length(glm::vec3(it.transform[0])),
                                                            glm::length(glm::vec3(it.transform[1])),
                                                            glm::length(glm::vec3(it.transform[2])));
      // The median of three: extents 1, 4, 1 give max(1, min(4, 1)) = 1, and 2, 0.1, 2 give
      // max(0.1, min(2, 2)) = 2.
      float across = std::max(std::min(e.x, e.y), std::min(std::max(e.x, e.y), e.z));
      float depth = glm::dot(centre - eye, fwd);
      // A centre level with or behind the eye keeps the full mesh; the depth test also guards the
      // division.
      if (depth > 0.f && across * pixelsPerUnit / depth < kLodPixels) m = g.lighter;
    }
    meshOf[i] = m;
  }

  // Glass counts as translucent even at alpha 1. The small margin lets a colour that is opaque but
  // for rounding stay among the solids.
  auto translucent = [](const DrawItem& it) { return it.material.glass || it.material.color.a < 0.999f; };
  auto push = [&](const DrawItem& it) {
    const Material& m = it.material;
    // The lit shader works in linear light with a gamma of 2.
    glm::vec4 c(glm::vec3(m.color) * glm::vec3(m.color), m.color.a);
    // Emission is squared like the colour, 0.5 becoming 0.25; alpha and gloss are not colours and
    // stay linear.
    instances.push_back({it.transform, c, glm::vec4(m.emission * m.emission, std::clamp(m.gloss, 0.f, 1.f)),
                         glm::vec4(m.glass ? 1.f : 0.f, 0.f, 0.f, 0.f)});
  };
  // Runs of the same mesh over `order`.
  auto batches = [&](std::vector<Batch>& out, auto&& keep) {
    for (uint32_t i : order) {
      const DrawItem& it = f.items[i];
      if (!keep(it)) continue;
      uint32_t mesh = meshOf[i];
      uint32_t at = uint32_t(instances.size());
      push(it);
      // An item joins the last batch only if it has the same mesh and its instance follows
      // directly. Meshes in the order 4, 4, 0, 4 make three batches, of 2, 1 and 1, so the drawing
      // order is kept.
      if (!out.empty() && out.back().mesh == mesh && out.back().first + out.back().count == at) {
        out.back().count++;
      } else {
        out.push_back({mesh, at, 1});
      }
    }
  };

  auto byMesh = [&](uint32_t a, uint32_t b) { return meshOf[a] < meshOf[b]; };
  // Depth is measured along the view direction to the centre of the item's bounds, not as a
  // distance from the eye.
  depths.assign(f.items.size(), 0.f);
  for (uint32_t i = 0; i < f.items.size(); ++i) {
    if (meshOf[i] == kNone) continue;
    const GpuMesh& m = meshes[meshOf[i]];
    glm::vec3 c = glm::vec3(f.items[i].transform * glm::vec4((m.boundsMin + m.boundsMax) * 0.5f, 1.f));
    depths[i] = glm::dot(c - eye, fwd);
  }
  // Solids grouped by mesh, near to far within a group and the groups by their nearest: what
  // the depth test hides early costs no shading (a platform's top hides the rim under it).
  order.clear();
  for (uint32_t i = 0; i < f.items.size(); ++i)
    if (meshOf[i] != kNone && !translucent(f.items[i])) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return meshOf[a] != meshOf[b] ? meshOf[a] < meshOf[b] : depths[a] < depths[b];
  });
  // This has to be the first call to fill `instances`: only then is instance n the item order[n],
  // which the sort below uses to find each batch's nearest item through `first`.
  batches(solidBatches, [](const DrawItem&) { return true; });
  // (The solids are the first instances, in `order`.)
  std::stable_sort(solidBatches.begin(), solidBatches.end(),
                   [&](const Batch& a, const Batch& b) { return depths[order[a.first]] < depths[order[b.first]]; });

  // Translucent items far to near, so blending stacks them the right way.
  order.clear();
  for (uint32_t i = 0; i < f.items.size(); ++i)
    if (meshOf[i] != kNone && translucent(f.items[i])) order.push_back(i);
  // Order matters more than batching here, so equal meshes share a draw only when they are
  // neighbours in depth. Items at equal depth keep the frame's order.
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return depths[a] > depths[b]; });
  batches(glassBatches, [](const DrawItem&) { return true; });
  // Every shadow caster again, solid or glass, grouped by mesh: one draw a mesh in the shadow
  // pass, which needs nothing of an instance but its transform. The shadow map is coarser
  // than the screen, so each takes its lighter version: fewer triangles, and near and far
  // ones of a kind share a draw.
  order.clear();
  for (uint32_t i = 0; i < f.items.size(); ++i) {
    if (meshOf[i] == kNone || !f.items[i].castShadows) continue;
    // Overwrites the choice made for the screen, so it must come after the solid and glass batches
    // are built.
    if (meshes[meshOf[i]].lighter != kNone) meshOf[i] = meshes[meshOf[i]].lighter;
    order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), byMesh);
  batches(shadowBatches, [](const DrawItem&) { return true; });

  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  // Gives the buffer a new store each frame, so the driver need not wait for draws still reading
  // the last one.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(Instance)), instances.data(), GL_STREAM_DRAW);
}

// Expects Collect to have run, the shadow map to be drawn, and the framebuffer, viewport and
// scissor to be set by the caller. skyCopied means the sky is already in the target and must not
// be drawn again.
void ScenePass::Draw(const Frame& f, const glm::mat4& viewProj, const glm::mat4& lightVP, float texelWorld, bool shadows,
                     const ShadowPass& shadow, SkyCache& sky, bool skyCopied, const glm::vec4& barColor) {
  glm::vec4 skyTop = f.sky.colors.empty() ? glm::vec4(1.f) : f.sky.colors.front();
  // A direction of almost no length cannot be normalized without dividing by zero, so the light
  // then falls straight down.
  glm::vec3 dir = glm::length(f.light.direction) > 1e-6f ? glm::normalize(f.light.direction) : glm::vec3(0, -1, 0);
  // Moves the sky's first colour 55% of the way to white: a channel of 0.2 becomes 0.64, then 0.41
  // when squared for linear light below.
  glm::vec3 rim = glm::mix(glm::vec3(skyTop), glm::vec3(1.f), 0.55f);
  auto common = [&](Program& p) {
    p.Use();
    p.Set("uViewProj", viewProj);
    p.Set("uCamPos", f.camera.position);
    p.Set("uToLight", -dir);
    p.Set("uLightColor", f.light.color * f.light.intensity);
    p.Set("uAmbient", f.light.ambient);
    p.Set("uHemi", f.light.hemisphere);
    p.Set("uRimColor", rim * rim);
  };
  common(litSolid);
  litSolid.Set("uLightViewProj", lightVP);
  litSolid.Set("uNormalOffset", texelWorld * 1.5f);
  litSolid.Set("uShadows", shadows ? 1 : 0);
  // Four taps cannot spread wider than a few texels without showing as separate copies.
  litSolid.Set("uShadowRadius", glm::vec2(std::clamp(f.light.shadowSoftness, 0.5f, 4.f) / float(std::max(shadow.size, 1))));
  litSolid.Set("uShadowMap", 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadow.tex);

  // The world is mirrored on its way to eye space (left- to right-handed), so outward faces
  // arrive clockwise.
  glFrontFace(GL_CW);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  for (const Batch& b : solidBatches) DrawBatch(b, true);

  if (!skyCopied) sky.Draw(f, barColor);

  if (!glassBatches.empty()) {
    glEnable(GL_BLEND);
    // Colour is taken as already multiplied by its alpha: 0.3 at alpha 0.5 over 0.8 gives 0.3 +
    // 0.4 = 0.7. The target's own alpha is left as it was.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    // Glass is still tested against the solids' depth but writes none, so one pane cannot cut away
    // another drawn after it.
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    // Inner walls first, then the near walls over them. Far-off glass is too small on screen
    // for its inside to show.
    common(litInner);
    glCullFace(GL_FRONT);
    for (const Batch& b : glassBatches)
      if (!meshes[b.mesh].isLighter) DrawBatch(b, false);
    common(litGlass);
    glCullFace(GL_BACK);
    for (const Batch& b : glassBatches) DrawBatch(b, true);
    // Depth writes must be back on before the next frame, since glClear leaves the depth buffer
    // alone while they are off.
    glDepthMask(GL_TRUE);
  }
  glBindVertexArray(0);
}

// Camera-facing quads, sorted far to near and drawn in one call. Depth testing is not switched on
// here but carried over from Draw, so this has to follow it.
void ScenePass::DrawParticles(const Frame& f, const glm::mat4& viewProj) {
  if (f.particles.empty()) return;
  glm::vec3 eye = f.camera.position, fwd = f.camera.Forward();
  order.resize(f.particles.size());
  depths.resize(f.particles.size());
  for (uint32_t i = 0; i < f.particles.size(); ++i) {
    order[i] = i;
    depths[i] = glm::dot(f.particles[i].position - eye, fwd);
  }
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return depths[a] > depths[b]; });
  particles.clear();
  for (uint32_t i : order) {
    const Particle& p = f.particles[i];
    // Drops what is level with or behind the eye, has no size or has zero alpha; the last holds
    // for additive particles too.
    if (depths[i] <= 0.f || p.size <= 0.f || p.color.a <= 0.f) continue;
    particles.push_back({glm::vec4(p.position, p.size), p.color,
                         glm::vec4(glm::radians(p.rotation), float(p.shape), p.additive ? 1.f : 0.f, 0.f)});
  }
  if (particles.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(particles.size() * sizeof(ParticleGpu)), particles.data(), GL_STREAM_DRAW);
  particle.Use();
  particle.Set("uViewProj", viewProj);
  particle.Set("uRight", f.camera.Right());
  particle.Set("uUp", f.camera.Up());
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  glDepthMask(GL_FALSE);
  glBindVertexArray(particleVao);
  // A strip of four vertices is two triangles, hence the doubled count in the stats.
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(particles.size()));
  stats.drawCalls++;
  stats.triangles += int64_t(particles.size()) * 2;
  glDepthMask(GL_TRUE);
}

// Builds each trail as a ribbon turned towards the eye, two vertices a point, and draws them all
// in one call. Trails are not sorted by depth; they blend in the frame's order.
void ScenePass::DrawTrails(const Frame& f, const glm::mat4& viewProj) {
  trailVerts.clear();
  trailIdx.clear();
  glm::vec3 eye = f.camera.position;
  for (const Trail& t : f.trails) {
    size_t n = t.points.size();
    if (n < 2) continue;
    uint32_t base = uint32_t(trailVerts.size());
    float add = t.additive ? 1.f : 0.f;
    for (size_t i = 0; i < n; ++i) {
      const TrailPoint& p = t.points[i];
      // Runs from the previous point to the next, and at the ends uses the point itself for the
      // missing neighbour: with three points, 1-0, 2-0 and 2-1.
      glm::vec3 tangent = t.points[std::min(i + 1, n - 1)].position - t.points[i ? i - 1 : 0].position;
      glm::vec3 side = glm::cross(tangent, p.position - eye);
      float len = glm::length(side);
      // The cross product vanishes when neighbouring points coincide or the trail heads straight
      // at the eye; the camera's right then stands in, avoiding a division by zero.
      side = len > 1e-7f ? side / len : f.camera.Right();
      glm::vec3 off = side * (std::max(p.width, 0.f) * 0.5f);
      trailVerts.push_back({p.position + off, p.color, {-1.f, add}});
      trailVerts.push_back({p.position - off, p.color, {1.f, add}});
    }
    for (uint32_t i = 0; i + 1 < n; ++i) {
      uint32_t a = base + i * 2;
      // Two triangles join each pair of points. Three points from base 0 make vertices 0-5 and
      // indices 0 1 2, 1 3 2, then 2 3 4, 3 5 4.
      trailIdx.insert(trailIdx.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
  }
  if (trailIdx.empty()) return;
  glBindVertexArray(trailVao);
  glBindBuffer(GL_ARRAY_BUFFER, trailVbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(trailVerts.size() * sizeof(TrailVertex)), trailVerts.data(), GL_STREAM_DRAW);
  // Fills the element buffer held by the bound vertex array, so trailVao must be bound by now;
  // with a mesh's array bound this would overwrite that mesh's indices.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(trailIdx.size() * sizeof(uint32_t)), trailIdx.data(), GL_STREAM_DRAW);
  trail.Use();
  trail.Set("uViewProj", viewProj);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  glDepthMask(GL_FALSE);
  DrawElements(GL_TRIANGLES, GLsizei(trailIdx.size()), 1);
  glDepthMask(GL_TRUE);
}

}  // namespace gf::render
