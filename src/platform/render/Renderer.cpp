#include "platform/render/Renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/render/GL.h"
#include "platform/render/Pictures.h"
#include "platform/render/Shader.h"
#include "platform/render/UiBatch.h"

namespace gf::render {
namespace {

constexpr int kMaxSkyStops = 8;
// Texels a row of the picture-shape texture; the bake shader's T() splits indexes by it.
constexpr size_t kShapeRow = 1024;

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  glm::vec3 boundsMin{0.f}, boundsMax{0.f};
  std::string name;
  uint32_t lighter = UINT32_MAX;  // a version with fewer triangles for small on-screen sizes
  bool isLighter = false;         // is such a version: small on screen
};

// Below this many pixels across, curved primitives switch to their lighter version.
constexpr float kLodPixels = 64.f;

// Per-instance data of the lit and depth shaders (attribute locations 2..8).
struct Instance {
  glm::mat4 model;
  glm::vec4 color;
  glm::vec4 emissionGloss;
  glm::vec4 flags;  // x: glass
};
static_assert(sizeof(Instance) == 112);

struct ParticleGpu {
  glm::vec4 posSize;
  glm::vec4 color;
  glm::vec4 params;
};

struct TrailVertex {
  glm::vec3 pos;
  glm::vec4 color;
  glm::vec2 edge;
};

// A run of instances of one mesh in the instance buffer.
struct Batch {
  uint32_t mesh;  // index into meshes
  uint32_t first;
  uint32_t count;
};

void CheckFramebuffer(const char* what) {
  GLenum s = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (s != GL_FRAMEBUFFER_COMPLETE) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "renderer: the %s framebuffer is incomplete (0x%04X)", what, s);
    throw std::runtime_error(buf);
  }
}

}  // namespace

struct Renderer::Impl {
  Context& context;
  RendererOptions options;
  std::vector<GpuMesh> meshes;
  std::unordered_map<std::string, uint32_t> meshNames;

  // The UI shader whole (ui), without the fill mask (uiAll), and for panels and shadows or
  // for pictures and glyphs alone.
  Program litSolid, litGlass, litInner, depth, sky, particle, trail, ui, uiAll, uiShapes, uiTextured;
  // Targets: multisampled colour+depth, resolved into `fbo`, which ReadPixels reads.
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  GLuint fbo = 0, color = 0, depthRb = 0;
  // The bars and the sky as drawn last, copied in at the start of a frame that has the same
  // sky: a copy costs far less than shading most of the view again (single-sampled only).
  GLuint skyFbo = 0, skyColor = 0;
  std::vector<glm::vec4> skyDrawn;
  bool skyCopied = false;  // this frame starts from the copy: no sky pass
  glm::ivec2 targetSize{0};
  // The 3D view at a share of the drawable (sceneScale < 1), scaled up into `fbo` before the UI.
  float sceneScale = 1.f;
  GLuint lowFbo = 0, lowColor = 0, lowDepth = 0;
  glm::ivec2 lowSize{0};
  int samples = 0;
  GLuint shadowFbo = 0, shadowTex = 0;
  int shadowSize = 0;

  GLuint instanceVbo = 0;
  GLuint emptyVao = 0;
  GLuint particleVao = 0, particleVbo = 0;
  GLuint trailVao = 0, trailVbo = 0, trailIbo = 0;
  GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
  size_t uiIndexQuads = 0;
  GLuint pictureTex = 0;  // the shapes of every picture, kShapeRow texels a row
  // One texture for the UI: glyph distances on the left, baked pictures on the right.
  GLuint uiAtlas = 0, pictureFbo = 0;
  std::vector<uint8_t> glyphUpload;  // the glyph atlas as RGBA, kept between uploads
  glm::ivec2 uiAtlasSize{0};
  GLuint bakeVao = 0, bakeVbo = 0;
  Program bake;

  FontAtlas fonts;
  pictures::Encoded pictureData;
  PictureCells pictureCells{1024};
  bool clearPictureAtlas = true;
  UiBatch uiBatch;
  input::Letterbox letterbox;
  FrameStats stats;
  bool drawn = false;
  std::set<uint32_t> badMeshesReported;
  bool skyReported = false;
  int glErrorsReported = 0;

  // Scratch reused each frame.
  std::vector<Instance> instances;
  std::vector<Batch> solidBatches, glassBatches, shadowBatches;
  std::vector<uint32_t> order;
  std::vector<uint32_t> meshOf;  // per item: the mesh drawn (after the level of detail), or none
  std::vector<float> depths;
  std::vector<ParticleGpu> particles;
  std::vector<TrailVertex> trailVerts;
  std::vector<uint32_t> trailIdx;
  std::vector<UiVertex> uiVerts, uiSorted;
  struct UiRun {
    Program* program;
    uint32_t first, count;  // quads
  };
  std::vector<UiRun> uiRuns;
  struct UiGroup {
    Program* program;
    glm::vec4 box;  // of all its quads: min x, min y, max x, max y
    std::vector<uint32_t> quads;
  };
  std::vector<UiGroup> uiGroups;
  std::vector<glm::vec4> uiBoxes;
  bool GroupUi(size_t quads);
  // A UI that stays the same from frame to frame is drawn once into a layer of its own and
  // then copied over each frame's scene, in the cells of the view that it touches (a
  // software rasterizer otherwise shades every quad again; single-sampled targets only).
  std::vector<UiVertex> uiLast;  // as last built, to tell an unchanged UI
  float uiLastPx = 0.f;
  bool uiLayerValid = false;
  GLuint uiLayerFbo = 0, uiLayerTex = 0, uiLayerVao = 0, uiLayerVbo = 0;
  glm::ivec2 uiLayerSize{0};
  GLsizei uiLayerVerts = 0;
  Program uiLayer;
  void DrawUiRuns();
  void BuildUiLayer();
  void CompositeUiLayer();

  Impl(Context& c, RendererOptions o)
      : context(c),
        options(std::move(o)),
        fonts(options.fontRegular, options.fontBold),
        pictureData(pictures::Encode(pictures::Table())),
        uiBatch(fonts, pictureData, pictureCells) {}

  void Init();
  void Destroy();
  void EnsureTargets(glm::ivec2 size);
  void EnsureLowTarget(glm::ivec2 size);
  void DestroyTargets();
  void EnsureShadowMap();

  uint32_t Upload(const MeshData& data, const std::string& name);
  void SetInstancePointers(uint32_t firstInstance) const;
  void DrawBatch(const Batch& b, bool countInstances);
  void DrawElements(GLenum mode, GLsizei count, GLsizei instances);

  void Collect(const Frame& f);
  glm::mat4 ShadowMatrix(const Frame& f, float& texelWorld);
  void DrawShadows(const glm::mat4& lightVP);
  void DrawScene(const Frame& f, const glm::mat4& viewProj, const glm::mat4& lightVP, float texelWorld, bool shadows);
  void DrawSky(const Frame& f);
  bool CopySky(const Frame& f);
  void DrawParticles(const Frame& f, const glm::mat4& viewProj);
  void DrawTrails(const Frame& f, const glm::mat4& viewProj);
  void DrawUi(const Frame& f);
  bool BakePictures();
};

void Renderer::Impl::DrawElements(GLenum mode, GLsizei count, GLsizei inst) {
  glDrawElementsInstanced(mode, count, GL_UNSIGNED_INT, nullptr, inst);
  stats.drawCalls++;
  if (mode == GL_TRIANGLES) stats.triangles += int64_t(count / 3) * inst;
}

void Renderer::Impl::Init() {
  auto variant = [](const char* define) { return std::string("#version 330 core\n#define ") + define + "\n" + shaders::kLitFragment; };
  litSolid = Program("lit solid", shaders::kLitVertex, variant("SOLID").c_str());
  litGlass = Program("lit glass", shaders::kLitVertex, variant("GLASS").c_str());
  litInner = Program("lit glass inside", shaders::kLitVertex, variant("INNER").c_str());
  depth = Program("shadow depth", shaders::kDepthVertex, shaders::kDepthFragment);
  sky = Program("sky", shaders::kSkyVertex, shaders::kSkyFragment);
  particle = Program("particle", shaders::kParticleVertex, shaders::kParticleFragment);
  trail = Program("trail", shaders::kTrailVertex, shaders::kTrailFragment);
  auto uiVariant = [](const char* defines) { return std::string("#version 330 core\n") + defines + shaders::kUiFragment; };
  ui = Program("ui", shaders::kUiVertex, uiVariant("#define SHAPES\n#define TEXTURED\n#define FILL\n").c_str());
  uiAll = Program("ui without fill", shaders::kUiVertex, uiVariant("#define SHAPES\n#define TEXTURED\n").c_str());
  uiShapes = Program("ui shapes", shaders::kUiVertex, uiVariant("#define SHAPES\n").c_str());
  uiTextured = Program("ui textured", shaders::kUiVertex, uiVariant("#define TEXTURED\n").c_str());
  bake = Program("picture bake", shaders::kPictureBakeVertex, shaders::kPictureBakeFragment);
  uiLayer = Program("ui layer", shaders::kUiLayerVertex, shaders::kUiLayerFragment);
  glGenVertexArrays(1, &uiLayerVao);
  glGenBuffers(1, &uiLayerVbo);
  glBindVertexArray(uiLayerVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiLayerVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glBindVertexArray(0);

  glGenBuffers(1, &instanceVbo);
  glGenVertexArrays(1, &emptyVao);

  glGenVertexArrays(1, &particleVao);
  glGenBuffers(1, &particleVbo);
  glBindVertexArray(particleVao);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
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
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, trailIbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(TrailVertex), reinterpret_cast<void*>(offsetof(TrailVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(TrailVertex), reinterpret_cast<void*>(offsetof(TrailVertex, color)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(TrailVertex), reinterpret_cast<void*>(offsetof(TrailVertex, edge)));

  glGenVertexArrays(1, &uiVao);
  glGenBuffers(1, &uiVbo);
  glGenBuffers(1, &uiIbo);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
  const size_t offsets[8] = {offsetof(UiVertex, pos),   offsetof(UiVertex, local),  offsetof(UiVertex, half),
                             offsetof(UiVertex, uv),    offsetof(UiVertex, color),  offsetof(UiVertex, color2),
                             offsetof(UiVertex, params), offsetof(UiVertex, kind)};
  for (int i = 0; i < 8; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, i < 4 ? 2 : 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsets[i]));
  }
  glBindVertexArray(0);

  {
    // Rows of kShapeRow texels in a float texture: WebGL2 has no texture buffers.
    size_t n = pictureData.texels.size() / 4;
    GLsizei rows = GLsizei(std::max<size_t>(1, (n + kShapeRow - 1) / kShapeRow));
    GLint maxRows = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxRows);
    if (rows > maxRows)
      throw std::runtime_error("render: the pictures' shapes take " + std::to_string(rows) + " rows of texture, this GPU allows " +
                               std::to_string(maxRows));
    std::vector<float> padded(size_t(rows) * kShapeRow * 4, 0.f);
    std::copy(pictureData.texels.begin(), pictureData.texels.end(), padded.begin());
    glGenTextures(1, &pictureTex);
    glBindTexture(GL_TEXTURE_2D, pictureTex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kShapeRow, rows, 0, GL_RGBA, GL_FLOAT, padded.data());
  }

  uiAtlasSize = {fonts.Size() + pictureCells.AtlasSize(), std::max(fonts.Size(), pictureCells.AtlasSize())};
  glGenTextures(1, &uiAtlas);
  glBindTexture(GL_TEXTURE_2D, uiAtlas);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, uiAtlasSize.x, uiAtlasSize.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &pictureFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, pictureFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, uiAtlas, 0);
  CheckFramebuffer("ui atlas");
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  {
    glm::vec2 full(uiAtlasSize);
    UiBatch::TextureLayout layout;
    layout.glyphScale = glm::vec2(float(fonts.Size())) / full;
    layout.pictureOffset = glm::vec2(float(fonts.Size()) / full.x, 0.f);
    layout.pictureScale = glm::vec2(float(pictureCells.AtlasSize())) / full;
    uiBatch.SetTextureLayout(layout);
  }
  glGenVertexArrays(1, &bakeVao);
  glGenBuffers(1, &bakeVbo);
  glBindVertexArray(bakeVao);
  glBindBuffer(GL_ARRAY_BUFFER, bakeVbo);
  for (int i = 0; i < 3; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(sizeof(float) * 2 * i));
  }
  glBindVertexArray(0);

  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
#ifdef __EMSCRIPTEN__
  // A browser names only itself there; the context (Context.cpp) unmasks the real renderer.
  if (const char* u = reinterpret_cast<const char*>(glGetString(0x9246 /* UNMASKED_RENDERER_WEBGL */))) r = u;
  glGetError();  // the name may be refused; that is no error of the frame
#endif
  std::string name = r ? r : "";
  bool software = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
                  name.find("swrast") != std::string::npos || name.find("SwiftShader") != std::string::npos;
  int want = options.msaaSamples < 0 ? (software ? 0 : 4) : options.msaaSamples;
  shadowSize = std::clamp(options.shadowMapSize > 0 ? options.shadowMapSize : (software ? 1024 : 2048), 256, 8192);
  samples = want > 1 ? std::min(want, int(maxSamples)) : 0;
  if (samples < 2) samples = 0;

  const std::pair<const char*, MeshData> builtIn[] = {
      {"box", shapes::Box()},         {"rounded_box", shapes::RoundedBox()}, {"cylinder", shapes::Cylinder()},
      {"cone", shapes::Cone()},       {"sphere", shapes::Sphere()},          {"capsule", shapes::Capsule()},
      {"torus", shapes::Torus()},     {"plane", shapes::Plane()},            {"cannon", shapes::Cannon()},
      {"platform", shapes::Platform()}};
  for (const auto& [name, data] : builtIn) Upload(data, name);
  const std::pair<const char*, MeshData> lighter[] = {{"sphere", shapes::Sphere(10, 6)},
                                                      {"cylinder", shapes::Cylinder(12)},
                                                      {"capsule", shapes::Capsule(10, 3)},
                                                      {"cone", shapes::Cone(12)},
                                                      {"torus", shapes::Torus(0.125f, 16, 6)}};
  for (const auto& [name, data] : lighter) {
    uint32_t low = Upload(data, std::string(name) + "_low") - 1;
    meshes[meshNames.at(name) - 1].lighter = low;
    meshes[low].isLighter = true;
  }
}

void Renderer::Impl::Destroy() {
  DestroyTargets();
  for (GpuMesh& m : meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  GLuint bufs[] = {instanceVbo, particleVbo, trailVbo, trailIbo, uiVbo, uiIbo, bakeVbo, uiLayerVbo};
  glDeleteBuffers(GLsizei(std::size(bufs)), bufs);
  GLuint vaos[] = {emptyVao, particleVao, trailVao, uiVao, bakeVao, uiLayerVao};
  glDeleteVertexArrays(GLsizei(std::size(vaos)), vaos);
  GLuint texs[] = {pictureTex, uiAtlas, shadowTex};
  glDeleteTextures(GLsizei(std::size(texs)), texs);
  GLuint fbos[] = {shadowFbo, pictureFbo};
  glDeleteFramebuffers(GLsizei(std::size(fbos)), fbos);
}

void Renderer::Impl::DestroyTargets() {
  GLuint fbos[] = {msFbo, fbo, skyFbo, uiLayerFbo, lowFbo};
  glDeleteFramebuffers(5, fbos);
  GLuint rbs[] = {msColor, msDepth, color, depthRb, skyColor, lowColor, lowDepth};
  glDeleteRenderbuffers(7, rbs);
  glDeleteTextures(1, &uiLayerTex);
  msFbo = msColor = msDepth = fbo = color = depthRb = skyFbo = skyColor = uiLayerFbo = uiLayerTex = 0;
  lowFbo = lowColor = lowDepth = 0;
  lowSize = glm::ivec2(0);
  uiLayerValid = false;
  uiLayerSize = glm::ivec2(0);
  skyDrawn.clear();
  targetSize = glm::ivec2(0);
}

void Renderer::Impl::EnsureTargets(glm::ivec2 size) {
  if (size == targetSize && fbo) return;
  DestroyTargets();
  targetSize = size;
  auto renderbuffer = [&](GLenum format, int nSamples) {
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (nSamples > 0) {
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, nSamples, format, size.x, size.y);
    } else {
      glRenderbufferStorage(GL_RENDERBUFFER, format, size.x, size.y);
    }
    return rb;
  };
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  color = renderbuffer(GL_RGBA8, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  if (samples == 0) {
    depthRb = renderbuffer(GL_DEPTH_COMPONENT24, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb);
  }
  CheckFramebuffer("frame");
  if (samples > 0) {
    glGenFramebuffers(1, &msFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
    msColor = renderbuffer(GL_RGBA8, samples);
    msDepth = renderbuffer(GL_DEPTH_COMPONENT24, samples);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
    CheckFramebuffer("multisampled");
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::Impl::EnsureLowTarget(glm::ivec2 size) {
  if (size == lowSize && lowFbo) return;
  if (!lowFbo) {
    glGenFramebuffers(1, &lowFbo);
    glGenRenderbuffers(1, &lowColor);
    glGenRenderbuffers(1, &lowDepth);
  }
  lowSize = size;
  glBindRenderbuffer(GL_RENDERBUFFER, lowColor);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
  glBindRenderbuffer(GL_RENDERBUFFER, lowDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
  glBindFramebuffer(GL_FRAMEBUFFER, lowFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, lowColor);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, lowDepth);
  CheckFramebuffer("scaled scene");
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::Impl::EnsureShadowMap() {
  if (shadowTex) return;
  glGenTextures(1, &shadowTex);
  glGenFramebuffers(1, &shadowFbo);
  glBindTexture(GL_TEXTURE_2D, shadowTex);
  // Float depth: a software rasterizer compares it as loaded, where 24-bit depth is unpacked
  // for each of the sixteen texels a pixel's lookups read.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  CheckFramebuffer("shadow");
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

uint32_t Renderer::Impl::Upload(const MeshData& data, const std::string& name) {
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

void Renderer::Impl::SetInstancePointers(uint32_t firstInstance) const {
  // OpenGL 3.3 has no base instance, so each batch points the instance attributes at its run.
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  size_t base = size_t(firstInstance) * sizeof(Instance);
  for (int c = 0; c < 4; ++c)
    glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + sizeof(glm::vec4) * c));
  glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, color)));
  glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, emissionGloss)));
  glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, flags)));
}

void Renderer::Impl::DrawBatch(const Batch& b, bool countInstances) {
  const GpuMesh& m = meshes[b.mesh];
  glBindVertexArray(m.vao);
  SetInstancePointers(b.first);
  DrawElements(GL_TRIANGLES, m.indexCount, GLsizei(b.count));
  if (countInstances) stats.instances += int(b.count);
}

void Renderer::Impl::Collect(const Frame& f) {
  instances.clear();
  solidBatches.clear();
  glassBatches.clear();
  shadowBatches.clear();

  constexpr uint32_t kNone = UINT32_MAX;
  glm::vec3 eye = f.camera.position, fwd = f.camera.Forward();
  // Pixels across per unit of size at unit depth.
  float pixelsPerUnit = float(letterbox.viewSize.y) / (2.f * std::tan(glm::radians(f.camera.fieldOfView) * 0.5f));
  meshOf.assign(f.items.size(), kNone);
  for (uint32_t i = 0; i < f.items.size(); ++i) {
    const DrawItem& it = f.items[i];
    if (it.mesh.value < 1 || it.mesh.value > meshes.size()) {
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
      float across = std::max(std::min(e.x, e.y), std::min(std::max(e.x, e.y), e.z));
      float depth = glm::dot(centre - eye, fwd);
      if (depth > 0.f && across * pixelsPerUnit / depth < kLodPixels) m = g.lighter;
    }
    meshOf[i] = m;
  }

  auto translucent = [](const DrawItem& it) { return it.material.glass || it.material.color.a < 0.999f; };
  auto push = [&](const DrawItem& it) {
    const Material& m = it.material;
    // The lit shader works in linear light with a gamma of 2.
    glm::vec4 c(glm::vec3(m.color) * glm::vec3(m.color), m.color.a);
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
      if (!out.empty() && out.back().mesh == mesh && out.back().first + out.back().count == at) {
        out.back().count++;
      } else {
        out.push_back({mesh, at, 1});
      }
    }
  };

  auto byMesh = [&](uint32_t a, uint32_t b) { return meshOf[a] < meshOf[b]; };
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
  batches(solidBatches, [](const DrawItem&) { return true; });
  // (The solids are the first instances, in `order`.)
  std::stable_sort(solidBatches.begin(), solidBatches.end(),
                   [&](const Batch& a, const Batch& b) { return depths[order[a.first]] < depths[order[b.first]]; });

  // Translucent items far to near, so blending stacks them the right way.
  order.clear();
  for (uint32_t i = 0; i < f.items.size(); ++i)
    if (meshOf[i] != kNone && translucent(f.items[i])) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return depths[a] > depths[b]; });
  batches(glassBatches, [](const DrawItem&) { return true; });
  // Every shadow caster again, solid or glass, grouped by mesh: one draw a mesh in the shadow
  // pass, which needs nothing of an instance but its transform. The shadow map is coarser
  // than the screen, so each takes its lighter version: fewer triangles, and near and far
  // ones of a kind share a draw.
  order.clear();
  for (uint32_t i = 0; i < f.items.size(); ++i) {
    if (meshOf[i] == kNone || !f.items[i].castShadows) continue;
    if (meshes[meshOf[i]].lighter != kNone) meshOf[i] = meshes[meshOf[i]].lighter;
    order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), byMesh);
  batches(shadowBatches, [](const DrawItem&) { return true; });

  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(Instance)), instances.data(), GL_STREAM_DRAW);
}

glm::mat4 Renderer::Impl::ShadowMatrix(const Frame& f, float& texelWorld) {
  Camera lc;
  glm::vec3 dir = glm::length(f.light.direction) > 1e-6f ? glm::normalize(f.light.direction) : glm::vec3(0, -1, 0);
  lc.position = glm::vec3(0.f);
  lc.rotation = LookRotation(dir, std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0));
  glm::mat4 view = lc.View();
  glm::vec3 lo(1e30f), hi(-1e30f);
  auto include = [&](glm::vec3 world) {
    glm::vec3 p = glm::vec3(view * glm::vec4(world, 1.f));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  };
  if (f.light.shadowRadius > 0.f) {
    glm::vec3 c = glm::vec3(view * glm::vec4(f.light.shadowCenter, 1.f));
    lo = c - glm::vec3(f.light.shadowRadius);
    hi = c + glm::vec3(f.light.shadowRadius);
  } else {
    for (const DrawItem& it : f.items) {
      if (!it.castShadows || it.mesh.value < 1 || it.mesh.value > meshes.size()) continue;
      const GpuMesh& m = meshes[it.mesh.value - 1];
      for (int k = 0; k < 8; ++k) {
        glm::vec3 corner((k & 1) ? m.boundsMax.x : m.boundsMin.x, (k & 2) ? m.boundsMax.y : m.boundsMin.y,
                         (k & 4) ? m.boundsMax.z : m.boundsMin.z);
        include(glm::vec3(it.transform * glm::vec4(corner, 1.f)));
      }
    }
  }
  // A square footprint, grown in whole units and moved in whole texels, keeps the shadow
  // edges from crawling as casters move.
  float extent = std::ceil(std::max(hi.x - lo.x, hi.y - lo.y) + 1.f);
  texelWorld = extent / float(shadowSize);
  glm::vec2 centre = (glm::vec2(lo) + glm::vec2(hi)) * 0.5f;
  glm::vec2 start = glm::floor((centre - extent * 0.5f) / texelWorld) * texelWorld;
  // Eye-space z is negative in front: distances run from -hi.z to -lo.z; receivers lie beyond.
  float nearD = -hi.z - 2.f, farD = -lo.z + 60.f;
  glm::mat4 proj = glm::ortho(start.x, start.x + extent, start.y, start.y + extent, nearD, farD);
  return proj * view;
}

void Renderer::Impl::DrawShadows(const glm::mat4& lightVP) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, shadowSize, shadowSize);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Faces turned to the light are enough for closed shapes and for planes lit from above,
  // and skipping the rest halves the triangle setup.
  glFrontFace(GL_CW);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.f);
  depth.Use();
  depth.Set("uLightViewProj", lightVP);
  for (const Batch& b : shadowBatches) DrawBatch(b, false);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::Impl::DrawSky(const Frame& f) {
  const std::vector<glm::vec4>& given = f.sky.colors;
  if ((given.empty() || given.size() > size_t(kMaxSkyStops)) && !skyReported) {
    log::Error("render: the sky has ", given.size(), " colours; 1 to ", kMaxSkyStops, " are allowed",
               given.empty() ? " (drawing the bar colour)" : " (using the first ones)");
    skyReported = true;
  }
  std::array<glm::vec4, kMaxSkyStops> stops;
  size_t count = std::min(given.size(), size_t(kMaxSkyStops));
  std::copy_n(given.begin(), count, stops.begin());
  if (count == 0) stops[count++] = options.barColor;
  if (count == 1) stops[count++] = stops[0];
  sky.Use();
  sky.Set("uStops", stops.data(), int(count));
  sky.Set("uRows", int(count));
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(count * 2));
  stats.drawCalls++;
  stats.triangles += int64_t(count - 1) * 2;
  glDepthFunc(GL_LESS);
}

bool Renderer::Impl::CopySky(const Frame& f) {
  if (samples) return false;  // no copying into a multisampled target
  if (!skyFbo || skyDrawn != f.sky.colors) {
    if (!skyFbo) {
      glGenFramebuffers(1, &skyFbo);
      glGenRenderbuffers(1, &skyColor);
      glBindRenderbuffer(GL_RENDERBUFFER, skyColor);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, targetSize.x, targetSize.y);
      glBindFramebuffer(GL_FRAMEBUFFER, skyFbo);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, skyColor);
      CheckFramebuffer("sky");
    }
    // Drawn as a frame would draw it where no solid covers the view.
    glBindFramebuffer(GL_FRAMEBUFFER, skyFbo);
    glViewport(0, 0, targetSize.x, targetSize.y);
    glDisable(GL_SCISSOR_TEST);
    const glm::vec4& bar = options.barColor;
    glClearColor(bar.r, bar.g, bar.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glm::ivec2 vo = letterbox.GlViewportOrigin();
    glViewport(vo.x, vo.y, letterbox.viewSize.x, letterbox.viewSize.y);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vo.x, vo.y, letterbox.viewSize.x, letterbox.viewSize.y);
    glDisable(GL_DEPTH_TEST);
    DrawSky(f);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    skyDrawn = f.sky.colors;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, skyFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  glBlitFramebuffer(0, 0, targetSize.x, targetSize.y, 0, 0, targetSize.x, targetSize.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, targetSize.x, targetSize.y);
  return true;
}

void Renderer::Impl::DrawScene(const Frame& f, const glm::mat4& viewProj, const glm::mat4& lightVP, float texelWorld,
                               bool shadows) {
  glm::vec4 skyTop = f.sky.colors.empty() ? glm::vec4(1.f) : f.sky.colors.front();
  glm::vec3 dir = glm::length(f.light.direction) > 1e-6f ? glm::normalize(f.light.direction) : glm::vec3(0, -1, 0);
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
  litSolid.Set("uShadowRadius", glm::vec2(std::clamp(f.light.shadowSoftness, 0.5f, 4.f) / float(std::max(shadowSize, 1))));
  litSolid.Set("uShadowMap", 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowTex);

  // The world is mirrored on its way to eye space (left- to right-handed), so outward faces
  // arrive clockwise.
  glFrontFace(GL_CW);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  for (const Batch& b : solidBatches) DrawBatch(b, true);

  if (!skyCopied) DrawSky(f);

  if (!glassBatches.empty()) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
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
    glDepthMask(GL_TRUE);
  }
  glBindVertexArray(0);
}

void Renderer::Impl::DrawParticles(const Frame& f, const glm::mat4& viewProj) {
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
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(particles.size()));
  stats.drawCalls++;
  stats.triangles += int64_t(particles.size()) * 2;
  glDepthMask(GL_TRUE);
}

void Renderer::Impl::DrawTrails(const Frame& f, const glm::mat4& viewProj) {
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
      glm::vec3 tangent = t.points[std::min(i + 1, n - 1)].position - t.points[i ? i - 1 : 0].position;
      glm::vec3 side = glm::cross(tangent, p.position - eye);
      float len = glm::length(side);
      side = len > 1e-7f ? side / len : f.camera.Right();
      glm::vec3 off = side * (std::max(p.width, 0.f) * 0.5f);
      trailVerts.push_back({p.position + off, p.color, {-1.f, add}});
      trailVerts.push_back({p.position - off, p.color, {1.f, add}});
    }
    for (uint32_t i = 0; i + 1 < n; ++i) {
      uint32_t a = base + i * 2;
      trailIdx.insert(trailIdx.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
  }
  if (trailIdx.empty()) return;
  glBindVertexArray(trailVao);
  glBindBuffer(GL_ARRAY_BUFFER, trailVbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(trailVerts.size() * sizeof(TrailVertex)), trailVerts.data(), GL_STREAM_DRAW);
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

void Renderer::Impl::DrawUi(const Frame& f) {
  if (f.ui.Empty()) return;
  float px = letterbox.Scale().x;
  uiVerts.clear();
  if (!uiBatch.Build(f.ui, px, uiVerts)) {
    // The picture atlas is full of sizes no longer used: start it afresh for this screen.
    pictureCells.Reset();
    clearPictureAtlas = true;
    uiVerts.clear();
    if (!uiBatch.Build(f.ui, px, uiVerts)) log::Warn("render: the pictures of this screen do not fit the picture atlas");
  }
  bool atlasChanged = BakePictures() || fonts.Dirty();
  if (uiVerts.empty()) {
    uiLast.clear();
    return;
  }
  size_t quads = uiVerts.size() / 4;
  stats.uiQuads += int(quads);
  bool unchanged = !samples && !atlasChanged && px == uiLastPx && uiVerts.size() == uiLast.size() &&
                   std::memcmp(uiVerts.data(), uiLast.data(), uiVerts.size() * sizeof(UiVertex)) == 0;
  if (!unchanged) {
    uiLast = uiVerts;
    uiLastPx = px;
    uiLayerValid = false;
  } else if (uiLayerValid && uiLayerSize == letterbox.viewSize) {
    CompositeUiLayer();
    return;
  }
  glBindVertexArray(uiVao);
  if (quads > uiIndexQuads) {
    uiIndexQuads = std::max(quads, uiIndexQuads * 2);
    std::vector<uint32_t> idx;
    idx.reserve(uiIndexQuads * 6);
    for (uint32_t q = 0; q < uiIndexQuads; ++q) {
      uint32_t a = q * 4;
      idx.insert(idx.end(), {a, a + 1, a + 2, a, a + 2, a + 3});
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
  }
  const std::vector<UiVertex>& drawn = GroupUi(quads) ? uiSorted : uiVerts;
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(drawn.size() * sizeof(UiVertex)), drawn.data(), GL_STREAM_DRAW);

  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, uiAtlas);
  if (fonts.Dirty()) {
    // Into the red channel of the shared texture, as RGBA: GLES takes no other format for it.
    // Only the rows new glyphs went into: the whole atlas is 4 MB to convert and copy.
    const auto& px1 = fonts.Pixels();
    const size_t w = size_t(fonts.Size()), first = size_t(fonts.DirtyBegin()) * w, count = size_t(fonts.DirtyEnd() - fonts.DirtyBegin()) * w;
    glyphUpload.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
      glyphUpload[i * 4] = px1[first + i];
      glyphUpload[i * 4 + 1] = 0;
      glyphUpload[i * 4 + 2] = 0;
      glyphUpload[i * 4 + 3] = 255;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, fonts.DirtyBegin(), fonts.Size(), fonts.DirtyEnd() - fonts.DirtyBegin(), GL_RGBA,
                    GL_UNSIGNED_BYTE, glyphUpload.data());
    fonts.ClearDirty();
  }
  for (Program* p : {&ui, &uiAll, &uiShapes, &uiTextured}) {
    p->Use();
    p->Set("uAtlas", 0);
    p->Set("uRef", glm::vec2(input::kRefWidth, input::kRefHeight));
    p->Set("uPx", px);
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  if (unchanged) {
    // The second frame alike: worth a layer.
    BuildUiLayer();
    CompositeUiLayer();
    return;
  }
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  DrawUiRuns();
}

void Renderer::Impl::DrawUiRuns() {
  for (const UiRun& r : uiRuns) {
    r.program->Use();
    glDrawElements(GL_TRIANGLES, GLsizei(r.count * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(size_t(r.first) * 6 * sizeof(uint32_t)));
    stats.drawCalls++;
    stats.triangles += int64_t(r.count) * 2;
  }
}

void Renderer::Impl::BuildUiLayer() {
  glm::ivec2 size = letterbox.viewSize;
  if (!uiLayerFbo || uiLayerSize != size) {
    if (!uiLayerFbo) {
      glGenFramebuffers(1, &uiLayerFbo);
      glGenTextures(1, &uiLayerTex);
    }
    glBindTexture(GL_TEXTURE_2D, uiLayerTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, uiLayerFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, uiLayerTex, 0);
    CheckFramebuffer("ui layer");
    uiLayerSize = size;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, uiLayerFbo);
  glViewport(0, 0, size.x, size.y);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.f, 0.f, 0.f, 0.f);
  glClear(GL_COLOR_BUFFER_BIT);
  // Premultiplied "over" is associative: the quads stacked in the layer, then the layer over
  // the scene, is the quads stacked over the scene (to within rounding).
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, uiAtlas);
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  DrawUiRuns();
  glm::ivec2 vo = letterbox.GlViewportOrigin();
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(vo.x, vo.y, size.x, size.y);
  glEnable(GL_SCISSOR_TEST);
  glScissor(vo.x, vo.y, size.x, size.y);

  // The cells of the view that some quad's rectangle touches, a run of them a row per quad.
  constexpr float kCell = 32.f;
  const int cols = int(std::ceil(input::kRefWidth / kCell)), rows = int(std::ceil(input::kRefHeight / kCell));
  std::vector<uint8_t> touched(size_t(cols) * size_t(rows), 0);
  // The quads' rectangles as GroupUi found them this frame.
  for (const glm::vec4& box : uiBoxes) {
    glm::vec2 lo(box.x, box.y), hi(box.z, box.w);
    // A unit more on each side: a pixel on a cell's edge belongs to one of the two.
    int x0 = std::clamp(int(std::floor((lo.x - 1.f) / kCell)), 0, cols - 1), x1 = std::clamp(int(std::floor((hi.x + 1.f) / kCell)), 0, cols - 1);
    int y0 = std::clamp(int(std::floor((lo.y - 1.f) / kCell)), 0, rows - 1), y1 = std::clamp(int(std::floor((hi.y + 1.f) / kCell)), 0, rows - 1);
    if (hi.x < 0.f || hi.y < 0.f || lo.x > input::kRefWidth || lo.y > input::kRefHeight) continue;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) touched[size_t(y) * size_t(cols) + size_t(x)] = 1;
  }
  std::vector<float> cells;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols;) {
      if (!touched[size_t(y) * size_t(cols) + size_t(x)]) {
        ++x;
        continue;
      }
      int end = x;
      while (end < cols && touched[size_t(y) * size_t(cols) + size_t(end)]) ++end;
      // The last column and row reach past the reference screen's edge; the scissor cuts them.
      float ax = float(x) * kCell, bx = float(end) * kCell, ay = float(y) * kCell, by = float(y + 1) * kCell;
      cells.insert(cells.end(), {ax, ay, bx, ay, bx, by, ax, ay, bx, by, ax, by});
      x = end;
    }
  }
  glBindBuffer(GL_ARRAY_BUFFER, uiLayerVbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(cells.size() * sizeof(float)), cells.data(), GL_STATIC_DRAW);
  uiLayerVerts = GLsizei(cells.size() / 2);
  uiLayerValid = true;
}

void Renderer::Impl::CompositeUiLayer() {
  if (uiLayerVerts == 0) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, uiLayerTex);
  uiLayer.Use();
  uiLayer.Set("uLayer", 0);
  uiLayer.Set("uRef", glm::vec2(input::kRefWidth, input::kRefHeight));
  uiLayer.Set("uOrigin", letterbox.GlViewportOrigin());
  glBindVertexArray(uiLayerVao);
  glDrawArrays(GL_TRIANGLES, 0, uiLayerVerts);
  stats.drawCalls++;
  stats.triangles += uiLayerVerts / 3;
}

bool Renderer::Impl::GroupUi(size_t quads) {
  // Each quad goes to a run of the lightest program that draws it. A quad may move ahead of
  // quads added before it only where their rectangles do not overlap, so the picture is the
  // one the list's order paints. Too many runs (each a draw call) and the list is one draw of
  // the whole shader, in order.
  constexpr size_t kMaxUiRuns = 8;
  // The overlap search grows with the square of the quads: a crowded list is one draw (a
  // screen that stays still is drawn from its layer anyway).
  constexpr size_t kMaxGroupedQuads = 600;
  auto overlap = [](const glm::vec4& a, const glm::vec4& b) { return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w; };
  uiBoxes.resize(quads);
  uiGroups.clear();
  bool anyFill = false, grouped = quads <= kMaxGroupedQuads;
  for (uint32_t q = 0; q < quads; ++q) {
    const UiVertex* v = &uiVerts[size_t(q) * 4];
    glm::vec2 lo = v[0].pos, hi = v[0].pos;
    for (int i = 1; i < 4; ++i) {
      lo = glm::min(lo, v[i].pos);
      hi = glm::max(hi, v[i].pos);
    }
    glm::vec4 box(lo, hi);
    uiBoxes[q] = box;
    bool fill = v[0].kind.y != 0.f;
    anyFill = anyFill || fill;
    if (!grouped) continue;
    Program* p = fill ? &ui : v[0].kind.x <= float(UiBatch::kShadow) ? &uiShapes : &uiTextured;
    // The first run it may join: after the last run holding a quad it overlaps, or in it
    // when that run has the same program.
    size_t lowest = 0;
    for (size_t g = uiGroups.size(); g-- > 0;) {
      const UiGroup& group = uiGroups[g];
      if (!overlap(group.box, box)) continue;
      if (std::any_of(group.quads.begin(), group.quads.end(), [&](uint32_t o) { return overlap(uiBoxes[o], box); })) {
        lowest = group.program == p ? g : g + 1;
        break;
      }
    }
    size_t g = lowest;
    while (g < uiGroups.size() && uiGroups[g].program != p) ++g;
    if (g < uiGroups.size()) {
      UiGroup& group = uiGroups[g];
      group.quads.push_back(q);
      group.box = glm::vec4(glm::min(glm::vec2(group.box), lo), glm::max(glm::vec2(group.box.z, group.box.w), hi));
    } else if (uiGroups.size() < kMaxUiRuns) {
      uiGroups.insert(uiGroups.begin() + std::ptrdiff_t(lowest), UiGroup{p, box, {q}});
    } else {
      grouped = false;
    }
  }
  uiRuns.clear();
  if (!grouped) {
    uiRuns.push_back({anyFill ? &ui : &uiAll, 0, uint32_t(quads)});
    return false;
  }
  uiSorted.clear();
  for (const UiGroup& group : uiGroups) {
    uiRuns.push_back({group.program, uint32_t(uiSorted.size() / 4), uint32_t(group.quads.size())});
    for (uint32_t q : group.quads) uiSorted.insert(uiSorted.end(), uiVerts.begin() + q * 4, uiVerts.begin() + q * 4 + 4);
  }
  return true;
}

bool Renderer::Impl::BakePictures() {
  std::vector<PictureCells::Bake> pending = pictureCells.TakePending();
  if (pending.empty() && !clearPictureAtlas) return false;
  GLint drawFbo = 0, vp[4], box[4];
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
  glGetIntegerv(GL_VIEWPORT, vp);
  glGetIntegerv(GL_SCISSOR_BOX, box);
  GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  int size = pictureCells.AtlasSize();
  glBindFramebuffer(GL_FRAMEBUFFER, pictureFbo);
  glViewport(fonts.Size(), 0, size, size);
  if (clearPictureAtlas) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(fonts.Size(), 0, size, size);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT);
    clearPictureAtlas = false;
  }
  glDisable(GL_SCISSOR_TEST);
  if (!pending.empty()) {
    std::vector<float> v;
    v.reserve(pending.size() * 36);
    const float e = PictureCells::kExtent;
    for (const PictureCells::Bake& b : pending) {
      glm::vec2 o(b.cell.origin), s(float(b.cell.size));
      float info[2] = {float(b.start), s.x / (2.f * e)};
      // Row 0 of the cell holds the picture's top (+y), where the UI quads expect it.
      const float corners[6][4] = {{0, 0, -e, e}, {1, 0, e, e}, {1, 1, e, -e}, {0, 0, -e, e}, {1, 1, e, -e}, {0, 1, -e, -e}};
      for (const auto& c : corners) v.insert(v.end(), {o.x + c[0] * s.x, o.y + c[1] * s.y, c[2], c[3], info[0], info[1]});
    }
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(bakeVao);
    glBindBuffer(GL_ARRAY_BUFFER, bakeVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, pictureTex);
    bake.Use();
    bake.Set("uShapes", 2);
    bake.Set("uAtlasSize", glm::vec2(float(size)));
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(pending.size() * 6));
    stats.drawCalls++;
    stats.triangles += int64_t(pending.size()) * 2;
    glActiveTexture(GL_TEXTURE0);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(drawFbo));
  glViewport(vp[0], vp[1], vp[2], vp[3]);
  glScissor(box[0], box[1], box[2], box[3]);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  glBindVertexArray(uiVao);
  return true;
}

Renderer::Renderer(Context& context, RendererOptions options) : impl_(std::make_unique<Impl>(context, std::move(options))) {
  impl_->Init();
}

Renderer::~Renderer() {
  impl_->context.MakeCurrent();
  impl_->Destroy();
}

MeshId Renderer::CreateMesh(const MeshData& data, const std::string& name) { return MeshId{impl_->Upload(data, name)}; }

MeshId Renderer::FindMesh(std::string_view name) const {
  auto it = impl_->meshNames.find(std::string(name));
  return it == impl_->meshNames.end() ? MeshId{} : MeshId{it->second};
}

MeshId Renderer::Mesh(std::string_view name) const {
  MeshId id = FindMesh(name);
  if (!id) throw std::invalid_argument("mesh '" + std::string(name) + "' is not defined");
  return id;
}

void Renderer::Render(const Frame& f) {
  Impl& im = *impl_;
  im.stats = FrameStats{};
  glm::ivec2 size = glm::max(im.context.DrawableSize(), glm::ivec2(1));
  im.EnsureTargets(size);
  im.letterbox = input::Letterbox::Fit(size.x, size.y);
  const input::Letterbox& lb = im.letterbox;
  glm::ivec2 vo = lb.GlViewportOrigin();
  float aspect = float(lb.viewSize.x) / float(lb.viewSize.y);
  glm::mat4 viewProj = f.camera.Projection(aspect) * f.camera.View();

  im.Collect(f);
  bool shadows = f.light.shadows && f.light.intensity > 0.f && !im.shadowBatches.empty();
  glm::mat4 lightVP(1.f);
  float texelWorld = 0.f;
  im.EnsureShadowMap();
  if (shadows) {
    lightVP = im.ShadowMatrix(f, texelWorld);
    im.DrawShadows(lightVP);
  }

  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  const glm::vec4& bar = im.options.barColor;
  glClearColor(bar.r, bar.g, bar.b, 1.f);
  glClearDepth(1.0);
  glDisable(GL_SCISSOR_TEST);
  // A scaled 3D view is drawn into its own smaller target, as if that were the whole view, and
  // stretched into the frame; the UI then goes on top at the frame's own resolution.
  glm::ivec2 low = glm::max(glm::ivec2(glm::round(glm::vec2(lb.viewSize) * im.sceneScale)), glm::ivec2(1));
  if (im.sceneScale < 1.f && !im.samples && low != lb.viewSize) {
    const input::Letterbox full = im.letterbox;
    im.EnsureLowTarget(low);
    im.letterbox = input::Letterbox::Fit(low.x, low.y);
    glBindFramebuffer(GL_FRAMEBUFFER, im.lowFbo);
    glViewport(0, 0, low.x, low.y);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    im.skyCopied = false;
    im.DrawScene(f, viewProj, lightVP, texelWorld, shadows);
    im.DrawParticles(f, viewProj);
    im.DrawTrails(f, viewProj);
    im.letterbox = full;
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, im.fbo);
    glViewport(0, 0, size.x, size.y);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, im.lowFbo);
    glBlitFramebuffer(0, 0, low.x, low.y, vo.x, vo.y, vo.x + lb.viewSize.x, vo.y + lb.viewSize.y, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, im.fbo);
    glViewport(vo.x, vo.y, lb.viewSize.x, lb.viewSize.y);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vo.x, vo.y, lb.viewSize.x, lb.viewSize.y);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, im.samples ? im.msFbo : im.fbo);
    glViewport(0, 0, size.x, size.y);
    im.skyCopied = im.CopySky(f);
    glClear(im.skyCopied ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(vo.x, vo.y, lb.viewSize.x, lb.viewSize.y);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vo.x, vo.y, lb.viewSize.x, lb.viewSize.y);
    im.DrawScene(f, viewProj, lightVP, texelWorld, shadows);
    im.DrawParticles(f, viewProj);
    im.DrawTrails(f, viewProj);
  }
  im.DrawUi(f);

  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  if (im.samples) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, im.msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, im.fbo);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  if (im.context.HasWindow()) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, im.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  im.drawn = true;
  if (GLenum e = glGetError(); e != GL_NO_ERROR && im.glErrorsReported < 3) {
    ++im.glErrorsReported;
    log::Error("render: OpenGL error 0x", std::hex, e, " during the frame");
  }
}

const FrameStats& Renderer::Stats() const { return impl_->stats; }

void Renderer::Finish() { glFinish(); }

PixelImage Renderer::ReadPixels() const {
  const Impl& im = *impl_;
  PixelImage img;
  if (!im.drawn || !im.fbo) return img;
  img.width = im.targetSize.x;
  img.height = im.targetSize.y;
  img.rgba.resize(size_t(img.width) * img.height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, im.fbo);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // OpenGL's rows run bottom to top.
  size_t row = size_t(img.width) * 4;
  std::vector<uint8_t> tmp(row);
  for (int y = 0; y < img.height / 2; ++y) {
    uint8_t* a = img.rgba.data() + y * row;
    uint8_t* b = img.rgba.data() + (img.height - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  return img;
}

bool Renderer::SavePng(const std::string& path) const {
  PixelImage img = ReadPixels();
  return img.SavePng(path);
}

glm::vec2 Renderer::MeasureText(std::string_view text, const TextStyle& style, float wrapWidth) {
  return render::MeasureText(impl_->fonts, text, style.size, style.bold, wrapWidth, style.lineSpacing);
}

bool Renderer::HasPicture(std::string_view id) const { return impl_->pictureData.Find(id) >= 0; }
int Renderer::MsaaSamples() const { return impl_->samples; }
int Renderer::ShadowMapSize() const { return impl_->shadowSize; }
const input::Letterbox& Renderer::Letterbox() const { return impl_->letterbox; }

void Renderer::SetSceneScale(float scale) { impl_->sceneScale = std::clamp(scale, 0.1f, 1.f); }

float Renderer::SceneScale() const { return impl_->sceneScale; }
FontAtlas& Renderer::Fonts() { return impl_->fonts; }

}  // namespace gf::render
