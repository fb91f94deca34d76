#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render/UiList.h"

namespace gf::render {

// Default fonts (Debian's fonts-dejavu-core).
inline constexpr const char* kDefaultFontRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDefaultFontBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

std::vector<uint32_t> DecodeUtf8(std::string_view s);  // bad bytes become U+FFFD

// Signed-distance glyphs of a regular and a bold TrueType font packed into one R8 atlas,
// added as text first needs them. Metrics are in em units (1 = the font size).
class FontAtlas {
 public:
  static constexpr int kRegular = 0;
  static constexpr int kBold = 1;
  static constexpr int kBasePixels = 48;   // glyph size in the atlas, pixels per em
  static constexpr int kPadding = 8;       // distance field reach, atlas pixels
  static constexpr float kDistScale = 16;  // atlas value steps per pixel of distance
  static constexpr int kOnEdge = 128;

  struct Glyph {
    glm::vec2 uv0{0.f}, uv1{0.f};
    glm::vec2 offset{0.f};  // top-left corner from the pen on the baseline, y down
    glm::vec2 size{0.f};
    float advance = 0.f;
    bool visible = false;  // false for spaces
  };

  // Throws std::runtime_error naming the file when a font cannot be read.
  FontAtlas(const std::string& regularPath, const std::string& boldPath, int atlasSize = 1024);
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  const Glyph& Get(int font, uint32_t codepoint);
  float Kern(int font, uint32_t left, uint32_t right) const;
  float Ascent(int font) const;
  float Descent(int font) const;  // negative
  float LineHeight(int font) const;

  int Size() const { return size_; }
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  bool Dirty() const { return dirtyEnd_ > dirtyBegin_; }
  // The rows glyphs were drawn into since the last ClearDirty: only they need uploading.
  int DirtyBegin() const { return dirtyBegin_; }
  int DirtyEnd() const { return dirtyEnd_; }
  void ClearDirty() { dirtyBegin_ = dirtyEnd_ = 0; }
  int GlyphCount() const { return int(glyphs_.size()); }

 struct Face;  // one loaded font (defined in Font.cpp)

 private:
  bool Place(int w, int h, int& x, int& y);
  std::unique_ptr<Face> faces_[2];
  int size_;
  std::vector<uint8_t> pixels_;
  std::unordered_map<uint64_t, Glyph> glyphs_;
  int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
  int dirtyBegin_ = 0, dirtyEnd_ = 0;  // all rows at first: the atlas starts cleared
  bool fullWarned_ = false;
};

// Text laid out in UI units inside a rect (before the style's rotation).
struct LaidGlyph {
  glm::vec2 min{0.f}, max{0.f};
  glm::vec2 uv0{0.f}, uv1{0.f};
};
struct TextLayout {
  std::vector<LaidGlyph> glyphs;
  glm::vec2 size{0.f};  // widest line × height of the lines
  int lines = 0;
};

TextLayout LayoutText(FontAtlas& atlas, std::string_view text, const Rect& rect, const TextStyle& style);
// Width of the widest line and height of all lines; wraps at `wrapWidth` when it is > 0.
glm::vec2 MeasureText(FontAtlas& atlas, std::string_view text, float size, bool bold, float wrapWidth = 0.f,
                      float lineSpacing = 1.f);

// A text as it fits a box: the largest size from `size` down to `floorSize` at which it fits
// (wrapped to the box's width when `wrap`), and at the floor a text still too big cut short
// with an ellipsis.
struct FittedText {
  std::string text;
  float size = 0.f;
  bool atFloor = false;  // needed the floor size (to fit, or even with the cut)
  bool cut = false;      // ends in an ellipsis that is not its own
  glm::vec2 extent{0.f};  // as MeasureText gives it, at `size`
};
FittedText FitText(FontAtlas& atlas, std::string_view text, float size, float floorSize, bool bold, bool wrap, glm::vec2 box,
                   float lineSpacing = 1.f);

}  // namespace gf::render
