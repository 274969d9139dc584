// The window front end's loop: events, one game step, drawing, pacing.
#include "frontend/window_app.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "content/game_session.h"
#include "frontend/core/frame_pacer.h"
#include "frontend/core/input_router.h"
#include "frontend/gl.h"
#include "frontend/gl_renderer.h"
#include "frontend/hud.h"
#include "frontend/screenshot.h"
#include "game/game_manager.h"
#include "headless/autoplayer.h"
#include "headless/game_state.h"
#include "headless/run_outputs.h"
#include "headless/runner.h"
#include "maze/map_generator.h"
#include "platform/quoted_text.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "platform/touch_driver.h"

namespace rf {
namespace {

constexpr int kDefaultWidth = 720;
constexpr int kDefaultHeight = 1280;
constexpr const char* kNoDisplay = "railflow: no display: use --headless, or set DISPLAY\n";

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// A driver that draws where nobody sees it. SDL falls back to one when no display answers, and
// the game would then run unseen forever; only a user who names one in SDL_VIDEODRIVER gets it.
bool IsOffScreenDriver(const char* driver) {
  const std::string_view name = driver != nullptr ? driver : "";
  return name == "offscreen" || name == "dummy";
}

// Xlib ends the process with exit() when the connection to the X server is lost (the window
// killed from outside, the server gone) and, by default, on an error about a window destroyed
// from outside. Its handlers finish the run's outputs first, then do what they did before. Xlib
// is reached through the library SDL loaded.
using XIOErrorHandler = int (*)(void* display);
using XErrorHandler = int (*)(void* display, void* event);
XIOErrorHandler previousXIOHandler = nullptr;
XErrorHandler previousXErrorHandler = nullptr;

std::function<void()>& DisplayLostHandler() {
  static std::function<void()> handler;
  return handler;
}

void FinishOnce() {
  if (std::function<void()> finish = std::exchange(DisplayLostHandler(), nullptr))
    finish();
}

int OnXConnectionLost(void* display) {
  FinishOnce();
  return previousXIOHandler != nullptr ? previousXIOHandler(display) : 0;
}

int OnXError(void* display, void* event) {
  FinishOnce();
  return previousXErrorHandler != nullptr ? previousXErrorHandler(display, event) : 0;
}

template <class Handler>
void SetXlibHandler(void* xlib, const char* setter, Handler handler, Handler& previous) {
  void* symbol = dlsym(xlib, setter);
  if (symbol == nullptr)
    return;
  const Handler before = reinterpret_cast<Handler (*)(Handler)>(symbol)(handler);
  if (before != handler)
    previous = before;
}

void CatchXConnectionLoss(std::function<void()> finish) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::string_view(driver) != "x11")
    return;
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (xlib == nullptr)
    return;
  DisplayLostHandler() = std::move(finish);
  SetXlibHandler<XIOErrorHandler>(xlib, "XSetIOErrorHandler", OnXConnectionLost,
                                  previousXIOHandler);
  SetXlibHandler<XErrorHandler>(xlib, "XSetErrorHandler", OnXError, previousXErrorHandler);
}

double Now() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Sleeps until `seconds` from now without spinning for long: a coarse sleep, then short yields.
void WaitFor(double seconds) {
  const double until = Now() + seconds;
  if (seconds > 0.002)
    SDL_Delay(static_cast<Uint32>((seconds - 0.0015) * 1000.0));
  while (Now() < until)
    std::this_thread::yield();
}

// Whether OpenGL is drawn by the processor (Mesa's llvmpipe, as under a virtual X server), where
// smoothing the edges would cost more than the whole picture. Asks a hidden window.
bool RendersInSoftware() {
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (probe == nullptr)
    return false;
  bool software = false;
  if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string name = renderer != nullptr ? renderer : "";
    software = name.find("llvmpipe") != std::string::npos ||
               name.find("softpipe") != std::string::npos ||
               name.find("Software") != std::string::npos;
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(probe);
  return software;
}

// A phone-shaped portrait window, made smaller when the display has no room for it.
Vec2 InitialWindowSize() {
  SDL_Rect usable{0, 0, kDefaultWidth, kDefaultHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
    return {kDefaultWidth, kDefaultHeight};
  const float fit = std::min({1.0f, static_cast<float>(usable.w) / kDefaultWidth,
                              static_cast<float>(usable.h) / kDefaultHeight});
  return {std::floor(kDefaultWidth * fit), std::floor(kDefaultHeight * fit)};
}

struct FrameTimes {
  std::vector<double> work;  // milliseconds of stepping and drawing per frame
  void Report() const {
    if (work.size() < 2)
      return;
    std::vector<double> sorted(work.begin() + 1, work.end());  // the first frame warms up
    std::sort(sorted.begin(), sorted.end());
    double sum = 0.0;
    for (double ms : sorted)
      sum += ms;
    std::fprintf(stderr,
                 "railflow: %zu frames, work per frame: mean %.2f ms, median %.2f ms, "
                 "95th %.2f ms, max %.2f ms\n",
                 sorted.size(), sum / static_cast<double>(sorted.size()), sorted[sorted.size() / 2],
                 sorted[sorted.size() * 95 / 100], sorted.back());
  }
};

class WindowApp {
 public:
  explicit WindowApp(const RunOptions& options) : options_(options) {}
  ~WindowApp();
  int Run();

 private:
  bool OpenWindow();
  void HandleEvent(const SDL_Event& event);
  void HandleKey(const SDL_KeyboardEvent& key, bool down);
  void UpdateSizes();
  void DrawFrame(float seconds);
  void SetPaused(bool focusLost, bool minimised);
  bool paused() const { return !recorded_ && (focusLost_ || minimised_); }
  void ToggleFullscreen();
  bool SaveScreenshot();
  void WriteState();
  void FinishAfterDisplayLoss();

  RunOptions options_;
  RunOutputs outputs_;  // outlives the session, whose log writes to it
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool sdlStarted_ = false;
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<Hud> hud_;
  std::unique_ptr<GameSession> session_;
  std::unique_ptr<TouchDriver> touches_;
  std::unique_ptr<InputRouter> router_;
  Scene* scene_ = nullptr;
  uint64_t seed_ = 0;
  bool recorded_ = false;  // a frame count or a script: fixed steps, never paused
  bool running_ = true;
  bool focusLost_ = false;
  bool minimised_ = false;
  bool showStats_ = false;
  Vec2 windowSize_{kDefaultWidth, kDefaultHeight};
  Vec2 drawableSize_{kDefaultWidth, kDefaultHeight};
  double lastWorkMs_ = 0.0;
};

WindowApp::~WindowApp() {
  DisplayLostHandler() = nullptr;
  hud_.reset();
  renderer_.reset();
  if (context_ != nullptr)
    SDL_GL_DeleteContext(context_);
  if (window_ != nullptr)
    SDL_DestroyWindow(window_);
  if (sdlStarted_)
    SDL_Quit();
}

bool WindowApp::OpenWindow() {
  // Real touches come as finger events only, and the mouse stays a mouse: each is routed once.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  const bool driverChosen = IsSet("SDL_VIDEODRIVER");
  if (!driverChosen && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
    std::fputs(kNoDisplay, stderr);
    return false;
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "railflow: cannot open a window (%s); --headless runs without one\n",
                 SDL_GetError());
    return false;
  }
  sdlStarted_ = true;
  if (!driverChosen && IsOffScreenDriver(SDL_GetCurrentVideoDriver())) {
    std::fputs(kNoDisplay, stderr);
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  // Smooth edges where the driver offers them; plain pixels otherwise.
  const char* msaa = std::getenv("RAILFLOW_MSAA");  // samples per pixel, 0 for none
  const int wanted = msaa != nullptr ? std::atoi(msaa) : (RendersInSoftware() ? 0 : 4);
  for (int samples : {wanted, 0}) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    const Vec2 size = InitialWindowSize();
    window_ = SDL_CreateWindow("Railflow", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               static_cast<int>(size.x), static_cast<int>(size.y), flags);
    if (window_ != nullptr)
      context_ = SDL_GL_CreateContext(window_);
    if (context_ != nullptr)
      break;
    if (window_ != nullptr)
      SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (window_ == nullptr || context_ == nullptr) {
    std::fprintf(stderr, "railflow: cannot create an OpenGL 3.3 window (%s)\n", SDL_GetError());
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  SDL_GL_SetSwapInterval(1);  // where it works; the loop paces itself anyway
  SDL_SetWindowMinimumSize(window_, 240, 240);
  UpdateSizes();
  return true;
}

void WindowApp::UpdateSizes() {
  int w = 0, h = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  windowSize_ = {static_cast<float>(std::max(w, 1)), static_cast<float>(std::max(h, 1))};
  drawableSize_ = {static_cast<float>(std::max(dw, 1)), static_cast<float>(std::max(dh, 1))};
}

void WindowApp::ToggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void WindowApp::SetPaused(bool focusLost, bool minimised) {
  const bool was = paused();
  focusLost_ = focusLost;
  minimised_ = minimised;
  // A drag the window no longer sees cannot be finished: the system takes the touches back.
  if (!was && paused())
    router_->CancelAll();
}

void WindowApp::HandleKey(const SDL_KeyboardEvent& key, bool down) {
  const SDL_Scancode code = key.keysym.scancode;
  if (code == SDL_SCANCODE_P) {
    touches_->SetKey(Key::P, down);
    return;
  }
  if (!down || key.repeat != 0)
    return;
  const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
  if (code == SDL_SCANCODE_ESCAPE) {
    running_ = false;
  } else if (code == SDL_SCANCODE_F11 ||
             (alt && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER))) {
    ToggleFullscreen();
  } else if (code == SDL_SCANCODE_F3) {
    GameManager* lifecycle = GameManager::Instance(*scene_);
    if (MapGenerator* builder = lifecycle ? lifecycle->generator.Get() : nullptr) {
      builder->showDebug = !builder->showDebug;
    }
  } else if (code == SDL_SCANCODE_F2) {
    showStats_ = !showStats_;
  }
}

void WindowApp::HandleEvent(const SDL_Event& e) {
  hud_->ProcessEvent(e);
  switch (e.type) {
    case SDL_QUIT:
      running_ = false;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
          SetPaused(true, minimised_);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          SetPaused(false, minimised_);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          SetPaused(focusLost_, true);
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
          SetPaused(focusLost_, false);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          UpdateSizes();
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      HandleKey(e.key, e.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
        const Vec2 at{static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
        router_->Press(InputRouter::kMouse, at, hud_->OwnsPress(at));
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
        router_->Move(InputRouter::kMouse,
                      {static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
        router_->Release(InputRouter::kMouse);
      }
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) {
        router_->Move(InputRouter::kMouse,
                      {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
      }
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions come in fractions of the window.
      const Vec2 at{e.tfinger.x * windowSize_.x, e.tfinger.y * windowSize_.y};
      const int64_t finger = static_cast<int64_t>(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        const bool controls = hud_->OwnsPress(at);
        if (controls)
          hud_->FingerDown(finger, at);
        router_->Press(finger, at, controls);
      } else if (e.type == SDL_FINGERMOTION) {
        router_->Move(finger, at);
      } else {
        hud_->FingerUp(finger, at);
        router_->Move(finger, at);
        router_->Release(finger);
      }
      break;
    }
    default:
      break;
  }
}

void WindowApp::DrawFrame(float seconds) {
  renderer_->Render(*scene_, drawableSize_, seconds);
  HudFrame frame;
  frame.windowSize = windowSize_;
  frame.pixelDensity = drawableSize_.x / windowSize_.x;
  frame.seed = seed_;
  frame.showStats = showStats_;
  frame.frameMilliseconds = lastWorkMs_;
  frame.instances = renderer_->stats().instances;
  hud_->Draw(*scene_, frame);
}

int WindowApp::Run() {
  auto loaded = LoadScript(options_);
  if (auto* error = std::get_if<ScriptError>(&loaded)) {
    std::fprintf(stderr, "%s\n", error->message.c_str());
    return 2;
  }
  const std::vector<ScriptEvent> script = std::get<std::vector<ScriptEvent>>(std::move(loaded));
  if (!OpenOutputs(options_, outputs_, true))
    return 2;
  if (!OpenWindow())
    return 1;
  CatchXConnectionLoss([this] { FinishAfterDisplayLoss(); });
  renderer_ = std::make_unique<GlRenderer>();
  std::string error;
  if (!renderer_->Init(error)) {
    std::fprintf(stderr, "railflow: cannot draw the board: %s\n", error.c_str());
    return 1;
  }
  hud_ = std::make_unique<Hud>();
  if (!hud_->Init(window_, context_)) {
    std::fprintf(stderr, "railflow: cannot start the on-screen controls\n");
    return 1;
  }

  seed_ = ChooseSeed(options_);
  recorded_ = options_.framesGiven || options_.scriptPath.has_value();
  SessionOptions session;
  session.seed = seed_;
  session.rows = options_.rows;
  session.cols = options_.cols;
  session.dataDir =
      options_.dataDir ? std::filesystem::path(*options_.dataDir) : DefaultDataFolder();
  session.presets = options_.settings;
  session.screenSize = drawableSize_;
  session.urlOpener = std::make_shared<DesktopUrlOpener>([this](const std::string& line) {
    if (scene_ != nullptr)
      scene_->log().Write(line);
  });
  if (options_.logPath) {
    session.logSink = [this](const std::string& line) { outputs_.log.Write(line + "\n"); };
  }
  session_ = std::make_unique<GameSession>(session);
  scene_ = &session_->scene();
  touches_ = std::make_unique<TouchDriver>(scene_->input());
  router_ = std::make_unique<InputRouter>(*touches_);
  std::unique_ptr<Autoplayer> player;
  if (options_.autoplay != AutoplayMode::Off)
    player = std::make_unique<Autoplayer>(options_.autoplay);
  const long lastScriptFrame = script.empty() ? 0 : script.back().frame;

  FramePacer pacer;
  FrameTimes times;
  const bool reportTimes = std::getenv("RAILFLOW_FRAME_TIMES") != nullptr;
  double last = Now();
  pacer.Reset(last);
  size_t nextEvent = 0;
  long frame = 0;
  bool savedShot = false;
  while (running_ && !(options_.framesGiven && frame >= options_.frames)) {
    if (paused()) {
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, 250))
        HandleEvent(e);
      last = Now();
      pacer.Reset(last);
      continue;
    }
    touches_->BeginFrame();
    SDL_Event e;
    while (SDL_PollEvent(&e))
      HandleEvent(e);
    if (!running_ || paused())
      continue;
    ++frame;
    const double start = Now();
    UpdateSizes();
    scene_->SetScreenSize(drawableSize_);
    router_->SetViewport(windowSize_, drawableSize_);
    while (nextEvent < script.size() && script[nextEvent].frame == frame) {
      ApplyScriptEvent(script[nextEvent++], *scene_, *touches_);
    }
    if (player && frame > lastScriptFrame)
      player->BeforeFrame(*scene_, *touches_);
    session_->Step(FrameStep(start - last, recorded_));
    last = start;

    DrawFrame(static_cast<float>(scene_->time().time));
    const bool lastFrame = options_.framesGiven && frame >= options_.frames;
    if (lastFrame && options_.screenshotPath) {
      savedShot = true;
      if (!SaveScreenshot())
        return 1;
    }
    if (reportTimes || showStats_) {
      glFinish();  // count the drawing itself, not only handing it over
      lastWorkMs_ = (Now() - start) * 1000.0;
      if (reportTimes)
        times.work.push_back(lastWorkMs_);
    }
    SDL_GL_SwapWindow(window_);
    WaitFor(pacer.Wait(Now(), scene_->time().targetFrameRate));
  }
  // Closed early (or no frames at all): the picture is the board as it stands.
  if (options_.screenshotPath && !savedShot) {
    UpdateSizes();
    scene_->SetScreenSize(drawableSize_);
    DrawFrame(static_cast<float>(scene_->time().time));
    if (!SaveScreenshot())
      return 1;
  }
  if (reportTimes)
    times.Report();
  WriteState();
  DisplayLostHandler() = nullptr;
  return FinishOutputs(outputs_) ? 0 : 1;
}

bool WindowApp::SaveScreenshot() {
  if (SaveFramebufferPng(outputs_.screenshot, static_cast<int>(drawableSize_.x),
                         static_cast<int>(drawableSize_.y))) {
    return true;
  }
  std::fprintf(stderr, "railflow: --screenshot: cannot write %s\n",
               QuotedText(*options_.screenshotPath).c_str());
  return false;
}

void WindowApp::WriteState() {
  if (options_.statePath)
    outputs_.state.Write(GameStateJson(*scene_, seed_));
}

// The X server is gone, so no picture can be read back: the old screenshot stays. The log and
// the state are those of the last frame played; before the game has started there is nothing to
// write and the old files stay.
void WindowApp::FinishAfterDisplayLoss() {
  outputs_.screenshot.Abandon();
  if (scene_ == nullptr) {
    outputs_.log.Abandon();
    outputs_.state.Abandon();
    return;
  }
  std::fputs("railflow: the display went away; writing the log and the state\n", stderr);
  WriteState();
  FinishOutputs(outputs_);
}

}  // namespace

int RunWindow(const RunOptions& options) {
  WindowApp app(options);
  return app.Run();
}

}  // namespace rf
