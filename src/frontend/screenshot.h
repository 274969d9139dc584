// Saving what the window shows as a PNG file.
#pragma once

#include <string>

namespace rf {

// Reads the current framebuffer (width x height drawable pixels) and writes it as an opaque PNG.
bool SaveFramebufferPng(const std::string& path, int width, int height);

}  // namespace rf
