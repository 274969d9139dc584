// What the window and the page share around a run: SDL with an OpenGL window, the board drawn in
// it with the texts and controls over it, and SDL's input.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "frontend/core/board_feedback.h"
#include "frontend/gl_renderer.h"
#include "frontend/hud.h"
#include "frontend/sdl_audio.h"
#include "frontend/sdl_input.h"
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

// The window's and the page's side of a run, less their clocks and their own events: the OpenGL
// window, the board drawn in it with the texts and controls over it, the sounds, SDL's input and
// the sizes.
class SdlFrontEnd {
 public:
  GlWindow& window() { return window_; }
  // The driver keeps the sizes up to date with its window.
  ViewSizes& sizes() { return sizes_; }
  SdlInput& input() { return *input_; }
  SdlAudio& audio() { return audio_; }
  const RenderStats& renderStats() const { return renderer_->stats(); }
  // The share of the window's width and height the board is drawn at (see GlRenderer).
  void SetRenderScale(float scale) { renderer_->SetRenderScale(scale); }
  Hud& hud() { return *hud_; }

  // Once the window is open: starts the drawing, then the run on the window's screen, and its
  // sound unless `withSound` is false. False with the reason on standard error.
  bool Start(RunSession& run, bool withSound = true);
  // Start's steps one by one (the page takes them in tasks of their own, in this order): the
  // run on the window's screen, the board's drawing, the texts and controls with the input.
  void StartRun(RunSession& run, bool withSound);
  // The board's shaders handed to the GPU to compile; StartRenderer then waits for them only
  // as far as they are not done yet.
  void StartCompiling();
  bool StartRenderer();
  bool StartControls(RunSession& run);
  // Opens the sound of a run started without it (the page does after its first frame: opening
  // the browser's audio costs tens of milliseconds).
  void StartSound(RunSession& run);
  // The game's screen and the board's contacts take the window's current sizes.
  void FitScreen(RunSession& run);
  // One frame of play: the screen fitted, the run stepped by `elapsedSeconds`, the sounds of
  // what happened started, the frame drawn (unless `draw` is false: nobody sees it).
  void PlayFrame(RunSession& run, double elapsedSeconds, bool draw = true);
  // Draws the board, then the texts and controls, as they stand.
  void Draw(RunSession& run);

  double frameMilliseconds = 0.0;  // the last frame's work, shown with the statistics
  // Hands the menu's link to the system and says how; none copies it to the clipboard (the
  // window's way).
  std::function<std::string(const std::string& link)> share;

 private:
  HudHooks Hooks(RunSession& run);

  GlWindow window_;
  SdlAudio audio_;                        // closed before the window quits SDL
  std::unique_ptr<GlRenderer> renderer_;  // ended before the window, whose context it draws in
  std::unique_ptr<Hud> hud_;              // ended before the renderer, started after it
  std::unique_ptr<SdlInput> input_;
  BoardFeedback feedback_;  // the board's answers, drawn over it
  ViewSizes sizes_;
};

}  // namespace rf
