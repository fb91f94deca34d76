#pragma once
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gf::render::pictures {

// UI pictures are drawn from signed-distance shapes in the UI shader. A picture is layers
// painted bottom to top; a layer is one colour over a shape built from primitives combined in
// order. Coordinates: the picture's square, x right, y up, from -1 to 1.

enum class Prim { Circle = 0, Box = 1, Segment = 2, Arc = 3, Polygon = 4, Heart = 5, Star = 6, Teeth = 7 };
enum class Op { Union = 0, Subtract = 1, Intersect = 2 };

struct Shape {
  Prim prim = Prim::Circle;
  Op op = Op::Union;
  float p[10] = {};
  std::vector<glm::vec2> points;  // polygons
};

struct Layer {
  glm::vec4 color{1.f};
  std::vector<Shape> shapes;
  float stroke = 0.f;  // > 0 keeps only a band this wide around the shape's edge
};

struct Picture {
  std::string name;
  std::vector<std::string> aliases;
  std::vector<Layer> layers;
};

// The picture set; add new pictures here.
const std::vector<Picture>& Table();
// Drawn for an unknown id.
const Picture& Missing();

// The set as the shader reads it: a float buffer of RGBA texels and where each name starts.
struct Encoded {
  std::vector<float> texels;  // 4 floats each
  std::unordered_map<std::string, int> start;
  int missing = 0;
  int Find(std::string_view name) const;  // -1 when unknown
};
Encoded Encode(const std::vector<Picture>& table);
std::vector<std::string> Names();  // every id, aliases included

}  // namespace gf::render::pictures
