// Framebuffer to PNG.
#include "frontend/screenshot.h"

#include <cstring>
#include <string_view>
#include <vector>

#include <stb_image_write.h>  // the implementation comes with libstb

#include "frontend/gl.h"

namespace rf {

// Reads the framebuffer's pixels, turns their rows the right way up and hands the encoded PNG to
// `out`; an empty size or a failed encoding gives false.
bool SaveFramebufferPng(OutputFile& out, int width, int height) {
  if (width <= 0 || height <= 0)
    return false;
  const size_t stride = static_cast<size_t>(width) * 3;
  std::vector<unsigned char> pixels(stride * static_cast<size_t>(height));
  // The buffer has no padding at its row ends; the default alignment of 4 would stretch a row of 5
  // pixels from 15 bytes to 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  // GL's rows run bottom to top, a PNG's top to bottom.
  std::vector<unsigned char> row(stride);
  // Swaps rows from both ends inwards; of 5 rows, the middle one stays.
  for (int y = 0; y < height / 2; ++y) {
    unsigned char* a = pixels.data() + static_cast<size_t>(y) * stride;
    unsigned char* b = pixels.data() + static_cast<size_t>(height - 1 - y) * stride;
    std::memcpy(row.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, row.data(), stride);
  }
  stbi_write_png_compression_level = 9;
  const auto write = [](void* file, void* bytes, int size) {
    static_cast<OutputFile*>(file)->Write(
        std::string_view(static_cast<const char*>(bytes), static_cast<size_t>(size)));
  };
  return stbi_write_png_to_func(write, &out, width, height, 3, pixels.data(),
                                static_cast<int>(stride)) != 0;
}

}  // namespace rf
