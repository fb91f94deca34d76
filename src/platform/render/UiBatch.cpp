/*
 * Turns a list of UI commands into quads of four vertices, in list order, and assigns pictures
 * their cells in an atlas. Build sends each command to its Add method, which emits the shadow
 * first and then the body through Quad. PictureCells reuses a cell per picture and size step and
 * queues new ones; these must be taken with TakePending and baked before the quads are drawn. When
 * Build returns false a picture found no room, and after a Reset the vertices have to be built
 * afresh, since their cells may be given away again.
 */
#include "platform/render/UiBatch.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"

namespace gf::render {
namespace {

// Cosine and sine, worked out once per command. With y pointing down, positive degrees turn
// clockwise on screen.
glm::vec2 Rotation(float degrees) {
  float r = glm::radians(degrees);
  return {std::cos(r), std::sin(r)};
}

glm::vec4 Faded(glm::vec4 c, float alpha) { return {c.r, c.g, c.b, std::clamp(c.a * alpha, 0.f, 1.f)}; }

}  // namespace

// The margin enlarges the quad but not `half`, which stays the true shape size for the shader. uv0
// and uv1 belong to the enlarged corners.
void UiBatch::Quad(std::vector<UiVertex>& out, const Placement& at, glm::vec2 offset, glm::vec2 half, float margin,
                   glm::vec2 uv0, glm::vec2 uv1, glm::vec4 color, glm::vec4 color2, glm::vec4 params, glm::vec4 kind) {
  static const glm::vec2 corners[4] = {{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}};
  for (int i = 0; i < 4; ++i) {
    glm::vec2 local = corners[i] * (half + glm::vec2(margin));
    glm::vec2 p = offset + local;  // about the placement's centre, before rotation
    UiVertex v;
    // The offset turns with the quad: a shadow offset of (0, 4) on a panel rotated by 90 degrees
    // ends up at (-4, 0).
    v.pos = at.center + glm::vec2(p.x * at.rot.x - p.y * at.rot.y, p.x * at.rot.y + p.y * at.rot.x);
    v.local = local;
    v.half = half;
    v.uv = glm::vec2(corners[i].x < 0 ? uv0.x : uv1.x, corners[i].y < 0 ? uv0.y : uv1.y);
    v.color = color;
    v.color2 = color2;
    v.params = params;
    v.kind = kind;
    out.push_back(v);
  }
}

void UiBatch::AddPanel(const UiList::Command& c, std::vector<UiVertex>& out) {
  const PanelStyle& s = c.panel;
  float alpha = c.groupAlpha * s.alpha;
  // The absolute value lets a rect with swapped corners draw as usual.
  glm::vec2 half = glm::abs(c.rect.Size()) * 0.5f;
  if (alpha <= 0.f || half.x <= 0.f || half.y <= 0.f) return;
  Placement at{c.rect.Center(), Rotation(s.rotation)};
  float radius = std::max(s.cornerRadius, 0.f);
  glm::vec4 fill(float(s.fill), std::clamp(s.fillAmount, 0.f, 1.f), 0.f, 0.f);
  glm::vec4 kindPanel(kPanel, fill.x, fill.y, 0.f);
  if (s.shadow > 0.f && s.shadowColor.a > 0.f) {
    // The blur fades out within `shadow` of the edge.
    Quad(out, at, s.shadowOffset, half, s.shadow + 1.f, {}, {}, Faded(s.shadowColor, alpha), glm::vec4(0.f),
         {radius, 0.f, s.shadow, 0.f}, glm::vec4(kShadow, fill.x, fill.y, 0.f));
  }
  glm::vec4 top = Faded(s.color, alpha);
  glm::vec4 bottom = s.bottomColor ? Faded(*s.bottomColor, alpha) : top;
  size_t first = out.size();
  Quad(out, at, {0.f, 0.f}, half, 1.f, {}, {}, top, Faded(s.outlineColor, alpha), {radius, std::max(s.outlineWidth, 0.f), 0.f, 0.f},
       kindPanel);
  if (s.bottomColor) {
    // Corners 2 and 3 are the lower ones; spread the gradient over the rect, not the margin.
    float h = half.y * 2.f;
    for (int i = 0; i < 4; ++i) {
      // local.y is unrotated, so the gradient turns with the panel. With half.y 50 the top corner
      // sits at -51, giving -0.01, clamped to 0.
      float t = std::clamp((out[first + i].local.y + half.y) / h, 0.f, 1.f);
      out[first + i].color = glm::mix(top, bottom, t);
    }
  }
}

bool UiBatch::AddPicture(const UiList::Command& c, float pixelsPerUnit, std::vector<UiVertex>& out) {
  const PictureStyle& s = c.picture;
  float alpha = c.groupAlpha * s.alpha;
  glm::vec2 rectHalf = glm::abs(c.rect.Size()) * 0.5f;
  float half = std::min(rectHalf.x, rectHalf.y);  // pictures are square, centred in the rect
  // Nothing to draw counts as fitted; false is kept for a full atlas.
  if (alpha <= 0.f || half <= 0.f) return true;
  int start = pictures_.Find(c.id);
  if (start < 0) {
    // insert reports true the first time only, so an unknown id is logged once, not every frame.
    if (reported_.insert(c.id).second) log::Error("ui picture '", c.id, "': no picture has that id");
    start = pictures_.missing;
  }
  PictureCells::Cell cell;
  float extent = PictureCells::kExtent;
  if (!cells_.Find(start, 2.f * half * extent * pixelsPerUnit, cell)) return false;
  float atlas = float(cells_.AtlasSize());
  glm::vec2 uv0 = layout_.pictureOffset + glm::vec2(cell.origin) / atlas * layout_.pictureScale;
  glm::vec2 uv1 = layout_.pictureOffset + glm::vec2(cell.origin + cell.size) / atlas * layout_.pictureScale;
  Placement at{c.rect.Center(), Rotation(s.rotation)};
  glm::vec4 kind(kPicture, float(s.fill), std::clamp(s.fillAmount, 0.f, 1.f), 0.f);
  // Brings the quad's outer edge to half * extent, the area the cell was sized for, so the picture
  // keeps its scale.
  float margin = half * (extent - 1.f);
  if (s.shadowColor.a > 0.f) {
    // The 1 in params.y makes the shader use the picture's alpha alone, a silhouette in the shadow
    // colour.
    Quad(out, at, s.shadowOffset, glm::vec2(half), margin, uv0, uv1, Faded(s.shadowColor, alpha), glm::vec4(0.f),
         {0.f, 1.f, 0.f, 0.f}, kind);
  }
  Quad(out, at, {0.f, 0.f}, glm::vec2(half), margin, uv0, uv1, Faded(s.color, alpha), glm::vec4(0.f), {0.f, 0.f, 0.f, 0.f}, kind);
  return true;
}

void UiBatch::AddText(const UiList::Command& c, float pixelsPerUnit, std::vector<UiVertex>& out) {
  const TextStyle& s = c.text;
  float alpha = c.groupAlpha * s.alpha;
  if (alpha <= 0.f || s.size <= 0.f || c.id.empty()) return;
  TextLayout layout = LayoutText(atlas_, c.id, c.rect, s);
  if (layout.glyphs.empty()) return;
  Placement at{c.rect.Center(), Rotation(s.rotation)};
  float unitsPerAtlasPixel = s.size / float(FontAtlas::kBasePixels);
  // At twice kBasePixels and 1.5 pixels per unit, one atlas pixel spans 2 units and 3 screen
  // pixels.
  float screenPerAtlas = unitsPerAtlasPixel * pixelsPerUnit;
  // The distance field reaches kPadding atlas pixels; outlines and blur must stay inside it.
  float reach = FontAtlas::kPadding - 1.f;
  float outline = std::clamp(s.outlineWidth / unitsPerAtlasPixel, 0.f, reach);
  glm::vec4 outlineColor = outline > 0.f ? Faded(s.outlineColor, alpha) : glm::vec4(0.f);
  auto emit = [&](glm::vec2 shift, glm::vec4 color, glm::vec4 color2, float soft) {
    // The glyph cells carry the field's whole reach; cut them down to what this style shows
    // (ink, outline, blur and a pixel of smoothing) so fewer pixels are shaded.
    float keep = outline + soft + 1.5f / std::max(screenPerAtlas, 1e-3f);
    float trim = std::max(0.f, float(FontAtlas::kPadding) - keep);
    // The same trim in UI units and in texture coordinates; cutting only one would stretch the
    // glyph.
    glm::vec2 trimUnits(trim * unitsPerAtlasPixel), trimUv(trim / float(atlas_.Size()));
    for (const LaidGlyph& g : layout.glyphs) {
      glm::vec2 half = (g.max - g.min) * 0.5f - trimUnits;
      if (half.x <= 0.f || half.y <= 0.f) continue;
      glm::vec2 centre = (g.min + g.max) * 0.5f - at.center + shift;
      glm::vec2 uv0 = layout_.glyphOffset + (g.uv0 + trimUv) * layout_.glyphScale;
      glm::vec2 uv1 = layout_.glyphOffset + (g.uv1 - trimUv) * layout_.glyphScale;
      Quad(out, at, centre, half, 0.f, uv0, uv1, color, color2, {screenPerAtlas, outline, soft, 0.f},
           glm::vec4(kGlyph, 0.f, 1.f, 0.f));
    }
  };
  // The whole text's shadow goes out before its ink, so no letter is darkened by its neighbour's
  // shadow.
  if (s.shadowColor.a > 0.f) {
    glm::vec4 sc = Faded(s.shadowColor, alpha);
    float soft = std::clamp(s.shadowSoftness / unitsPerAtlasPixel, 0.f, reach - outline);
    emit(s.shadowOffset, sc, sc, soft);
  }
  emit({0.f, 0.f}, Faded(s.color, alpha), outlineColor, 0.f);
}

bool UiBatch::Build(const UiList& list, float pixelsPerUnit, std::vector<UiVertex>& out) {
  bool fitted = true;
  for (const UiList::Command& c : list.Commands()) {
    switch (c.kind) {
      case UiList::Kind::Panel: AddPanel(c, out); break;
      // AddPicture stands before && so that it still runs after an earlier picture failed.
      case UiList::Kind::Picture: fitted = AddPicture(c, pixelsPerUnit, out) && fitted; break;
      case UiList::Kind::Text: AddText(c, pixelsPerUnit, out); break;
    }
  }
  return fitted;
}

// 35 pixels still takes the 32 step (limit 35.2), 36 takes 48, and anything beyond the table gets
// 384.
int PictureCells::StepFor(float pixels) {
  static const int steps[] = {16, 24, 32, 48, 64, 96, 128, 192, 256, 384};
  for (int s : steps)
    if (pixels <= s * 1.1f) return s;  // a little minification is sharper than blowing up
  return steps[std::size(steps) - 1];
}

bool PictureCells::Find(int start, float pixels, Cell& out) {
  int step = std::min(StepFor(pixels), size_);
  // Picture start in the high half, step in the low half: one picture may hold a cell per step.
  uint64_t key = (uint64_t(uint32_t(start)) << 32) | uint32_t(step);
  auto it = cells_.find(key);
  if (it != cells_.end()) {
    out = it->second;
    return true;
  }
  // Shelf packing with a pixel of space so filtering never reads a neighbour.
  if (shelfX_ + step + 1 > size_) {
    // The next shelf begins below the tallest cell of this one; the width left over is given up.
    shelfY_ += shelfH_ + 1;
    shelfX_ = 1;
    shelfH_ = 0;
  }
  // A failure neither caches nor queues anything, so a smaller cell may still fit later.
  if (shelfY_ + step + 1 > size_) return false;
  Cell cell{{shelfX_, shelfY_}, step};
  shelfX_ += step + 1;
  shelfH_ = std::max(shelfH_, step);
  cells_.emplace(key, cell);
  pending_.push_back({start, cell});
  out = cell;
  return true;
}

std::vector<PictureCells::Bake> PictureCells::TakePending() {
  std::vector<Bake> p;
  // The swap empties the queue, so each bake is handed out once.
  p.swap(pending_);
  return p;
}

void PictureCells::Reset() {
  cells_.clear();
  pending_.clear();
  // Starting at 1 keeps the spare pixel along the atlas border too.
  shelfX_ = shelfY_ = 1;
  shelfH_ = 0;
}

}  // namespace gf::render
