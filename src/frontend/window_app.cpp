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
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "frontend/core/frame_pacer.h"
#include "frontend/core/raster_threads.h"
#include "frontend/core/render_scale.h"
#include "frontend/gl.h"
#include "frontend/screenshot.h"
#include "frontend/sdl_front_end.h"
#include "platform/quoted_text.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "session/run_session.h"

namespace rf {
namespace {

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

// The real clock of the frame pacing: sleeps hand the processor back instead of spinning.
class SteadyWaitClock final : public WaitClock {
 public:
  double Now() override { return rf::Now(); }
  void Sleep(double seconds) override {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
};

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

// A phone-shaped portrait window (or the --screen size), made smaller when the display has no
// room for it.
Vec2 InitialWindowSize(const ScreenOption& screen) {
  const float width = static_cast<float>(screen.width), height = static_cast<float>(screen.height);
  SDL_Rect usable{0, 0, screen.width, screen.height};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
    return {width, height};
  const float fit =
      std::min({1.0f, static_cast<float>(usable.w) / width, static_cast<float>(usable.h) / height});
  return {std::floor(width * fit), std::floor(height * fit)};
}

struct FrameTimes {
  std::vector<double> work;  // milliseconds of stepping and drawing per frame
  size_t triangles = 0, drawCalls = 0, passes = 0, shadowFrames = 0;  // summed over the frames
  double shadowTexels = 0.0, renderScale = 0.0;
  float lowestScale = 1.0f;
  void Add(double milliseconds, const RenderStats& stats) {
    work.push_back(milliseconds);
    renderScale += stats.renderScale;
    lowestScale = std::min(lowestScale, stats.renderScale);
    triangles += stats.triangles;
    drawCalls += stats.drawCalls;
    passes += stats.passes;
    shadowFrames += stats.shadowDrawn ? 1 : 0;
    shadowTexels += static_cast<double>(stats.shadowTexels);
  }
  void Report() const {
    if (work.size() < 2)
      return;
    const double frames = static_cast<double>(work.size());
    std::fprintf(stderr,
                 "railflow: per frame: %.0f triangles, %.1f draw calls, %.2f render passes; "
                 "shadow map drawn in %zu of %zu frames, %.0f texels a frame\n",
                 static_cast<double>(triangles) / frames, static_cast<double>(drawCalls) / frames,
                 static_cast<double>(passes) / frames, shadowFrames, work.size(),
                 shadowTexels / frames);
    std::fprintf(stderr, "railflow: render scale: mean %.2f, lowest %.2f\n", renderScale / frames,
                 static_cast<double>(lowestScale));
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

// The desktop's driver of a run: the window's events and a paced loop are its clock.
RunDriver DesktopDriver() {
  RunDriver driver;
  driver.hasClock = true;
  driver.outputs = RunOutputPlace::FilesAndScreenshot;
  driver.defaultDataDir = DefaultDataFolder();
  driver.makeUrlOpener = [](LogSink log) {
    return std::make_shared<DesktopUrlOpener>(std::move(log));
  };
  return driver;
}

class WindowApp {
 public:
  explicit WindowApp(const RunOptions& options) : run_(options, DesktopDriver()) {}
  ~WindowApp() { DisplayLostHandler() = nullptr; }
  int Run();

 private:
  bool OpenWindow();
  int PlayFrames();
  void HandleEvent(const SDL_Event& event);
  void HandleKey(const SDL_KeyboardEvent& key, bool down);
  void UpdateSizes();
  void SetPaused(bool focusLost, bool minimised);
  bool paused() const { return !run_.recorded() && (focusLost_ || minimised_); }
  void ToggleFullscreen();
  bool SaveScreenshot();
  RenderScale StartingRenderScale();
  void FinishAfterDisplayLoss();

  RunSession run_;
  SdlFrontEnd front_;
  bool running_ = true;
  bool focusLost_ = false;
  bool minimised_ = false;
};

// Read by a software renderer when the first OpenGL context starts it; other drivers ignore it.
void LimitSoftwareRasterThreads() {
  const std::optional<int> threads =
      SoftwareRasterThreads(std::getenv("LP_NUM_THREADS"), std::thread::hardware_concurrency());
  if (threads)
    setenv("LP_NUM_THREADS", std::to_string(*threads).c_str(), 0);
}

bool WindowApp::OpenWindow() {
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  LimitSoftwareRasterThreads();
  const bool driverChosen = IsSet("SDL_VIDEODRIVER");
  if (!driverChosen && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
    std::fputs(kNoDisplay, stderr);
    return false;
  }
  if (!front_.window().StartSdl()) {
    std::fprintf(stderr, "railflow: cannot open a window (%s); --headless runs without one\n",
                 SDL_GetError());
    return false;
  }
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
  const Vec2 size = InitialWindowSize(run_.options().screen);
  const SDL_Rect place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(size.x),
                       static_cast<int>(size.y)};
  if (!front_.window().Create("Railflow", place, flags, wanted)) {
    std::fprintf(stderr, "railflow: cannot create an OpenGL 3.3 window (%s)\n", SDL_GetError());
    return false;
  }
  SDL_GL_SetSwapInterval(1);  // where it works; the loop paces itself anyway
  SDL_SetWindowMinimumSize(front_.window().window(), 240, 240);
  UpdateSizes();
  return true;
}

void WindowApp::UpdateSizes() {
  int w = 0, h = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(front_.window().window(), &w, &h);
  SDL_GL_GetDrawableSize(front_.window().window(), &dw, &dh);
  ViewSizes& sizes = front_.sizes();
  sizes.window = {static_cast<float>(std::max(w, 1)), static_cast<float>(std::max(h, 1))};
  sizes.drawable = {static_cast<float>(std::max(dw, 1)), static_cast<float>(std::max(dh, 1))};
}

void WindowApp::ToggleFullscreen() {
  SDL_Window* window = front_.window().window();
  const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void WindowApp::SetPaused(bool focusLost, bool minimised) {
  const bool was = paused();
  focusLost_ = focusLost;
  minimised_ = minimised;
  // A drag the window no longer sees cannot be finished: the system takes the touches back.
  if (!was && paused())
    front_.input().CancelAll();
  front_.audio().SetPaused(paused());
}

// The window's own keys; the game's keys are the input's.
void WindowApp::HandleKey(const SDL_KeyboardEvent& key, bool down) {
  if (!down || key.repeat != 0)
    return;
  const SDL_Scancode code = key.keysym.scancode;
  const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
  if (code == SDL_SCANCODE_ESCAPE) {
    running_ = false;
  } else if (code == SDL_SCANCODE_F11 ||
             (alt && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER))) {
    ToggleFullscreen();
  } else if (code == SDL_SCANCODE_M) {
    front_.audio().ToggleMute();
  } else if (code == SDL_SCANCODE_R) {
    run_.Restart();  // the lifecycle's own restart: same blocks, a new finish column
  }
}

void WindowApp::HandleEvent(const SDL_Event& e) {
  if (front_.input().Handle(e, front_.sizes().window))
    return;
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
    default:
      break;
  }
}

int WindowApp::Run() {
  if (std::optional<int> refused = run_.Prepare())
    return *refused;
  if (!OpenWindow())
    return 1;
  CatchXConnectionLoss([this] { FinishAfterDisplayLoss(); });
  if (!front_.Start(run_))
    return 1;
  if (const int status = PlayFrames(); status != 0)
    return status;
  DisplayLostHandler() = nullptr;
  return run_.Finish();
}

// Frames that come late draw the board smaller; RAILFLOW_RENDER_SCALE (0 to 1) pins the scale,
// and a run that saves a screenshot draws it at full scale throughout, as its pixels are read.
RenderScale WindowApp::StartingRenderScale() {
  RenderScale scale;
  if (const std::optional<float> pinned = ParseRenderScale(std::getenv("RAILFLOW_RENDER_SCALE")))
    scale.Pin(*pinned);
  else if (run_.options().screenshotPath)
    scale.Pin(1.0f);
  front_.SetRenderScale(scale.scale());
  return scale;
}

// Plays until the window is closed or the frames asked for are played; the screenshot is taken
// of the last frame. Returns a failed run's exit status, or 0.
int WindowApp::PlayFrames() {
  FramePacer pacer;
  SteadyWaitClock clock;
  FrameTimes times;
  RenderScale scale = StartingRenderScale();
  const bool reportTimes = std::getenv("RAILFLOW_FRAME_TIMES") != nullptr;
  double last = Now();
  pacer.Reset(last);
  bool savedShot = false;
  while (running_ && !run_.FramesDone()) {
    if (paused()) {
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, 250))
        HandleEvent(e);
      last = Now();
      pacer.Reset(last);
      continue;
    }
    run_.BeginFrame();
    SDL_Event e;
    while (SDL_PollEvent(&e))
      HandleEvent(e);
    if (!running_ || paused())
      continue;
    const double start = Now();
    const int frameRate = run_.scene().time().targetFrameRate;
    if (frameRate > 0 && scale.AddFrame(start - last, 1.0 / frameRate))
      front_.SetRenderScale(scale.scale());
    UpdateSizes();
    // A recorded run plays on while the window is minimised or hidden, undrawn.
    const bool shown = !minimised_;
    front_.PlayFrame(run_, start - last, shown);
    last = start;
    if (run_.FramesDone() && run_.options().screenshotPath) {
      savedShot = true;
      if (!shown)
        front_.Draw(run_);
      if (!SaveScreenshot())
        return 1;
    }
    if (reportTimes || front_.input().statsShown()) {
      glFinish();  // count the drawing itself, not only handing it over
      front_.frameMilliseconds = (Now() - start) * 1000.0;
      if (reportTimes)
        times.Add(front_.frameMilliseconds, front_.renderStats());
    }
    if (shown)
      SDL_GL_SwapWindow(front_.window().window());
    const double now = Now();
    WaitUntil(now + pacer.Wait(now, run_.scene().time().targetFrameRate), clock);
  }
  // Closed early (or no frames at all): the picture is the board as it stands.
  if (run_.options().screenshotPath && !savedShot) {
    UpdateSizes();
    front_.FitScreen(run_);
    front_.Draw(run_);
    if (!SaveScreenshot())
      return 1;
  }
  if (reportTimes)
    times.Report();
  return 0;
}

bool WindowApp::SaveScreenshot() {
  const Vec2 drawable = front_.sizes().drawable;
  if (SaveFramebufferPng(run_.outputs().screenshot, static_cast<int>(drawable.x),
                         static_cast<int>(drawable.y))) {
    return true;
  }
  std::fprintf(stderr, "railflow: --screenshot: cannot write %s\n",
               QuotedText(*run_.options().screenshotPath).c_str());
  return false;
}

// The X server is gone, so no picture can be read back: the old screenshot stays. The log and
// the state are those of the last frame played; before the game has started there is nothing to
// write and the old files stay.
void WindowApp::FinishAfterDisplayLoss() {
  RunOutputs& outputs = run_.outputs();
  outputs.screenshot.Abandon();
  if (!run_.started()) {
    outputs.log.Abandon();
    outputs.state.Abandon();
    return;
  }
  std::fputs("railflow: the display went away; writing the log and the state\n", stderr);
  run_.Finish();
}

}  // namespace

int RunWindow(const RunOptions& options) {
  WindowApp app(options);
  return app.Run();
}

}  // namespace rf
