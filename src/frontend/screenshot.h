// Saving what the window shows as a PNG file.
#pragma once

#include "session/output_file.h"

namespace rf {

// Reads the current framebuffer (width x height drawable pixels) and writes it to `out` as an
// opaque PNG.
bool SaveFramebufferPng(OutputFile& out, int width, int height);

}  // namespace rf
