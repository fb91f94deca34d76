#pragma once
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

namespace gf::render {

// UI drawing is in reference units: 540×960, origin top left, y down, mapped into the
// letterboxed view. Commands draw in the order they were added.

struct Rect {
  glm::vec2 min{0.f};
  glm::vec2 max{0.f};
  static Rect FromCenter(glm::vec2 c, glm::vec2 size) { return {c - size * 0.5f, c + size * 0.5f}; }
  glm::vec2 Size() const { return max - min; }
  glm::vec2 Center() const { return (min + max) * 0.5f; }
};

enum class Fill { None = 0, Horizontal = 1, Vertical = 2, Radial = 3 };  // left→right, bottom→top, clockwise from 12 o'clock

struct PanelStyle {
  glm::vec4 color{1.f};
  std::optional<glm::vec4> bottomColor = std::nullopt;  // a vertical gradient from `color` at the top
  float cornerRadius = 0.f;
  glm::vec4 outlineColor{0.f};
  float outlineWidth = 0.f;  // drawn inside the edge
  float shadow = 0.f;        // soft drop shadow blur, UI units; 0 for none
  glm::vec4 shadowColor{0.f, 0.f, 0.f, 0.35f};
  glm::vec2 shadowOffset{0.f, 4.f};
  Fill fill = Fill::None;
  float fillAmount = 1.f;
  float rotation = 0.f;  // degrees, clockwise on screen, about the centre
  float alpha = 1.f;
};

struct PictureStyle {
  glm::vec4 color{1.f};  // tints the picture's own colours
  Fill fill = Fill::None;
  float fillAmount = 1.f;
  float rotation = 0.f;
  float alpha = 1.f;
  glm::vec4 shadowColor{0.f};  // a flat copy of the shape behind it, when alpha > 0
  glm::vec2 shadowOffset{0.f, 3.f};
};

enum class Align { Left = 0, Center = 1, Right = 2 };
enum class VAlign { Top = 0, Middle = 1, Bottom = 2 };

struct TextStyle {
  float size = 36.f;  // em size, UI units
  glm::vec4 color{1.f};
  Align align = Align::Center;
  VAlign valign = VAlign::Middle;
  bool bold = true;
  bool wrap = false;  // break lines at spaces to fit the rect's width
  float lineSpacing = 1.f;
  glm::vec4 outlineColor{0.f};
  float outlineWidth = 0.f;  // UI units, around the glyphs
  glm::vec4 shadowColor{0.f};
  glm::vec2 shadowOffset{0.f, 3.f};
  float shadowSoftness = 0.f;  // UI units
  float rotation = 0.f;
  float alpha = 1.f;
};

class UiList {
 public:
  enum class Kind { Panel, Picture, Text };
  struct Command {
    Kind kind;
    Rect rect;
    float groupAlpha;  // product of the pushed group alphas
    PanelStyle panel;
    PictureStyle picture;
    TextStyle text;
    std::string id;  // picture id or text
  };

  void Panel(const Rect& r, const PanelStyle& s);
  void Picture(const Rect& r, std::string id, const PictureStyle& s = {});
  void Text(const Rect& r, std::string text, const TextStyle& s = {});

  // Group alpha: everything added until the matching pop fades by `alpha` (nests).
  void PushAlpha(float alpha);
  void PopAlpha();

  void Clear();
  bool Empty() const { return commands_.empty(); }
  const std::vector<Command>& Commands() const { return commands_; }

 private:
  float GroupAlpha() const { return alphas_.empty() ? 1.f : alphas_.back(); }
  std::vector<Command> commands_;
  std::vector<float> alphas_;
};

}  // namespace gf::render
