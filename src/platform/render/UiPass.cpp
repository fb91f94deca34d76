#include "platform/render/UiPass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/core/Log.h"
#include "platform/render/RenderTargets.h"

namespace gf::render {
namespace {

// Texels a row of the picture-shape texture; the bake shader's T() splits indexes by it.
constexpr size_t kShapeRow = 1024;

}  // namespace

UiPass::UiPass(FrameStats& s, const std::string& fontRegular, const std::string& fontBold)
    : stats(s),
      fonts(fontRegular, fontBold),
      pictureData(pictures::Encode(pictures::Table())),
      uiBatch(fonts, pictureData, pictureCells) {}

void UiPass::Init() {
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
}

void UiPass::Destroy() {
  DestroyLayer();
  GLuint bufs[] = {uiVbo, uiIbo, bakeVbo, uiLayerVbo};
  glDeleteBuffers(GLsizei(std::size(bufs)), bufs);
  GLuint vaos[] = {uiVao, bakeVao, uiLayerVao};
  glDeleteVertexArrays(GLsizei(std::size(vaos)), vaos);
  GLuint texs[] = {pictureTex, uiAtlas};
  glDeleteTextures(GLsizei(std::size(texs)), texs);
  glDeleteFramebuffers(1, &pictureFbo);
}

void UiPass::DestroyLayer() {
  glDeleteFramebuffers(1, &uiLayerFbo);
  glDeleteTextures(1, &uiLayerTex);
  uiLayerFbo = uiLayerTex = 0;
  uiLayerValid = false;
  uiLayerSize = glm::ivec2(0);
}

void UiPass::Draw(const Frame& f, const input::Letterbox& lb, const RenderTargets& targets, GLuint into) {
  letterbox = lb;
  samples = targets.samples;
  targetFbo = into;
  if (f.ui.Empty()) return;
  float px = letterbox.Scale().x;
  bool atlasChanged = BuildVerts(f, px);
  if (uiVerts.empty()) {
    uiLast.clear();
    return;
  }
  size_t quads = uiVerts.size() / 4;
  stats.uiQuads += int(quads);
  bool unchanged = !samples && !atlasChanged && px == uiLastPx && uiVerts.size() == uiLast.size() &&
                   std::memcmp(uiVerts.data(), uiLast.data(), uiVerts.size() * sizeof(UiVertex)) == 0;
  if (!unchanged) {
    stats.uiRedrawn = true;
    uiLast = uiVerts;
    uiLastPx = px;
    uiLayerValid = false;
  } else if (uiLayerValid && uiLayerSize == letterbox.viewSize) {
    CompositeUiLayer();
    return;
  }
  Upload(quads, px);
  if (unchanged) {
    // The second frame alike: worth a layer.
    BuildUiLayer();
    CompositeUiLayer();
    return;
  }
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  DrawUiRuns();
}

bool UiPass::BuildVerts(const Frame& f, float px) {
  uiVerts.clear();
  if (f.ui.Empty()) return BakePictures() || fonts.Dirty();
  if (!uiBatch.Build(f.ui, px, uiVerts)) {
    // The picture atlas is full of sizes no longer used: start it afresh for this screen.
    pictureCells.Reset();
    clearPictureAtlas = true;
    uiVerts.clear();
    if (!uiBatch.Build(f.ui, px, uiVerts)) log::Warn("render: the pictures of this screen do not fit the picture atlas");
  }
  return BakePictures() || fonts.Dirty();
}

void UiPass::DrawOverlay(const Frame& f, const input::Letterbox& lb, glm::ivec2 size) {
  letterbox = lb;
  samples = 0;
  targetFbo = 0;
  float px = letterbox.Scale().x;
  bool atlasReset = clearPictureAtlas;  // baked pictures gone from under quads that did not change
  BuildVerts(f, px);
  size_t under = LiftDim();
  glm::ivec2 vo = letterbox.GlViewportOrigin(), view = letterbox.viewSize;
  // The canvas keeps what was drawn (preserved): only the pixels of quads that changed, moved,
  // came or went are drawn again, all the quads over them in order.
  glm::ivec4 redraw(0, 0, size.x, size.y);
  if (overlayValid && !atlasReset && px == uiLastPx && size == overlaySize) {
    std::optional<glm::vec4> box = ChangedBox(uiLast, uiVerts);
    if (!box) return;
    // UI units (y down) to the view's pixels (y up), a margin for the edges' smoothing.
    glm::vec2 k = glm::vec2(view) / letterbox.uiSize;
    int x0 = int(std::floor(float(vo.x) + (box->x - 2.f) * k.x)), x1 = int(std::ceil(float(vo.x) + (box->z + 2.f) * k.x));
    int y0 = int(std::floor(float(vo.y + view.y) - (box->w + 2.f) * k.y));
    int y1 = int(std::ceil(float(vo.y + view.y) - (box->y - 2.f) * k.y));
    x0 = std::max(x0, vo.x), y0 = std::max(y0, vo.y);
    x1 = std::min(x1, vo.x + view.x), y1 = std::min(y1, vo.y + view.y);
    if (x1 <= x0 || y1 <= y0) {
      uiLast = uiVerts;
      return;
    }
    redraw = {x0, y0, x1 - x0, y1 - y0};
  }
  uiLast = uiVerts;
  uiLastPx = px;
  overlaySize = size;
  overlayValid = true;
  stats.uiRedrawn = true;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, size.x, size.y);
  glEnable(GL_SCISSOR_TEST);
  glScissor(redraw.x, redraw.y, redraw.z, redraw.w);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0.f, 0.f, 0.f, 0.f);
  glClear(GL_COLOR_BUFFER_BIT);
  overlayShown = !uiVerts.empty();
  if (uiVerts.empty()) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  stats.uiQuads += int(uiVerts.size() / 4);
  glViewport(vo.x, vo.y, view.x, view.y);
  glm::ivec2 lo = glm::max(glm::ivec2(redraw), vo), hi = glm::min(glm::ivec2(redraw) + glm::ivec2(redraw.z, redraw.w), vo + view);
  glScissor(lo.x, lo.y, std::max(hi.x - lo.x, 0), std::max(hi.y - lo.y, 0));
  // Alpha adds up as colour does: the canvas is premultiplied, laid over the frame's. With a
  // dimming lifted into the frame, the quads under it are darkened "atop" (where they are, as
  // much as they cover), which over the dimmed frame gives the dimming over them.
  const std::vector<UiVertex> list = uiVerts;
  const size_t pieces = under + dimPieces;
  const size_t bounds[4] = {0, under * 4, pieces * 4, list.size()};
  for (int seg = 0; seg < 3; ++seg) {
    if (bounds[seg + 1] == bounds[seg]) continue;
    uiVerts.assign(list.begin() + std::ptrdiff_t(bounds[seg]), list.begin() + std::ptrdiff_t(bounds[seg + 1]));
    Upload(uiVerts.size() / 4, px);
    if (seg == 1)
      glBlendFuncSeparate(GL_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    else
      glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    DrawUiRuns();
  }
  uiVerts = list;
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

namespace {
glm::vec4 QuadBox(const UiVertex* v) {
  glm::vec2 lo = v[0].pos, hi = v[0].pos;
  for (int i = 1; i < 4; ++i) {
    lo = glm::min(lo, v[i].pos);
    hi = glm::max(hi, v[i].pos);
  }
  return {lo, hi};
}

// The cells of the view that some rectangles touch, walked as runs along each row.
class TouchedCells {
 public:
  static constexpr float kCell = 32.f;
  explicit TouchedCells(glm::vec2 view)
      : view_(view), cols_(int(std::ceil(view.x / kCell))), rows_(int(std::ceil(view.y / kCell))),
        on_(size_t(std::max(cols_, 0)) * size_t(std::max(rows_, 0)), 0) {}
  void Touch(glm::vec2 lo, glm::vec2 hi) {
    if (cols_ <= 0 || rows_ <= 0 || hi.x < 0.f || hi.y < 0.f || lo.x > view_.x || lo.y > view_.y) return;
    // A unit more on each side: a pixel on a cell's edge belongs to one of the two.
    int x0 = std::clamp(int(std::floor((lo.x - 1.f) / kCell)), 0, cols_ - 1), x1 = std::clamp(int(std::floor((hi.x + 1.f) / kCell)), 0, cols_ - 1);
    int y0 = std::clamp(int(std::floor((lo.y - 1.f) / kCell)), 0, rows_ - 1), y1 = std::clamp(int(std::floor((hi.y + 1.f) / kCell)), 0, rows_ - 1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) on_[size_t(y) * size_t(cols_) + size_t(x)] = 1;
  }
  // f(x, end, y): the touched cells x .. end - 1 of row y, each run once. The last column and
  // row reach past the view; the scissor cuts them.
  template <class F>
  void Runs(F f) const {
    for (int y = 0; y < rows_; ++y)
      for (int x = 0; x < cols_;) {
        if (!on_[size_t(y) * size_t(cols_) + size_t(x)]) {
          ++x;
          continue;
        }
        int end = x;
        while (end < cols_ && on_[size_t(y) * size_t(cols_) + size_t(end)]) ++end;
        f(x, end, y);
        x = end;
      }
  }

 private:
  glm::vec2 view_;
  int cols_, rows_;
  std::vector<uint8_t> on_;
};
}  // namespace

std::optional<glm::vec4> UiPass::ChangedBox(const std::vector<UiVertex>& before, const std::vector<UiVertex>& now) {
  std::optional<glm::vec4> box;
  auto add = [&](const std::vector<UiVertex>& list, size_t q) {
    glm::vec4 b = QuadBox(&list[q * 4]);
    box = box ? glm::vec4(glm::min(glm::vec2(*box), glm::vec2(b)), glm::max(glm::vec2(box->z, box->w), glm::vec2(b.z, b.w))) : b;
  };
  const size_t n = now.size() / 4, m = before.size() / 4;
  auto same = [&](size_t a, size_t b) { return std::memcmp(&now[a * 4], &before[b * 4], 4 * sizeof(UiVertex)) == 0; };
  if (n == m) {
    for (size_t q = 0; q < n; ++q)
      if (!same(q, q)) add(now, q), add(before, q);
    return box;
  }
  // Quads came or went: all between the common start and the common end.
  size_t head = 0, tail = 0;
  while (head < n && head < m && same(head, head)) ++head;
  while (tail < n - head && tail < m - head && same(n - 1 - tail, m - 1 - tail)) ++tail;
  for (size_t q = head; q < n - tail; ++q) add(now, q);
  for (size_t q = head; q < m - tail; ++q) add(before, q);
  return box;
}

size_t UiPass::LiftDim() {
  dim.clear();
  dimPieces = 0;
  // The top-most plain panel over the whole view: one colour, no corners, border or fill mask,
  // not turned, its shape covering every pixel of the view.
  const size_t n = uiVerts.size() / 4;
  size_t at = n;
  for (size_t q = n; q-- > 0;) {
    const UiVertex* v = &uiVerts[q * 4];
    if (v[0].kind.x != float(UiBatch::kPanel) || v[0].kind.y != 0.f || v[0].params.x != 0.f || v[0].params.y != 0.f) continue;
    glm::vec2 centre = v[0].pos - v[0].local;
    bool plain = true;
    for (int i = 1; i < 4 && plain; ++i)
      plain = v[i].color == v[0].color && v[i].half == v[0].half && glm::all(glm::lessThan(glm::abs(v[i].pos - v[i].local - centre), glm::vec2(1e-3f)));
    // To within a hundredth of a unit: the view's edge pixels are half a pixel inside it.
    glm::vec2 lo = centre - v[0].half - 0.01f, hi = centre + v[0].half + 0.01f;
    glm::vec4 box = QuadBox(v) + glm::vec4(-0.01f, -0.01f, 0.01f, 0.01f);
    if (plain && lo.x <= 0.f && lo.y <= 0.f && hi.x >= letterbox.uiSize.x && hi.y >= letterbox.uiSize.y && box.x <= 0.f &&
        box.y <= 0.f && box.z >= letterbox.uiSize.x && box.w >= letterbox.uiSize.y) {
      at = q;
      break;
    }
  }
  if (at == n) return 0;
  dim.assign(uiVerts.begin() + std::ptrdiff_t(at * 4), uiVerts.begin() + std::ptrdiff_t(at * 4 + 4));
  // The dimming's own colour over the cells of the view the quads under it touch, in runs a
  // row: each pixel once, as "atop" darkens again what it goes over twice.
  constexpr float kCell = TouchedCells::kCell;
  TouchedCells touched(letterbox.uiSize);
  for (size_t q = 0; q < at; ++q) {
    glm::vec4 b = QuadBox(&uiVerts[q * 4]);
    touched.Touch({b.x, b.y}, {b.z, b.w});
  }
  std::vector<UiVertex> list(uiVerts.begin(), uiVerts.begin() + std::ptrdiff_t(at * 4));
  const glm::vec2 centre = dim[0].pos - dim[0].local;
  touched.Runs([&](int x, int end, int y) {
    const glm::vec2 corners[4] = {{x * kCell, y * kCell}, {end * kCell, y * kCell}, {end * kCell, (y + 1) * kCell}, {x * kCell, (y + 1) * kCell}};
    for (const glm::vec2& c : corners) {
      UiVertex v = dim[0];
      v.pos = c;
      v.local = c - centre;
      list.push_back(v);
    }
    ++dimPieces;
  });
  list.insert(list.end(), uiVerts.begin() + std::ptrdiff_t(at * 4 + 4), uiVerts.end());
  uiVerts = std::move(list);
  return at;
}

void UiPass::DrawDim(const std::vector<UiVertex>& quad, const input::Letterbox& lb, float px) {
  letterbox = lb;
  uiVerts = quad;
  Upload(uiVerts.size() / 4, px);
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  DrawUiRuns();
  uiLast.clear();  // what it holds is no UI of the frame's
}

void UiPass::ClearOverlay() {
  if (overlayShown) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  overlayShown = overlayValid = false;
  uiLast.clear();
}

void UiPass::Upload(size_t quads, float px) {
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
    p->Set("uRef", letterbox.uiSize);
    p->Set("uPx", px);
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
}

void UiPass::DrawUiRuns() {
  for (const UiRun& r : uiRuns) {
    r.program->Use();
    glDrawElements(GL_TRIANGLES, GLsizei(r.count * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(size_t(r.first) * 6 * sizeof(uint32_t)));
    stats.drawCalls++;
    stats.triangles += int64_t(r.count) * 2;
  }
}

void UiPass::BuildUiLayer() {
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
  glBindFramebuffer(GL_FRAMEBUFFER, targetFbo);
  glViewport(vo.x, vo.y, size.x, size.y);
  glEnable(GL_SCISSOR_TEST);
  glScissor(vo.x, vo.y, size.x, size.y);

  // The cells of the view that some quad's rectangle touches (as GroupUi found them this
  // frame), a run of them a row.
  constexpr float kCell = TouchedCells::kCell;
  TouchedCells touched(letterbox.uiSize);
  for (const glm::vec4& box : uiBoxes) touched.Touch({box.x, box.y}, {box.z, box.w});
  std::vector<float> cells;
  touched.Runs([&](int x, int end, int y) {
    float ax = float(x) * kCell, bx = float(end) * kCell, ay = float(y) * kCell, by = float(y + 1) * kCell;
    cells.insert(cells.end(), {ax, ay, bx, ay, bx, by, ax, ay, bx, by, ax, by});
  });
  glBindBuffer(GL_ARRAY_BUFFER, uiLayerVbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(cells.size() * sizeof(float)), cells.data(), GL_STATIC_DRAW);
  uiLayerVerts = GLsizei(cells.size() / 2);
  uiLayerValid = true;
}

void UiPass::CompositeUiLayer() {
  if (uiLayerVerts == 0) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, uiLayerTex);
  uiLayer.Use();
  uiLayer.Set("uLayer", 0);
  uiLayer.Set("uRef", letterbox.uiSize);
  uiLayer.Set("uOrigin", letterbox.GlViewportOrigin());
  glBindVertexArray(uiLayerVao);
  glDrawArrays(GL_TRIANGLES, 0, uiLayerVerts);
  stats.drawCalls++;
  stats.triangles += uiLayerVerts / 3;
}

bool UiPass::GroupUi(size_t quads) {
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

bool UiPass::BakePictures() {
  std::vector<PictureCells::Bake> pending = pictureCells.TakePending();
  if (pending.empty() && !clearPictureAtlas) return false;
  GLint drawFbo = 0, vp[4], box[4];
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
  glGetIntegerv(GL_VIEWPORT, vp);
  glGetIntegerv(GL_SCISSOR_BOX, box);
  GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  int size = pictureCells.AtlasSize();
  stats.uiRedrawn = true;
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

}  // namespace gf::render
