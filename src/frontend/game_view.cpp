// SDL's OpenGL window and the drawing of a run.
#include "frontend/game_view.h"

#include <cstdio>
#include <string>

namespace rf {

// Opens an SDL window with its OpenGL context and draws a run in it: the board through the
// renderer, then the controls on top. StartSdl comes first, then Create, then GameView::Init,
// which needs the context to be current. The destructor takes apart only what was made: context,
// window, then SDL.
GlWindow::~GlWindow() {
  if (context_ != nullptr)
    SDL_GL_DeleteContext(context_);
  if (window_ != nullptr)
    SDL_DestroyWindow(window_);
  if (sdlStarted_)
    SDL_Quit();
}

bool GlWindow::StartSdl() {
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  sdlStarted_ = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) == 0;
  return sdlStarted_;
}

bool GlWindow::Create(const char* title, SDL_Rect place, Uint32 flags, int samples) {
  // With 4 samples this tries 4, then 0. SDL reads these attributes when it makes the window, so a
  // failed context costs the window too and the next try starts from a new one.
  for (int tried : {samples, 0}) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, tried > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, tried);
    window_ = SDL_CreateWindow(title, place.x, place.y, place.w, place.h, flags);
    if (window_ != nullptr)
      context_ = SDL_GL_CreateContext(window_);
    if (context_ != nullptr)
      break;
    if (window_ != nullptr)
      SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (window_ == nullptr || context_ == nullptr)
    return false;
  SDL_GL_MakeCurrent(window_, context_);
  return true;
}

bool GameView::Init(const GlWindow& window) {
  renderer_ = std::make_unique<GlRenderer>();
  std::string error;
  if (!renderer_->Init(error)) {
    std::fprintf(stderr, "railflow: cannot draw the board: %s\n", error.c_str());
    return false;
  }
  hud_ = std::make_unique<Hud>();
  if (!hud_->Init(window.window(), window.context())) {
    std::fprintf(stderr, "railflow: cannot start the on-screen controls\n");
    return false;
  }
  return true;
}

void GameView::Draw(RunSession& run, const ViewSizes& sizes, bool showStats,
                    double frameMilliseconds) {
  Scene& scene = run.scene();
  renderer_->Render(scene, sizes.drawable, static_cast<float>(scene.time().time));
  HudFrame frame;
  frame.windowSize = sizes.window;
  // For example 1440 pixels over 720 window units give 2.
  frame.pixelDensity = sizes.drawable.x / sizes.window.x;
  frame.seed = run.seed();
  frame.showStats = showStats;
  frame.frameMilliseconds = frameMilliseconds;
  // Read after Render, which starts its statistics afresh on each call.
  frame.instances = renderer_->stats().instances;
  hud_->Draw(run, frame);
}

}  // namespace rf
