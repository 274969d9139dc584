// Loaded into the game ahead of OpenGL (LD_PRELOAD), counts the render passes of every frame the
// window shows: each run of drawing (draws and clears) into one framebuffer until another is
// bound is one pass, the unit a software renderer draws in. At exit it writes one line per frame
// to the file RAILFLOW_GL_COUNTS names:
//
//   PASSES WINDOW_PASSES DRAWS
//
// WINDOW_PASSES counts the passes into the window's own framebuffer (0), DRAWS the draw calls.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

namespace {

struct Frame {
  int passes = 0, windowPasses = 0, draws = 0;
};

struct Counter {
  std::vector<Frame> frames;
  Frame now;
  GLuint target = 0;         // the framebuffer bound for drawing
  bool targetDrawn = false;  // something was drawn into it since it was bound

  void Drawn() {
    if (targetDrawn)
      return;
    targetDrawn = true;
    ++now.passes;
    if (target == 0)
      ++now.windowPasses;
  }
  void Bound(GLuint framebuffer) {
    if (framebuffer != target)
      targetDrawn = false;
    target = framebuffer;
  }
  void Swapped() {
    frames.push_back(now);
    now = {};
    // The next frame's first draw into the bound framebuffer begins a pass of its own.
    targetDrawn = false;
  }
  ~Counter() {
    const char* path = std::getenv("RAILFLOW_GL_COUNTS");
    if (frames.empty())
      return;  // not the game (a tool the game was started through)
    FILE* out = path != nullptr ? std::fopen(path, "w") : nullptr;
    if (out == nullptr)
      return;
    for (const Frame& frame : frames)
      std::fprintf(out, "%d %d %d\n", frame.passes, frame.windowPasses, frame.draws);
    std::fclose(out);
  }
};

Counter counter;

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

#define RF_FORWARD(name, ...)                            \
  static const auto next = Next<decltype(&name)>(#name); \
  next(__VA_ARGS__)

void glBindFramebuffer(GLenum target, GLuint framebuffer) {
  if (target != GL_READ_FRAMEBUFFER)
    counter.Bound(framebuffer);
  RF_FORWARD(glBindFramebuffer, target, framebuffer);
}

void glClear(GLbitfield mask) {
  counter.Drawn();
  RF_FORWARD(glClear, mask);
}

void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  counter.Drawn();
  ++counter.now.draws;
  RF_FORWARD(glDrawArrays, mode, first, count);
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  counter.Drawn();
  ++counter.now.draws;
  RF_FORWARD(glDrawElements, mode, count, type, indices);
}

void glDrawElementsInstanced(GLenum mode, GLsizei count, GLenum type, const void* indices,
                             GLsizei instances) {
  counter.Drawn();
  ++counter.now.draws;
  RF_FORWARD(glDrawElementsInstanced, mode, count, type, indices, instances);
}

struct SDL_Window;
void SDL_GL_SwapWindow(SDL_Window* window) {
  counter.Swapped();
  RF_FORWARD(SDL_GL_SwapWindow, window);
}

}  // extern "C"
