#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace gf::render {

// RGBA8 pixels, top row first.
struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  bool Empty() const { return width <= 0 || height <= 0; }
  glm::u8vec4 At(int x, int y) const;      // clamped to the image
  glm::vec4 ColorAt(int x, int y) const;   // 0..1
  // Mean colour over a rectangle of pixels (clamped), 0..1.
  glm::vec4 Mean(int x0, int y0, int x1, int y1) const;
  // Writes a PNG; false (with an error logged naming the path) when it cannot.
  bool SavePng(const std::string& path) const;
};

}  // namespace gf::render
