// The game in a web page: the window front end's pieces (SDL2 window and input, the OpenGL
// renderer, the Dear ImGui texts and controls) run by the browser's animation frames instead of
// the desktop loop. The canvas fills the page; touches arrive as SDL finger events.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "frontend/core/canvas_density.h"
#include "frontend/core/render_scale.h"
#include "frontend/core/vibration.h"
#include "frontend/gl.h"
#include "frontend/sdl_front_end.h"
#include "frontend/window_app.h"
#include "page_arguments.h"
#include "session/cell_pointer.h"
#include "session/json_writer.h"
#include "session/run_session.h"
#include "web_services.h"

namespace rf {
namespace {

double NowSeconds() {
  return emscripten_get_now() / 1000.0;
}

// The screen's device pixels per CSS pixel.
double ScreenDensity() {
  return emscripten_get_device_pixel_ratio();
}

// The page's driver of a run: the browser's animation frames are its clock; the log and the state
// go to the browser's console.
RunDriver PageDriver() {
  RunDriver driver;
  driver.hasClock = true;
  driver.outputs = RunOutputPlace::StandardOutput;
  driver.defaultDataDir = std::filesystem::path(kWebDataFolder);
  driver.makeUrlOpener = [](LogSink log) { return std::make_shared<WebUrlOpener>(std::move(log)); };
  driver.pageAddress = PageOwnAddress();
  return driver;
}

// A frame drawn off the canvas. Where the page is composited in software, the browser reads the
// canvas back after each animation frame and the main thread waits there until the GPU has
// drawn everything asked of it: a whole frame of the board in software GL, every frame. So the
// board and the controls are drawn into this framebuffer in a task after the animation frame,
// and a later animation frame copies the picture onto the canvas once the GPU has finished it
// (asked without waiting): the main thread never waits for the drawing, and a GPU that cannot
// keep up shows fewer pictures instead of holding up the page. The picture is a frame behind.
class OffscreenPicture {
 public:
  OffscreenPicture() = default;
  OffscreenPicture(const OffscreenPicture&) = delete;
  OffscreenPicture& operator=(const OffscreenPicture&) = delete;
  ~OffscreenPicture();

  // Binds the picture's framebuffer, `width` x `height` pixels with a depth buffer, for drawing.
  void BeginDrawing(int width, int height);
  // Binds the canvas again; the picture is finished once the GPU has done what was asked now.
  void EndDrawing();
  // Whether a picture has been drawn and not yet shown.
  bool pending() const { return fence_ != nullptr; }
  // Whether the GPU has finished the pending picture.
  bool Finished() const;
  // Copies the finished picture onto the canvas of `width` x `height` pixels, stretched to it
  // when the canvas's density changed since (it keeps its shape). False, the picture dropped,
  // when the canvas's shape changed (the phone turned).
  bool ShowOn(int width, int height);

 private:
  void Resize(int width, int height);
  void Release();

  GLuint framebuffer_ = 0, color_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0;
  GLsync fence_ = nullptr;
};

OffscreenPicture::~OffscreenPicture() {
  Release();
}

void OffscreenPicture::Release() {
  if (fence_ != nullptr)
    glDeleteSync(fence_);
  fence_ = nullptr;
  glDeleteFramebuffers(1, &framebuffer_);
  glDeleteRenderbuffers(1, &color_);
  glDeleteRenderbuffers(1, &depth_);
  framebuffer_ = color_ = depth_ = 0;
  width_ = height_ = 0;
}

void OffscreenPicture::Resize(int width, int height) {
  Release();
  width_ = width;
  height_ = height;
  glGenRenderbuffers(1, &color_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
}

void OffscreenPicture::BeginDrawing(int width, int height) {
  if (fence_ != nullptr)
    glDeleteSync(fence_);
  fence_ = nullptr;
  if (framebuffer_ == 0 || width != width_ || height != height_)
    Resize(width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

void OffscreenPicture::EndDrawing() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();  // the GPU starts on it now, not when the task ends
}

bool OffscreenPicture::Finished() const {
  // WebGL answers from what the GPU last reported, without waiting.
  return fence_ != nullptr && glClientWaitSync(fence_, 0, 0) != GL_TIMEOUT_EXPIRED;
}

bool OffscreenPicture::ShowOn(int width, int height) {
  glDeleteSync(fence_);
  fence_ = nullptr;
  const bool sameSize = width == width_ && height == height_;
  const double shape = static_cast<double>(width) * height_;
  if (!sameSize && std::abs(shape / (static_cast<double>(height) * width_) - 1.0) > 0.02)
    return false;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                    sameSize ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

class WebApp {
 public:
  explicit WebApp(const RunOptions& options) : run_(options, PageDriver()) {}
  // Opens the canvas's GL context and starts the game (the rest of the start follows in the
  // first animation frames). False with the reason printed.
  bool Start();
  // The drawing and the controls are started too.
  bool started() const { return starting_ == Starting::Done; }
  // One animation frame: events, one game step, drawing.
  void Frame();
  bool finished() const { return finished_; }
  int exitStatus() const { return exitStatus_; }

  std::string StateJson() { return run_.StateJson(); }
  // What the menu's stats panel shows, as `railflow --stats` prints it.
  std::string StatsJson() { return rf::StatsJson(run_.Stats()); }
  // Hands an address to the game's opener, as the link button does.
  bool OpenAddress(const std::string& url) { return run_.scene().services().urlOpener->Open(url); }
  std::string CellPointsJson();
  std::string ControlsJson() { return started() ? front_.hud().ControlsJson() : "[]"; }
  float renderScale() const { return scale_.scale(); }
  double frameBusySeconds() const { return busy_; }
  // Once the browser's work on a frame is done: the next picture drawn off the canvas, or at
  // the start the board's shaders handed to the GPU.
  void AfterFrame();

 private:
  enum class Starting { Compiling, Renderer, Controls, Fonts, Done };
  // Frames the GPU is given at most to compile the board's shaders, the main thread free.
  static constexpr int kMostCompilingFrames = 60;

  // Draws the next picture off the canvas.
  void DrawPicture();
  // Whether the GPU is through the board's shaders (asked without waiting), or has had long
  // enough: the renderer's questions about them then wait little or not at all.
  bool ShadersCompiled();

  bool OpenWindow();
  // The next step of the start; false (the game stopped) if it failed.
  bool ContinueStart();
  void HandleEvent(const SDL_Event& event);
  void UpdateSizes();
  void SetHidden(bool hidden);
  void Finish();
  // `withoutPicture`: the frame brought no new picture.
  void JudgeFrame(double interval, double busy, bool withoutPicture);
  // Puts this frame's picture on the canvas: drawn straight onto it, or the last one drawn off
  // it once the GPU has finished that. False when there is none yet.
  bool Present();
  static EM_BOOL OnVisibilityChange(int, const EmscriptenVisibilityChangeEvent* event, void* app);
  static void StartSound(void* app);

  // The page is in the background: as a hidden window, nothing is drawn and the game's clock
  // stands still (a recorded run plays on); the browser's frames stop.
  bool hidden_ = false;
  Starting starting_ = Starting::Compiling;
  int compilingFrames_ = 0;
  GLsync compiled_ = nullptr;  // follows the board's shaders on the GPU
  int framesDrawn_ = 0;
  CanvasDensity density_{ScreenDensity()};
  RenderScale scale_;  // of the board, under the sharp controls
  bool finished_ = false;
  int exitStatus_ = 0;
  double last_ = 0.0;         // when the last frame started, seconds
  double busy_ = 0.0;         // how long the last frame held the main thread, seconds
  double drawSeconds_ = 0.0;  // how long the last picture off the canvas took to draw
  bool shownOne_ = false;     // a picture has been put on the canvas
  // Drawn off the canvas unless the canvas smooths its edges: copying a picture onto a
  // multisampled canvas is not allowed, and such a canvas is drawn on straight.
  bool offscreen_ = false;
  OffscreenPicture picture_;
  RunSession run_;
  SdlFrontEnd front_;
};

bool WebApp::OpenWindow() {
  if (!front_.window().StartSdl()) {
    std::fprintf(stderr, "railflow: cannot start SDL (%s)\n", SDL_GetError());
    return false;
  }
  // WebGL 2 is OpenGL ES 3.0.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // The canvas's size comes from the page (it fills it): the window takes it, and follows it on
  // every resize and turn of the phone.
  double cssWidth = 0.0, cssHeight = 0.0;
  emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
  const SDL_Rect place{SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                       std::max(1, static_cast<int>(cssWidth)),
                       std::max(1, static_cast<int>(cssHeight))};
  // Not SDL's high-density canvas: SDL would size it at the screen's density (three pixels per
  // CSS pixel on many phones) before UpdateSizes takes it to the page's, allocating the largest
  // drawing buffer of all first.
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
  const int samples = MultisampledAt(density_.density()) ? 4 : 0;
  offscreen_ = samples == 0;
  if (!front_.window().Create("Railflow", place, flags, samples)) {
    std::fprintf(stderr, "railflow: cannot create a WebGL 2 context (%s)\n", SDL_GetError());
    return false;
  }
  if (WebGlDrawnInSoftware())
    density_.LimitTo(1.0);
  UpdateSizes();
  emscripten_set_visibilitychange_callback(this, false, &WebApp::OnVisibilityChange);
  return true;
}

EM_BOOL WebApp::OnVisibilityChange(int, const EmscriptenVisibilityChangeEvent* event, void* app) {
  static_cast<WebApp*>(app)->SetHidden(event->hidden != 0);
  return false;
}

// A task per sound made, then one that opens the browser's audio: none of them a long task.
void WebApp::StartSound(void* app) {
  auto* self = static_cast<WebApp*>(app);
  if (self->front_.audio().MakeNextSound()) {
    emscripten_async_call(&WebApp::StartSound, self, 0);
    return;
  }
  self->front_.StartSound(self->run_);
  if (self->hidden_)
    self->front_.audio().SetPaused(true);  // hidden since the frame that asked for it
}

void WebApp::SetHidden(bool hidden) {
  if (hidden == hidden_ || run_.recorded())
    return;
  hidden_ = hidden;
  front_.audio().SetPaused(hidden);
  if (hidden) {
    if (started())
      front_.input().CancelAll();  // the browser takes the touches back
    emscripten_pause_main_loop();
  } else {
    last_ = NowSeconds();  // the hidden time is not played
    emscripten_resume_main_loop();
  }
}

void WebApp::UpdateSizes() {
  // The page may have resized the canvas without a window event reaching SDL yet.
  double cssWidth = 0.0, cssHeight = 0.0;
  emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
  SDL_Window* window = front_.window().window();
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  const int cw = std::max(1, static_cast<int>(cssWidth));
  const int ch = std::max(1, static_cast<int>(cssHeight));
  if (cw != w || ch != h) {
    SDL_SetWindowSize(window, cw, ch);
    emscripten_set_element_css_size("#canvas", cssWidth, cssHeight);
  }
  // SDL sizes the canvas at one pixel per CSS pixel: the page draws at its own density.
  if (ScreenDensity() != density_.screenDensity())
    density_.SetScreenDensity(ScreenDensity());
  const int wide = static_cast<int>(cw * density_.density());
  const int high = static_cast<int>(ch * density_.density());
  int dw = 0, dh = 0;
  emscripten_get_canvas_element_size("#canvas", &dw, &dh);
  if (dw != wide || dh != high)
    emscripten_set_canvas_element_size("#canvas", wide, high);
  SDL_GetWindowSize(window, &w, &h);
  ViewSizes& sizes = front_.sizes();
  sizes.window = {static_cast<float>(std::max(w, 1)), static_cast<float>(std::max(h, 1))};
  sizes.drawable = {static_cast<float>(std::max(wide, 1)), static_cast<float>(std::max(high, 1))};
}

void WebApp::HandleEvent(const SDL_Event& e) {
  if (front_.input().Handle(e, front_.sizes().window))
    return;
  if (e.type == SDL_KEYDOWN && e.key.repeat == 0) {
    if (e.key.keysym.scancode == SDL_SCANCODE_M)
      front_.audio().ToggleMute();
    else if (e.key.keysym.scancode == SDL_SCANCODE_R)
      run_.Restart();  // the lifecycle's own restart: same blocks, a new finish column
  }
  if (e.type != SDL_WINDOWEVENT)
    return;
  switch (e.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      UpdateSizes();
      break;
    default:
      break;
  }
}

bool WebApp::Start() {
  if (std::optional<int> refused = run_.Prepare()) {
    exitStatus_ = *refused;
    return false;
  }
  if (!OpenWindow()) {
    exitStatus_ = 1;
    return false;
  }
  // The sound comes after the first frame: the board shows first. The board's drawing and the
  // controls (then their fonts) start in the next animation frames, each in a task of its own.
  front_.StartRun(run_, false);
  front_.share = [](const std::string& link) { return ShareLink(link); };
  last_ = NowSeconds();
  return true;
}

bool WebApp::ContinueStart() {
  bool ok = true;
  if (starting_ == Starting::Compiling) {
    // After this frame: the browser's first read-back of the new canvas would wait for them.
    WatchFrameEnd(true);
  } else if (starting_ == Starting::Renderer && !ShadersCompiled()) {
    // the main thread free while the GPU compiles
  } else if (starting_ == Starting::Renderer) {
    ok = front_.StartRenderer();
    starting_ = Starting::Controls;
  } else if (starting_ == Starting::Controls) {
    ok = front_.StartControls(run_);
    starting_ = Starting::Fonts;
  } else if (starting_ == Starting::Fonts) {
    const ViewSizes& sizes = front_.sizes();
    front_.hud().PrepareFonts(sizes.window, sizes.drawable.x / sizes.window.x);
    starting_ = Starting::Done;
  }
  if (!ok) {  // the page says the game stopped, with what it printed
    finished_ = true;
    emscripten_cancel_main_loop();
    emscripten_force_exit(1);
  }
  last_ = NowSeconds();  // the start's frames are not played
  return ok;
}

void WebApp::Frame() {
  if (finished_)
    return;
  if (starting_ != Starting::Done) {
    ContinueStart();
    return;
  }
  run_.BeginFrame();
  SDL_Event e;
  while (SDL_PollEvent(&e))
    HandleEvent(e);
  const double start = NowSeconds();
  if (hidden_)
    return;
  const double lastEnd = LastFrameEndSeconds();
  busy_ = (lastEnd > last_ ? lastEnd - last_ : 0.0) + drawSeconds_;
  drawSeconds_ = 0.0;
  UpdateSizes();
  // The first frame is on the screen: the sound (its samples made, the browser's audio opened)
  // starts in tasks of its own rather than lengthening a frame.
  if (++framesDrawn_ == 2)
    emscripten_async_call(&WebApp::StartSound, this, 0);
  front_.PlayFrame(run_, start - last_, false);
  const bool shown = Present();
  // Once the pictures have begun, a frame that brings none comes late (the GPU is behind).
  JudgeFrame(start - last_, busy_, shownOne_ && !shown);
  shownOne_ = shownOne_ || shown;
  Vibrate(VibrationFor(front_.audio().lastCues(), front_.audio().volume()));
  last_ = start;
  front_.frameMilliseconds = (NowSeconds() - start) * 1000.0;
  // The next picture is drawn once this frame's work on the main thread is over.
  WatchFrameEnd(offscreen_ && !picture_.pending());
  SyncSettingsToBrowser();
  if (run_.FramesDone())
    Finish();
}

bool WebApp::Present() {
  if (!offscreen_) {
    front_.Draw(run_);
    return true;
  }
  if (!picture_.pending() || !picture_.Finished())
    return false;
  const Vec2 drawable = front_.sizes().drawable;
  if (!picture_.ShowOn(static_cast<int>(drawable.x), static_cast<int>(drawable.y)))
    front_.Draw(run_);  // the canvas changed shape since: this frame draws on it straight
  return true;
}

bool WebApp::ShadersCompiled() {
  if (compiled_ != nullptr && glClientWaitSync(compiled_, 0, 0) == GL_TIMEOUT_EXPIRED &&
      ++compilingFrames_ < kMostCompilingFrames)
    return false;
  if (compiled_ != nullptr)
    glDeleteSync(compiled_);
  compiled_ = nullptr;
  return true;
}

void WebApp::AfterFrame() {
  if (starting_ == Starting::Compiling) {
    front_.StartCompiling();
    starting_ = Starting::Renderer;
    compiled_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    compilingFrames_ = 0;
  } else {
    DrawPicture();
  }
}

void WebApp::DrawPicture() {
  if (finished_ || hidden_ || !started())
    return;
  const double start = NowSeconds();
  const Vec2 drawable = front_.sizes().drawable;
  picture_.BeginDrawing(static_cast<int>(drawable.x), static_cast<int>(drawable.y));
  front_.Draw(run_);
  picture_.EndDrawing();
  drawSeconds_ = NowSeconds() - start;
}

// The browser paints at most once a display period. Frames that come late draw the board
// smaller (a slow GPU fills fewer pixels; the controls, drawn on the canvas itself, stay sharp)
// and lower the canvas's density. A frame that holds the main thread for more than half a
// display period counts as late too, though the browser kept the pace: where the page is
// composited in software every canvas pixel is read back on the main thread each frame, and the
// player's touches wait behind it. While the page is shown its frames stop only when the browser
// is busy, so a gap of a quarter of a second or more is a slow frame, judged as one just that
// long, not left out as a hitch (a hidden page's time is not measured at all). Where the
// pictures are drawn off the canvas, a frame that brings no picture because the GPU has not
// finished the last one is late as well.
void WebApp::JudgeFrame(double interval, double busy, bool withoutPicture) {
  constexpr double kDisplayPeriod = 1.0 / 60.0;
  const int frameRate = run_.scene().time().targetFrameRate;
  const double period = frameRate > 0 ? std::max(1.0 / frameRate, kDisplayPeriod) : kDisplayPeriod;
  const bool holdsMainThread = busy > period / 2.0;
  const double judged =
      holdsMainThread || withoutPicture ? std::max(interval, 2.0 * period) : interval;
  if (scale_.AddFrame(std::min(judged, RenderScale::kHitchSeconds), period))
    front_.SetRenderScale(scale_.scale());
  density_.AddFrameInterval(std::min(judged, CanvasDensity::kPauseSeconds));
}

void WebApp::Finish() {
  finished_ = true;
  exitStatus_ = run_.Finish();
  SyncSettingsToBrowser();
  emscripten_cancel_main_loop();
}

std::string WebApp::CellPointsJson() {
  // Page coordinates of the top of every cell, row by row, for tests that touch the board.
  const auto [rows, cols] = run_.MazeSize();
  const ViewSizes& sizes = front_.sizes();
  const auto pair = [](JsonWriter& json, float x, float y) {
    json.BeginArray();
    json.Number(x);
    json.Number(y);
    json.EndArray();
  };
  JsonWriter json;
  json.BeginObject();
  json.Key("rows");
  json.Integer(rows);
  json.Key("cols");
  json.Integer(cols);
  json.Key("window");
  pair(json, sizes.window.x, sizes.window.y);
  json.Key("drawable");
  pair(json, sizes.drawable.x, sizes.drawable.y);
  json.Key("points");
  json.BeginArray();
  const float toWindowX = sizes.window.x / sizes.drawable.x;
  const float toWindowY = sizes.window.y / sizes.drawable.y;
  for (int row = 0; row < rows; ++row) {
    json.BeginArray();
    for (int col = 0; col < cols; ++col) {
      const Vec2 p = CellScreenPoint(run_.scene(), row, col);
      pair(json, p.x * toWindowX, p.y * toWindowY);
    }
    json.EndArray();
  }
  json.EndArray();
  json.EndObject();
  return json.text();
}

std::unique_ptr<WebApp> g_app;
std::string g_text;  // the last text handed to the page

void RunFrame() {
  if (g_app)
    g_app->Frame();
}

}  // namespace

int RunWindow(const RunOptions& options) {
  g_app = std::make_unique<WebApp>(options);
  if (!g_app->Start()) {
    const int status = g_app->exitStatus();
    g_app.reset();
    return status;
  }
  // The browser calls each frame when it paints (requestAnimationFrame); this never returns.
  emscripten_set_main_loop(RunFrame, 0, 1);
  return 0;
}

}  // namespace rf

extern "C" {

// The game's work after a frame (web_services' frame watch calls it once the browser's work on
// the frame is over): its next picture drawn off the canvas, or a step of its start.
EMSCRIPTEN_KEEPALIVE void railflow_draw_picture() {
  if (rf::g_app)
    rf::g_app->AfterFrame();
}

// The game's state as one JSON object (see session/game_state.h), or null before the game runs.
EMSCRIPTEN_KEEPALIVE const char* railflow_state_json() {
  if (!rf::g_app)
    return nullptr;
  rf::g_text = rf::g_app->StateJson();
  return rf::g_text.c_str();
}

// The player's statistics from the page's level record (see session/stats.h), or null before
// the game runs.
EMSCRIPTEN_KEEPALIVE const char* railflow_stats_json() {
  if (!rf::g_app)
    return nullptr;
  rf::g_text = rf::g_app->StatsJson();
  return rf::g_text.c_str();
}

// Opens an address through the game's address opener (the link button's path): 1 when it was
// handed to the browser, 0 when refused.
EMSCRIPTEN_KEEPALIVE int railflow_open_address(const char* url) {
  return rf::g_app && url != nullptr && rf::g_app->OpenAddress(url) ? 1 : 0;
}

// The on-screen controls as laid out in the last frame (see Hud::ControlsJson), in page pixels.
EMSCRIPTEN_KEEPALIVE const char* railflow_controls() {
  if (!rf::g_app)
    return nullptr;
  rf::g_text = rf::g_app->ControlsJson();
  return rf::g_text.c_str();
}

// The share of the canvas's width and height the board is drawn at (1: all of it).
EMSCRIPTEN_KEEPALIVE float railflow_render_scale() {
  return rf::g_app ? rf::g_app->renderScale() : 1.0f;
}

// How long the last frame held the page's main thread, in ms: the game's work and the browser's
// that followed it.
EMSCRIPTEN_KEEPALIVE double railflow_frame_busy_ms() {
  return rf::g_app ? rf::g_app->frameBusySeconds() * 1000.0 : 0.0;
}

// {"rows", "cols", "window", "drawable", "points": [row][col] = [x, y] in page pixels}.
EMSCRIPTEN_KEEPALIVE const char* railflow_cell_points() {
  if (!rf::g_app)
    return nullptr;
  rf::g_text = rf::g_app->CellPointsJson();
  return rf::g_text.c_str();
}
}
