#pragma once
#include <glm/glm.hpp>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/Font.h"
#include "platform/render/Pictures.h"
#include "platform/render/UiList.h"

namespace gf::render {

// One corner of a UI quad as the UI shader reads it.
struct UiVertex {
  glm::vec2 pos{0.f};    // UI units on the reference screen
  glm::vec2 local{0.f};  // from the shape's centre, before rotation, y down
  glm::vec2 half{0.f};   // the shape's half size
  glm::vec2 uv{0.f};     // glyph atlas
  glm::vec4 color{0.f};
  glm::vec4 color2{0.f};  // outline
  glm::vec4 params{0.f};  // per kind, see the UI shader
  glm::vec4 kind{0.f};    // kind, fill mode, fill amount
};

// Where baked pictures sit in the picture atlas. Pictures are drawn from their shapes once per
// size step into the atlas; the UI then samples them like any texture.
class PictureCells {
 public:
  static constexpr float kExtent = 1.06f;  // picture units across half a cell (round ends reach past 1)
  struct Cell {
    glm::ivec2 origin{0};
    int size = 0;
  };
  struct Bake {
    int start;  // first texel of the picture
    Cell cell;
  };

  explicit PictureCells(int atlasSize) : size_(atlasSize) {}
  // The cell of the picture at `start` drawn about `pixels` across; a new one is queued for
  // baking. False when the atlas has no room left.
  bool Find(int start, float pixels, Cell& out);
  std::vector<Bake> TakePending();
  void Reset();  // forget every cell (the atlas is redrawn as pictures are asked for again)
  int AtlasSize() const { return size_; }
  static int StepFor(float pixels);  // the baked size used for a picture this many pixels across

 private:
  int size_;
  std::unordered_map<uint64_t, Cell> cells_;
  std::vector<Bake> pending_;
  // Cells start a pixel in: filtering at a cell's edge must read clear texels, not the glyphs
  // next door.
  int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
};

// Turns UI commands into quads of one vertex format: panels, soft shadows, pictures and glyphs
// (the renderer draws them in runs by the version of the UI shader each needs).
class UiBatch {
 public:
  enum QuadKind { kPanel = 0, kShadow = 1, kPicture = 2, kGlyph = 3 };

  UiBatch(FontAtlas& atlas, const pictures::Encoded& pictures, PictureCells& cells)
      : atlas_(atlas), pictures_(pictures), cells_(cells) {}
  // Glyphs and pictures share one texture: where each atlas sits in it (uv = offset + uv * scale).
  struct TextureLayout {
    glm::vec2 glyphOffset{0.f}, glyphScale{1.f};
    glm::vec2 pictureOffset{0.f}, pictureScale{1.f};
  };
  void SetTextureLayout(const TextureLayout& t) { layout_ = t; }
  // Appends four vertices a quad; `pixelsPerUnit` is the view's scale. False when the picture
  // atlas ran out of room (the pictures that did not fit are left out).
  bool Build(const UiList& list, float pixelsPerUnit, std::vector<UiVertex>& out);

 private:
  struct Placement {
    glm::vec2 center;
    glm::vec2 rot;  // cos, sin
  };
  void Quad(std::vector<UiVertex>& out, const Placement& at, glm::vec2 offset, glm::vec2 half, float margin,
            glm::vec2 uv0, glm::vec2 uv1, glm::vec4 color, glm::vec4 color2, glm::vec4 params, glm::vec4 kind);
  void AddPanel(const UiList::Command& c, std::vector<UiVertex>& out);
  bool AddPicture(const UiList::Command& c, float pixelsPerUnit, std::vector<UiVertex>& out);
  void AddText(const UiList::Command& c, float pixelsPerUnit, std::vector<UiVertex>& out);

  FontAtlas& atlas_;
  const pictures::Encoded& pictures_;
  PictureCells& cells_;
  TextureLayout layout_;
  std::set<std::string> reported_;
};

}  // namespace gf::render
