// What the window and the page share around a run: SDL with an OpenGL window, the board drawn in
// it and the texts and controls over it.
#pragma once

#include <SDL.h>

#include <memory>

#include "frontend/gl_renderer.h"
#include "frontend/hud.h"
#include "session/run_session.h"

namespace rf {

struct ViewSizes {
  Vec2 window{720.0f, 1280.0f};    // window units: where the mouse and fingers are
  Vec2 drawable{720.0f, 1280.0f};  // pixels drawn (more on HiDPI screens): the game's screen
};

// SDL's video with one OpenGL window and its context, closed in the order they were opened.
class GlWindow {
 public:
  GlWindow() = default;
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;
  ~GlWindow();

  // Starts SDL's video, timer and events; false with SDL's reason in SDL_GetError. Real touches
  // come as finger events only, and the mouse stays a mouse: each is routed once.
  bool StartSdl();
  // Creates the window and its context (the context's attributes set before) with `samples`
  // per pixel of smoothed edges where the driver offers them, plain pixels otherwise. False with
  // SDL's reason in SDL_GetError.
  bool Create(const char* title, SDL_Rect place, Uint32 flags, int samples);

  SDL_Window* window() const { return window_; }
  SDL_GLContext context() const { return context_; }

 private:
  bool sdlStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};

// The board and the controls over it.
class GameView {
 public:
  // Starts drawing in the window's context. False with the reason on standard error.
  bool Init(const GlWindow& window);
  // Draws the run's frame: the board, then the texts and controls. `frameMilliseconds` is shown
  // with the statistics.
  void Draw(RunSession& run, const ViewSizes& sizes, bool showStats, double frameMilliseconds);
  Hud& hud() { return *hud_; }

 private:
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<Hud> hud_;  // ended before the renderer, as it was started after it
};

}  // namespace rf
