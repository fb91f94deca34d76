/*
 * Reads single pixels and averages from an RGBA8 image and saves it as a PNG. Coordinates outside
 * the image are clamped to its edge, so only an empty image needs an answer of its own: zeros, or
 * a refused save.
 */
#include "platform/render/Image.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/core/Log.h"

namespace gf::render {

glm::u8vec4 PixelImage::At(int x, int y) const {
  if (Empty()) return glm::u8vec4(0);
  x = std::clamp(x, 0, width - 1);
  y = std::clamp(y, 0, height - 1);
  const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

glm::vec4 PixelImage::ColorAt(int x, int y) const { return glm::vec4(At(x, y)) / 255.f; }

// Both corners are included: x 2 to 4 and y 1 to 2 average 3 × 2 = 6 pixels. The far corner is
// clamped to at least the near one, so n is never 0.
glm::vec4 PixelImage::Mean(int x0, int y0, int x1, int y1) const {
  if (Empty()) return glm::vec4(0.f);
  x0 = std::clamp(x0, 0, width - 1);
  x1 = std::clamp(x1, x0, width - 1);
  y0 = std::clamp(y0, 0, height - 1);
  y1 = std::clamp(y1, y0, height - 1);
  glm::dvec4 sum(0.0);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) sum += glm::dvec4(At(x, y));
  double n = double(x1 - x0 + 1) * (y1 - y0 + 1);
  return glm::vec4(sum / n / 255.0);
}

bool PixelImage::SavePng(const std::string& path) const {
  if (Empty()) {
    log::Error("screenshot ", path, ": there is no frame to save");
    return false;
  }
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  // An error here is not checked, because fopen then fails and is reported.
  if (!dir.empty()) std::filesystem::create_directories(dir, ec);
  // Encoded in memory and written here, each write checked: the library's own file writer
  // ignores a full disk and reports success for a 0-byte file.
  std::string png;
  auto append = [](void* out, void* data, int size) { static_cast<std::string*>(out)->append(static_cast<const char*>(data), size); };
  if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4)) {
    log::Error("screenshot ", path, ": cannot encode the PNG");
    return false;
  }
  errno = 0;
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose stands before ok so that the file is closed even after a short write; buffered data may
  // only fail when it is flushed here.
  ok = f && std::fclose(f) == 0 && ok;
  if (!ok) {
    log::Error("screenshot ", path, ": cannot write the PNG (", errno ? std::strerror(errno) : "unknown error", ")");
    return false;
  }
  return true;
}

}  // namespace gf::render
