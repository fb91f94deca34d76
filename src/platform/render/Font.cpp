/*
 * Turns UTF-8 text into positioned quads over a glyph atlas that fills as text asks for
 * characters. FitText measures through MeasureText, and MeasureText and LayoutText both split with
 * BreakLines, so they agree on lines and heights. All of them reach FontAtlas::Get, which
 * rasterizes a glyph on first request and caches it, so even measuring can change the pixels and
 * the dirty rows. Metrics stay in em units until a text size multiplies them.
 */
#include "platform/render/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/core/Log.h"

namespace gf::render {

// A sequence that is cut off, broken, or decodes to a surrogate or a value past 0x10FFFF yields
// one U+FFFD and moves on by a single byte, so the bytes after it are read afresh and a good
// character there survives.
std::vector<uint32_t> DecodeUtf8(std::string_view s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The lead byte keeps 5, 4 or 3 payload bits for 1, 2 or 3 extra bytes. For C3 A9: C3 & 1F =
    // 3, then (3 << 6) | 29 = E9.
    uint32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 2) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

// info keeps a pointer into data, so data must stay alive and unresized for as long as info is
// used.
struct FontAtlas::Face {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  float emScale = 0.f;  // font units to em
  float ascent = 0.f, descent = 0.f, lineGap = 0.f;
};

namespace {

std::unique_ptr<FontAtlas::Face> LoadFace(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("font " + path + ": cannot open the file");
  auto face = std::make_unique<FontAtlas::Face>();
  face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // stb_truetype takes no length, so a file under 12 bytes is refused before its header is read.
  int offset = face->data.size() >= 12 ? stbtt_GetFontOffsetForIndex(face->data.data(), 0) : -1;
  if (offset < 0 || !stbtt_InitFont(&face->info, face->data.data(), offset))
    throw std::runtime_error("font " + path + ": not a TrueType font");
  face->emScale = stbtt_ScaleForMappingEmToPixels(&face->info, 1.f);
  int a = 0, d = 0, g = 0;
  stbtt_GetFontVMetrics(&face->info, &a, &d, &g);
  face->ascent = a * face->emScale;
  face->descent = d * face->emScale;
  face->lineGap = g * face->emScale;
  return face;
}

}  // namespace

FontAtlas::FontAtlas(const std::string& regularPath, const std::string& boldPath, int atlasSize)
    : size_(atlasSize), pixels_(size_t(atlasSize) * atlasSize, 0), dirtyEnd_(atlasSize) {
  if (atlasSize < 64) throw std::invalid_argument("font atlas size " + std::to_string(atlasSize) + " is too small");
  faces_[kRegular] = LoadFace(regularPath);
  faces_[kBold] = LoadFace(boldPath);
}

FontAtlas::~FontAtlas() = default;

float FontAtlas::Ascent(int font) const { return faces_[font ? 1 : 0]->ascent; }
float FontAtlas::Descent(int font) const { return faces_[font ? 1 : 0]->descent; }
float FontAtlas::LineHeight(int font) const {
  const Face& f = *faces_[font ? 1 : 0];
  return f.ascent - f.descent + f.lineGap;
}

float FontAtlas::Kern(int font, uint32_t left, uint32_t right) const {
  const Face& f = *faces_[font ? 1 : 0];
  return stbtt_GetCodepointKernAdvance(&f.info, int(left), int(right)) * f.emScale;
}

// Fills shelves left to right, then downwards, with a one-texel gap between boxes. In a 64-texel
// atlas, 30×20 boxes land at x = 1 and x = 32; a third would end past 64, so it opens a shelf at y
// = 1 + 20 + 1 = 22. Space left on an earlier shelf is not revisited.
bool FontAtlas::Place(int w, int h, int& x, int& y) {
  if (w + 2 > size_ || h + 2 > size_) return false;
  if (shelfX_ + w + 1 > size_) {  // next shelf
    shelfY_ += shelfH_ + 1;
    shelfX_ = 1;
    shelfH_ = 0;
  }
  if (shelfY_ + h + 1 > size_) return false;
  x = shelfX_;
  y = shelfY_;
  shelfX_ += w + 1;
  shelfH_ = std::max(shelfH_, h);
  return true;
}

// The returned reference survives later insertions, since unordered_map does not move its
// elements. The key holds the font above the code point's 32 bits, so both faces share one map.
const FontAtlas::Glyph& FontAtlas::Get(int font, uint32_t codepoint) {
  font = font ? 1 : 0;
  uint64_t key = (uint64_t(font) << 32) | codepoint;
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;

  Face& f = *faces_[font];
  int index = stbtt_FindGlyphIndex(&f.info, int(codepoint));
  // Excluding '?' ends the recursion when the font lacks that character too; its glyph 0 is then
  // drawn.
  if (index == 0 && codepoint != '?') {
    // Not in the font: show a question mark rather than nothing.
    const Glyph& q = Get(font, '?');
    return glyphs_.emplace(key, q).first->second;
  }
  Glyph g;
  int advance = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&f.info, index, &advance, &lsb);
  g.advance = advance * f.emScale;
  float scale = stbtt_ScaleForMappingEmToPixels(&f.info, float(kBasePixels));
  int w = 0, h = 0, xoff = 0, yoff = 0;
  // A glyph without an outline, such as a space, gives no bitmap and is cached with its advance
  // and visible false. One that the full atlas turns away is cached the same way, so it leaves a
  // gap of the right width and is not tried again.
  unsigned char* sdf = stbtt_GetGlyphSDF(&f.info, scale, index, kPadding, kOnEdge, kDistScale, &w, &h, &xoff, &yoff);
  if (sdf) {
    int x = 0, y = 0;
    if (Place(w, h, x, y)) {
      for (int row = 0; row < h; ++row) std::copy_n(sdf + row * w, w, pixels_.begin() + (size_t(y + row) * size_ + x));
      g.uv0 = glm::vec2(x, y) / float(size_);
      g.uv1 = glm::vec2(x + w, y + h) / float(size_);
      // w, h and the offsets include the padding, so a quad is larger than its ink: 40 atlas
      // pixels become 40 / 48 = 0.83 em.
      g.offset = glm::vec2(xoff, yoff) / float(kBasePixels);
      g.size = glm::vec2(w, h) / float(kBasePixels);
      g.visible = true;
      // Begin must be set before end. After ClearDirty both are 0, and with begin at y Dirty() is
      // still false, so end starts over at y + h: a 20-high glyph at y = 22 gives rows 22 to 42.
      dirtyBegin_ = Dirty() ? std::min(dirtyBegin_, y) : y;
      dirtyEnd_ = Dirty() ? std::max(dirtyEnd_, y + h) : y + h;
    } else if (!fullWarned_) {
      log::Warn("font atlas is full (", glyphs_.size(), " glyphs); further new characters are left out");
      fullWarned_ = true;
    }
    stbtt_FreeSDF(sdf, nullptr);
  }
  return glyphs_.emplace(key, g).first->second;
}

namespace {

struct Line {
  std::vector<uint32_t> cps;
  float width = 0.f;
};

float Advance(FontAtlas& atlas, int font, const std::vector<uint32_t>& cps, size_t from, size_t to) {
  float w = 0.f;
  for (size_t i = from; i < to; ++i) {
    w += atlas.Get(font, cps[i]).advance;
    if (i + 1 < to) w += atlas.Kern(font, cps[i], cps[i + 1]);
  }
  return w;
}

// Lines in em units: split at newlines, and at spaces to fit `wrapEm` when it is > 0.
std::vector<Line> BreakLines(FontAtlas& atlas, int font, std::string_view text, float wrapEm) {
  std::vector<uint32_t> cps = DecodeUtf8(text);
  std::vector<Line> lines;
  size_t start = 0;
  // i runs one past the end so that the last paragraph is closed without a newline; text ending in
  // a newline gets an empty last line.
  for (size_t i = 0; i <= cps.size(); ++i) {
    if (i < cps.size() && cps[i] != '\n') continue;
    // One paragraph [start, i).
    size_t lineStart = start;
    size_t lastSpace = std::string::npos;
    for (size_t k = start; k < i; ++k) {
      if (cps[k] == ' ') lastSpace = k;
      // The line breaks at the latest space, which is dropped. With advances of 1 em and a wrap of
      // 5, "aaa bbb" overflows at k = 5 and splits at index 3. A word with no space before it on
      // its line runs over the width instead of being split.
      if (wrapEm > 0.f && Advance(atlas, font, cps, lineStart, k + 1) > wrapEm && lastSpace != std::string::npos &&
          lastSpace > lineStart) {
        lines.push_back({std::vector<uint32_t>(cps.begin() + lineStart, cps.begin() + lastSpace), 0.f});
        lineStart = lastSpace + 1;
        lastSpace = std::string::npos;
      }
    }
    lines.push_back({std::vector<uint32_t>(cps.begin() + lineStart, cps.begin() + i), 0.f});
    start = i + 1;
  }
  for (Line& l : lines) l.width = Advance(atlas, font, l.cps, 0, l.cps.size());
  return lines;
}

}  // namespace

glm::vec2 MeasureText(FontAtlas& atlas, std::string_view text, float size, bool bold, float wrapWidth, float lineSpacing) {
  if (text.empty() || size <= 0.f) return glm::vec2(0.f);
  int font = bold ? FontAtlas::kBold : FontAtlas::kRegular;
  std::vector<Line> lines = BreakLines(atlas, font, text, wrapWidth > 0.f ? wrapWidth / size : 0.f);
  float w = 0.f;
  for (const Line& l : lines) w = std::max(w, l.width);
  float lineH = atlas.LineHeight(font) * lineSpacing;
  // Line steps lie between baselines, so n lines take n - 1 of them plus one ascent and descent.
  // With ascent 0.9, descent -0.2, no gap and spacing 1, two lines are 2.2 em high.
  float h = (lines.size() - 1) * lineH + (atlas.Ascent(font) - atlas.Descent(font));
  return glm::vec2(w, h) * size;
}

TextLayout LayoutText(FontAtlas& atlas, std::string_view text, const Rect& rect, const TextStyle& style) {
  TextLayout out;
  if (text.empty() || style.size <= 0.f) return out;
  int font = style.bold ? FontAtlas::kBold : FontAtlas::kRegular;
  float s = style.size;
  std::vector<Line> lines = BreakLines(atlas, font, text, style.wrap ? rect.Size().x / s : 0.f);
  float lineH = atlas.LineHeight(font) * style.lineSpacing * s;
  float blockH = (lines.size() - 1) * lineH + (atlas.Ascent(font) - atlas.Descent(font)) * s;
  float top = style.valign == VAlign::Top      ? rect.min.y
              : style.valign == VAlign::Bottom ? rect.max.y - blockH
                                               : rect.Center().y - blockH * 0.5f;
  out.lines = int(lines.size());
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& line = lines[li];
    float w = line.width * s;
    out.size.x = std::max(out.size.x, w);
    float x = style.align == Align::Left ? rect.min.x : style.align == Align::Right ? rect.max.x - w : rect.Center().x - w * 0.5f;
    float baseline = top + atlas.Ascent(font) * s + li * lineH;
    for (size_t i = 0; i < line.cps.size(); ++i) {
      const FontAtlas::Glyph& g = atlas.Get(font, line.cps[i]);
      if (g.visible) {
        LaidGlyph lg;
        lg.min = glm::vec2(x, baseline) + g.offset * s;
        lg.max = lg.min + g.size * s;
        lg.uv0 = g.uv0;
        lg.uv1 = g.uv1;
        out.glyphs.push_back(lg);
      }
      x += g.advance * s;
      // The same sum as Advance, so the pen ends at the width used for the alignment.
      if (i + 1 < line.cps.size()) x += atlas.Kern(font, line.cps[i], line.cps[i + 1]) * s;
    }
  }
  out.size.y = blockH;
  return out;
}

namespace {
bool Fits(glm::vec2 extent, glm::vec2 box) {
  // Half a unit of slack: layouts are in whole units, measurements are not.
  return extent.x <= box.x + 0.5f && extent.y <= box.y + 0.5f;
}
}  // namespace

FittedText FitText(FontAtlas& atlas, std::string_view text, float size, float floorSize, bool bold, bool wrap, glm::vec2 box,
                   float lineSpacing) {
  FittedText out;
  out.text = std::string(text);
  out.size = size;
  floorSize = std::min(floorSize, size);
  auto measure = [&](std::string_view t, float s) { return MeasureText(atlas, t, s, bold, wrap ? box.x : 0.f, lineSpacing); };
  out.extent = measure(text, size);
  if (text.empty() || size <= 0.f || Fits(out.extent, box)) return out;
  // One line scales with its size; wrapped lines reflow, so they step down.
  float s = size;
  // Something overflows here, so k is below 1: 200×20 at size 30 in a 100×40 box gives k = 0.5 and
  // size 14.985, unless the floor is higher. The loop below then shrinks by 6% a step, and its max
  // stops it exactly at the floor.
  if (!wrap) {
    float k = std::min(box.x / std::max(out.extent.x, 1e-3f), box.y / std::max(out.extent.y, 1e-3f));
    s = std::max(floorSize, size * k * 0.999f);
  }
  while (s > floorSize && !Fits(measure(text, s), box)) s = std::max(floorSize, s * 0.94f);
  out.size = s;
  out.extent = measure(text, s);
  out.atFloor = s <= floorSize;
  if (Fits(out.extent, box)) return out;
  // At the floor and still too big: whole code points off the end until it fits with "…".
  std::vector<uint32_t> cps = DecodeUtf8(text);
  // The cut text is rebuilt from code points, so bad bytes come out as U+FFFD; spaces before the
  // ellipsis are dropped.
  auto encode = [](const std::vector<uint32_t>& v, size_t n) {
    std::string o;
    for (size_t i = 0; i < n; ++i) {
      uint32_t c = v[i];
      if (c < 0x80) o += char(c);
      else if (c < 0x800) o += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
      else if (c < 0x10000) o += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
      else o += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    }
    while (!o.empty() && o.back() == ' ') o.pop_back();
    return o + "\u2026";
  };
  size_t n = cps.size();
  while (n > 0) {
    --n;
    std::string t = encode(cps, n);
    out.extent = measure(t, s);
    // At n == 0 the ellipsis alone is taken even if the box is too small for it, which ends the
    // search.
    if (Fits(out.extent, box) || n == 0) {
      out.text = t;
      break;
    }
  }
  out.cut = true;
  return out;
}

}  // namespace gf::render
