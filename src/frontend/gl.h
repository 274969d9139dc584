// OpenGL 3.3 core entry points, linked directly (no loader).
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

namespace rf {

// The GLSL header the shaders and Dear ImGui's backend share.
inline constexpr const char* kGlslVersion = "#version 330 core";

}  // namespace rf
