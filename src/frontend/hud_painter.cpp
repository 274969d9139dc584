// Dear ImGui's lists drawn with OpenGL.
#include "frontend/hud_painter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace rf {
namespace {

// Turns Dear ImGui's draw lists into OpenGL calls. Init builds the program, vertex array and
// buffers and must succeed before Paint draws anything; SetAtlas makes the fonts' texture and
// returns the id for it. Paint runs Gather, which merges the lists, Upload, which sends the merged
// arrays when they changed, and DrawCommands, which walks the commands in the same order as Gather
// to find each one's indices.
constexpr GLuint kPosition = 0, kUv = 1, kColor = 2;

constexpr const char* kVertex = R"(
uniform mat4 uProjection;
in vec2 aPosition;
in vec2 aUv;
in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

// The atlas holds coverage only: the glyphs and shapes take their colour from the vertices.
constexpr const char* kFragment = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D uAtlas;
in vec2 vUv;
in vec4 vColor;
out vec4 outColor;
void main() {
  outColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
}
)";

// Puts the #version line first, as GLSL requires. A compile error is not read here; it makes the
// link fail, which LinkProgram checks.
GLuint Compile(GLenum type, const char* body) {
  const std::string source = std::string(kGlslVersion) + "\n" + body;
  const char* text = source.c_str();
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  return shader;
}

GLuint LinkProgram() {
  const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertex);
  const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragment);
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  // Locations take effect at the link, so they are set before it; Init's attribute pointers rely
  // on them.
  glBindAttribLocation(program, kPosition, "aPosition");
  glBindAttribLocation(program, kUv, "aUv");
  glBindAttribLocation(program, kColor, "aColor");
  glLinkProgram(program);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

const void* ByteOffset(size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}

template <typename T>
bool SameElements(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Makes `buffer` (bound to `target`) hold `count` elements of `size` bytes, growing its store
// by at least half again when it is too small, so that a growing HUD reallocates rarely.
void Fill(GLenum target, size_t& capacity, size_t count, size_t size, const void* data) {
  if (count > capacity) {
    // From 1000 elements, a need of 1100 allocates 1500 and a need of 4000 exactly 4000. The new
    // store starts without the old contents, so the caller has to pass the whole array, not just
    // what changed.
    capacity = std::max(count, capacity + capacity / 2);
    glBufferData(target, static_cast<GLsizeiptr>(capacity * size), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(target, 0, static_cast<GLsizeiptr>(count * size), data);
}

// The caps the HUD changes, as they were (answered from the driver's own copy, without waiting).
struct Caps {
  // Each member asks the driver as the struct is made, so a Caps has to be created before the
  // first change.
  GLboolean blend = glIsEnabled(GL_BLEND);
  GLboolean cull = glIsEnabled(GL_CULL_FACE);
  GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
  GLboolean stencil = glIsEnabled(GL_STENCIL_TEST);
  GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
};

void SetCap(GLenum cap, GLboolean on) {
  if (on)
    glEnable(cap);
  else
    glDisable(cap);
}

void Restore(const Caps& caps) {
  SetCap(GL_BLEND, caps.blend);
  SetCap(GL_CULL_FACE, caps.cull);
  SetCap(GL_DEPTH_TEST, caps.depth);
  SetCap(GL_STENCIL_TEST, caps.stencil);
  SetCap(GL_SCISSOR_TEST, caps.scissor);
}

}  // namespace

HudPainter::~HudPainter() {
  // OpenGL ignores the name 0, so members that Init never filled can be passed as they are; the
  // context must still be current.
  glDeleteTextures(1, &atlas_);
  glDeleteBuffers(1, &vertexBuffer_);
  glDeleteBuffers(1, &indexBuffer_);
  glDeleteVertexArrays(1, &vertexArray_);
  glDeleteProgram(program_);
}

bool HudPainter::Init() {
  program_ = LinkProgram();
  if (program_ == 0)
    return false;
  projection_ = glGetUniformLocation(program_, "uProjection");
  glUseProgram(program_);
  glUniform1i(glGetUniformLocation(program_, "uAtlas"), 0);
  glUseProgram(0);
  glGenVertexArrays(1, &vertexArray_);
  glGenBuffers(1, &vertexBuffer_);
  glGenBuffers(1, &indexBuffer_);
  glBindVertexArray(vertexArray_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  // The vertex array remembers this binding, which is why Upload can fill the index buffer without
  // binding it, and why it is not unbound below.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glEnableVertexAttribArray(kPosition);
  glEnableVertexAttribArray(kUv);
  glEnableVertexAttribArray(kColor);
  const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
  glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, stride,
                        ByteOffset(offsetof(ImDrawVert, pos)));
  glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride, ByteOffset(offsetof(ImDrawVert, uv)));
  glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        ByteOffset(offsetof(ImDrawVert, col)));
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return true;
}

ImTextureID HudPainter::SetAtlas(const unsigned char* coverage, int width, int height) {
  glDeleteTextures(1, &atlas_);
  glGenTextures(1, &atlas_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  // The default minifying filter needs mipmaps; with none made, the texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Rows are packed tightly: at the default alignment of 4, a width of 5 would be read as 8 bytes
  // a row.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, coverage);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
  return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(atlas_));
}

void HudPainter::Gather(const ImDrawData& data) {
  vertices_.clear();
  indices_.clear();
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    // Each list counts its vertices from 0. With 100 vertices gathered already, index 3 of the
    // next list becomes 103, plus the command's own offset.
    const auto base = static_cast<uint32_t>(vertices_.size());
    vertices_.insert(vertices_.end(), list.VtxBuffer.begin(), list.VtxBuffer.end());
    for (const ImDrawCmd& command : list.CmdBuffer) {
      const ImDrawIdx* first = list.IdxBuffer.Data + command.IdxOffset;
      for (unsigned i = 0; i < command.ElemCount; ++i)
        indices_.push_back(base + command.VtxOffset + first[i]);
    }
  }
}

void HudPainter::Upload() {
  const bool sameVertices = SameElements(vertices_, uploadedVertices_);
  const bool sameIndices = SameElements(indices_, uploadedIndices_);
  if (!sameVertices) {
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    Fill(GL_ARRAY_BUFFER, vertexCapacity_, vertices_.size(), sizeof(ImDrawVert), vertices_.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // After the swap uploadedVertices_ matches the buffer, and the old array is left for Gather to
    // clear and reuse.
    vertices_.swap(uploadedVertices_);
  }
  if (!sameIndices) {
    Fill(GL_ELEMENT_ARRAY_BUFFER, indexCapacity_, indices_.size(), sizeof(uint32_t),
         indices_.data());  // the vertex array, bound, holds the index buffer
    indices_.swap(uploadedIndices_);
  }
}

void HudPainter::DrawCommands(const ImDrawData& data, int framebufferHeight) {
  const ImVec2 offset = data.DisplayPos;
  const ImVec2 scale = data.FramebufferScale;
  GLuint bound = 0;
  size_t firstIndex = 0;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    for (const ImDrawCmd& command : data.CmdLists[n]->CmdBuffer) {
      const size_t first = firstIndex;
      // Advances before the skip below, or the commands after a skipped one would draw the wrong
      // triangles.
      firstIndex += command.ElemCount;
      const float left = (command.ClipRect.x - offset.x) * scale.x;
      const float top = (command.ClipRect.y - offset.y) * scale.y;
      const float right = (command.ClipRect.z - offset.x) * scale.x;
      const float bottom = (command.ClipRect.w - offset.y) * scale.y;
      if (command.ElemCount == 0 || right <= left || bottom <= top)
        continue;
      // OpenGL counts the scissor box from the bottom: in a framebuffer 600 high, a clip ending
      // 100 from the top starts at y 500.
      glScissor(static_cast<int>(left), static_cast<int>(framebufferHeight - bottom),
                static_cast<int>(right - left), static_cast<int>(bottom - top));
      const auto texture = static_cast<GLuint>(reinterpret_cast<intptr_t>(command.GetTexID()));
      // `bound` starts at 0, so the first real texture is bound whatever was there before; after
      // that only a change binds.
      if (texture != bound) {
        glBindTexture(GL_TEXTURE_2D, texture);
        bound = texture;
      }
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(command.ElemCount), GL_UNSIGNED_INT,
                     ByteOffset(first * sizeof(uint32_t)));
    }
  }
}

void HudPainter::Paint(const ImDrawData& data, int framebufferWidth, int framebufferHeight) {
  if (program_ == 0 || framebufferWidth <= 0 || framebufferHeight <= 0 || data.CmdListsCount == 0)
    return;
  Gather(data);
  const Caps caps;
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Alpha has factors of its own so that coverage adds up: 0.5 drawn over an opaque pixel leaves
  // 0.5 + 1 x 0.5 = 1, where the colour's factors would leave 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_SCISSOR_TEST);
  glViewport(0, 0, framebufferWidth, framebufferHeight);
  glUseProgram(program_);
  const float display[4] = {data.DisplayPos.x, data.DisplayPos.y, data.DisplaySize.x,
                            data.DisplaySize.y};
  // The program keeps its uniform between frames, so the matrix is sent only when the display
  // changes. projected_ starts as zeros, which no display with a size equals.
  if (std::memcmp(display, projected_, sizeof display) != 0) {
    std::memcpy(projected_, display, sizeof display);
    const float l = display[0], r = display[0] + display[2];
    const float t = display[1], b = display[1] + display[3];
    // Column by column, as OpenGL takes it. For a display of 800 x 600 at the origin, x 0 goes to
    // -1 and 800 to 1, y 0 to 1 and 600 to -1.
    const float projection[16] = {
        2.0f / (r - l), 0.0f, 0.0f, 0.0f,  0.0f, 2.0f / (t - b),    0.0f,
        0.0f,           0.0f, 0.0f, -1.0f, 0.0f, (r + l) / (l - r), (t + b) / (b - t),
        0.0f,           1.0f};
    glUniformMatrix4fv(projection_, 1, GL_FALSE, projection);
  }
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vertexArray_);
  Upload();
  DrawCommands(data, framebufferHeight);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
  // Only the caps return to their old values; the blend function, viewport and scissor box stay as
  // set here.
  Restore(caps);
}

}  // namespace rf
