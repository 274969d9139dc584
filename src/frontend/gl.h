// OpenGL entry points: desktop OpenGL 3.3 core, linked directly (no loader), or OpenGL ES 3.0
// (WebGL 2) in the web build. The shaders are written for both.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
#endif

namespace rf {

#ifdef __EMSCRIPTEN__
// The GLSL version Dear ImGui's backend compiles its shaders with.
inline constexpr const char* kGlslVersion = "#version 300 es";
// What every shader of the renderer starts with.
inline constexpr const char* kShaderHeader =
    "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n";
#else
inline constexpr const char* kGlslVersion = "#version 330 core";
inline constexpr const char* kShaderHeader = "#version 330 core\n";
#endif

}  // namespace rf
