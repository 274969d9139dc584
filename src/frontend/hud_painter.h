// Draws Dear ImGui's lists of the texts and controls with OpenGL, doing each frame only what the
// frame needs: one program, vertex array and pair of buffers kept for the run, every list of the
// frame copied into one vertex and one index array, uploaded only when they differ from what the
// buffers hold (a board where nothing is touched draws the same controls frame after frame), and
// no state read back from the driver (on the web each read can wait for the GPU).
#pragma once

#include <cstdint>
#include <vector>

#include <imgui.h>

#include "frontend/gl.h"

namespace rf {

class HudPainter {
 public:
  HudPainter() = default;
  HudPainter(const HudPainter&) = delete;
  HudPainter& operator=(const HudPainter&) = delete;
  ~HudPainter();

  // Compiles the program and makes the buffers, in the current context. False if it fails.
  bool Init();
  // The fonts' atlas as drawn from now on: its coverage, a byte a pixel. Returns its texture.
  ImTextureID SetAtlas(const unsigned char* coverage, int width, int height);
  // Draws the frame's lists into the bound framebuffer of that many pixels.
  void Paint(const ImDrawData& data, int framebufferWidth, int framebufferHeight);

 private:
  void Gather(const ImDrawData& data);
  void Upload();
  void DrawCommands(const ImDrawData& data, int framebufferHeight);

  GLuint program_ = 0, vertexArray_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0, atlas_ = 0;
  GLint projection_ = -1;
  size_t vertexCapacity_ = 0, indexCapacity_ = 0;  // in the buffers, elements
  std::vector<ImDrawVert> vertices_;               // this frame's lists, end to end
  std::vector<uint32_t> indices_;                  // into vertices_
  std::vector<ImDrawVert> uploadedVertices_;       // what the buffers hold
  std::vector<uint32_t> uploadedIndices_;
  float projected_[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // the display the projection was set for
};

}  // namespace rf
