// SDL's OpenGL window and the drawing of a run.
#include "frontend/sdl_front_end.h"

#include <cstdio>
#include <string>
#include <variant>

#include "session/run_outputs.h"
#include "session/stats.h"

namespace rf {

// Sets up SDL, a window with its OpenGL context, the renderer, the sound and the on-screen
// controls, then plays and draws a run with them. PlayFrame lets the run's scene change first,
// hands it to the feedback and the sounds, and Draw puts the controls over the board. StartRun,
// FitScreen and Draw read `sizes_` without refreshing it, so the driver updates it beforehand.
// Teardown here goes context, window, SDL, the reverse of creation, and skips whatever never
// started.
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
  // SDL picks the pixel format when it creates the window, so a failed context takes its window
  // with it and the next try starts afresh. With `samples` at 4 the tries are 4, then 0.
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

bool SdlFrontEnd::Start(RunSession& run, bool withSound) {
  if (!StartRenderer())
    return false;
  StartRun(run, withSound);
  return StartControls(run);
}

void SdlFrontEnd::StartCompiling() {
  renderer_ = std::make_unique<GlRenderer>();
  renderer_->StartCompiling();
}

bool SdlFrontEnd::StartRenderer() {
  // Compiling may have been started earlier by StartCompiling; that renderer is then kept and only
  // finished here.
  if (!renderer_)
    StartCompiling();
  std::string error;
  if (!renderer_->FinishInit(error)) {
    std::fprintf(stderr, "railflow: cannot draw the board: %s\n", error.c_str());
    return false;
  }
  renderer_->addMarks = [this](DrawList& list) { AddBoardFeedback(feedback_.view(), list); };
  return true;
}

void SdlFrontEnd::StartRun(RunSession& run, bool withSound) {
  // Comes before StartControls, whose SdlInput binds to the touches of a started run.
  run.Start(sizes_.drawable);
  if (withSound)
    StartSound(run);
}

bool SdlFrontEnd::StartControls(RunSession& run) {
  hud_ = std::make_unique<Hud>();
  if (!hud_->Init(window_.window(), window_.context())) {
    std::fprintf(stderr, "railflow: cannot start the on-screen controls\n");
    return false;
  }
  // The hooks keep `this` and a reference to the run, so both must outlive the HUD's use of them.
  hud_->SetHooks(Hooks(run));
  input_ = std::make_unique<SdlInput>(*hud_, run);
  return true;
}

void SdlFrontEnd::StartSound(RunSession& run) {
  audio_.Open(run.scene().settings());
}

HudHooks SdlFrontEnd::Hooks([[maybe_unused]] RunSession& run) {
  HudHooks hooks;
  hooks.buttonPressed = [this] { audio_.PlayButton(); };
  hooks.volume = [this] { return audio_.volume(); };
  hooks.setVolume = [this](int percent) { audio_.SetVolume(percent); };
  hooks.toggleMute = [this] { audio_.ToggleMute(); };
  hooks.share = [this](const std::string& link) -> std::string {
    if (share)
      return share(link);
    if (SDL_SetClipboardText(link.c_str()) == 0)
      return "Link copied";
    std::fprintf(stderr, "railflow: cannot copy the link: %s\n", SDL_GetError());
    return "No clipboard";
  };
  hooks.readStats = [&run]() -> std::variant<PlayerStats, std::string> {
    const auto folder = run.DataFolder();
    // Without a data folder the statistics are blank rather than an error; a record that cannot be
    // read returns its problem as text.
    if (!folder)
      return PlayerStats{};
    auto read = ReadStoredRecord(*folder);
    if (const auto* problem = std::get_if<std::string>(&read))
      return *problem;
    return ComputeStats(std::get<StoredRecord>(read).events);
  };
  return hooks;
}

void SdlFrontEnd::FitScreen(RunSession& run) {
  run.scene().SetScreenSize(sizes_.drawable);
  // The last argument is pixels per window unit: 1440 pixels across 720 units give 2.
  KeepBoardClearOfHud(run.scene(), sizes_.window, sizes_.drawable.x / sizes_.window.x);
  // `input_` exists only after StartControls, so no frame can be fitted before it.
  input_->SetViewport(sizes_.window, sizes_.drawable);
}

void SdlFrontEnd::PlayFrame(RunSession& run, double elapsedSeconds, bool draw) {
  FitScreen(run);
  run.Step(elapsedSeconds);
  // Feedback and sounds follow the step to catch its changes, and run even for undrawn frames.
  feedback_.Watch(run.scene());
  audio_.Listen(run.scene());
  if (draw)
    Draw(run);
}

void SdlFrontEnd::Draw(RunSession& run) {
  Scene& scene = run.scene();
  renderer_->Render(scene, sizes_.drawable, static_cast<float>(scene.time().time));
  HudFrame frame;
  frame.windowSize = sizes_.window;
  frame.pixelDensity = sizes_.drawable.x / sizes_.window.x;
  frame.drawableSize = sizes_.drawable;
  frame.seed = run.seed();
  frame.showStats = input_->statsShown();
  // The window's loop measures this after PlayFrame returns, so the figure shown belongs to an
  // earlier frame.
  frame.frameMilliseconds = frameMilliseconds;
  frame.instances = renderer_->stats().instances;
  hud_->Draw(run, frame);
}

}  // namespace rf
