// The game in a web page: the window front end's pieces (SDL2 window and input, the OpenGL
// renderer, the Dear ImGui texts and controls) run by the browser's animation frames instead of
// the desktop loop. The canvas fills the page; touches arrive as SDL finger events.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "content/game_session.h"
#include "frontend/core/frame_pacer.h"
#include "frontend/core/input_router.h"
#include "frontend/gl.h"
#include "frontend/gl_renderer.h"
#include "frontend/hud.h"
#include "frontend/window_app.h"
#include "game/game_manager.h"
#include "headless/autoplayer.h"
#include "headless/cell_pointer.h"
#include "headless/game_state.h"
#include "headless/json_writer.h"
#include "headless/runner.h"
#include "maze/map_generator.h"
#include "platform/services.h"
#include "web_services.h"

namespace rf {
namespace {

double NowSeconds() {
  return emscripten_get_now() / 1000.0;
}

class WebApp {
 public:
  explicit WebApp(const RunOptions& options) : options_(options) {}
  ~WebApp();
  // Opens the canvas's GL context and starts the game. False with the reason printed.
  bool Start();
  // One animation frame: events, one game step, drawing.
  void Frame();
  bool finished() const { return finished_; }
  int exitStatus() const { return exitStatus_; }

  std::string StateJson() { return GameStateJson(*scene_, seed_); }
  // Hands an address to the game's opener, as the link button does.
  bool OpenAddress(const std::string& url) { return scene_->services().urlOpener->Open(url); }
  std::string CellPointsJson();

 private:
  bool OpenWindow();
  void HandleEvent(const SDL_Event& event);
  void UpdateSizes();
  void Finish(int status);

  RunOptions options_;
  std::vector<ScriptEvent> script_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool sdlStarted_ = false;
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<Hud> hud_;
  std::unique_ptr<GameSession> session_;
  std::unique_ptr<TouchDriver> touches_;
  std::unique_ptr<InputRouter> router_;
  std::unique_ptr<Autoplayer> player_;
  Scene* scene_ = nullptr;
  uint64_t seed_ = 0;
  bool recorded_ = false;
  bool hidden_ = false;
  bool showStats_ = false;
  bool finished_ = false;
  int exitStatus_ = 0;
  long frame_ = 0;
  long lastScriptFrame_ = 0;
  size_t nextEvent_ = 0;
  double last_ = 0.0;
  double lastWorkMs_ = 0.0;
  Vec2 windowSize_{720.0f, 1280.0f};
  Vec2 drawableSize_{720.0f, 1280.0f};
};

WebApp::~WebApp() {
  hud_.reset();
  renderer_.reset();
  if (context_ != nullptr)
    SDL_GL_DeleteContext(context_);
  if (window_ != nullptr)
    SDL_DestroyWindow(window_);
  if (sdlStarted_)
    SDL_Quit();
}

bool WebApp::OpenWindow() {
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "railflow: cannot start SDL (%s)\n", SDL_GetError());
    return false;
  }
  sdlStarted_ = true;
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
  const int width = std::max(1, static_cast<int>(cssWidth));
  const int height = std::max(1, static_cast<int>(cssHeight));
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  for (int samples : {4, 0}) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    window_ = SDL_CreateWindow("Railflow", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                               height, flags);
    if (window_ != nullptr)
      context_ = SDL_GL_CreateContext(window_);
    if (context_ != nullptr)
      break;
    if (window_ != nullptr)
      SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (window_ == nullptr || context_ == nullptr) {
    std::fprintf(stderr, "railflow: cannot create a WebGL 2 context (%s)\n", SDL_GetError());
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  UpdateSizes();
  return true;
}

void WebApp::UpdateSizes() {
  // The page may have resized the canvas without a window event reaching SDL yet.
  double cssWidth = 0.0, cssHeight = 0.0;
  emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  const int cw = std::max(1, static_cast<int>(cssWidth));
  const int ch = std::max(1, static_cast<int>(cssHeight));
  if (cw != w || ch != h) {
    const double ratio = emscripten_get_device_pixel_ratio();
    emscripten_set_canvas_element_size("#canvas", static_cast<int>(cw * ratio),
                                       static_cast<int>(ch * ratio));
    SDL_SetWindowSize(window_, cw, ch);
    emscripten_set_element_css_size("#canvas", cssWidth, cssHeight);
  }
  int dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &w, &h);
  emscripten_get_canvas_element_size("#canvas", &dw, &dh);
  windowSize_ = {static_cast<float>(std::max(w, 1)), static_cast<float>(std::max(h, 1))};
  drawableSize_ = {static_cast<float>(std::max(dw, 1)), static_cast<float>(std::max(dh, 1))};
}

void WebApp::HandleEvent(const SDL_Event& e) {
  hud_->ProcessEvent(e);
  switch (e.type) {
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
          // The page went to the background: the browser takes the touches back.
          if (!hidden_)
            router_->CancelAll();
          hidden_ = true;
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          hidden_ = false;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          UpdateSizes();
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // As on the desktop: P is the game's key, F2 the frame statistics, F3 the maze's debug view.
      const SDL_Scancode code = e.key.keysym.scancode;
      const bool pressed = e.type == SDL_KEYDOWN && e.key.repeat == 0;
      if (code == SDL_SCANCODE_P) {
        touches_->SetKey(Key::P, e.type == SDL_KEYDOWN);
      } else if (code == SDL_SCANCODE_F2 && pressed) {
        showStats_ = !showStats_;
      } else if (code == SDL_SCANCODE_F3 && pressed) {
        GameManager* lifecycle = GameManager::Instance(*scene_);
        if (MapGenerator* builder = lifecycle ? lifecycle->generator.Get() : nullptr) {
          builder->showDebug = !builder->showDebug;
        }
      }
      break;
    }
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
      // Finger positions come in fractions of the canvas.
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

bool WebApp::Start() {
  auto loaded = LoadScript(options_);
  if (auto* error = std::get_if<ScriptError>(&loaded)) {
    std::fprintf(stderr, "%s\n", error->message.c_str());
    exitStatus_ = 2;
    return false;
  }
  script_ = std::get<std::vector<ScriptEvent>>(std::move(loaded));
  if (!OpenWindow()) {
    exitStatus_ = 1;
    return false;
  }
  renderer_ = std::make_unique<GlRenderer>();
  std::string error;
  if (!renderer_->Init(error)) {
    std::fprintf(stderr, "railflow: cannot draw the board: %s\n", error.c_str());
    exitStatus_ = 1;
    return false;
  }
  hud_ = std::make_unique<Hud>();
  if (!hud_->Init(window_, context_)) {
    std::fprintf(stderr, "railflow: cannot start the on-screen controls\n");
    exitStatus_ = 1;
    return false;
  }

  seed_ = ChooseSeed(options_);
  recorded_ = options_.framesGiven || options_.scriptPath;
  SessionOptions session;
  session.seed = seed_;
  session.rows = options_.rows;
  session.cols = options_.cols;
  session.dataDir = std::filesystem::path(options_.dataDir ? *options_.dataDir : kWebDataFolder);
  session.presets = options_.settings;
  session.screenSize = drawableSize_;
  session.urlOpener = std::make_shared<WebUrlOpener>([this](const std::string& line) {
    if (scene_ != nullptr)
      scene_->log().Write(line);
  });
  if (options_.logPath) {
    // On the page the log goes to the browser's console.
    session.logSink = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
  }
  session_ = std::make_unique<GameSession>(session);
  scene_ = &session_->scene();
  touches_ = std::make_unique<TouchDriver>(scene_->input());
  router_ = std::make_unique<InputRouter>(*touches_);
  if (options_.autoplay != AutoplayMode::Off)
    player_ = std::make_unique<Autoplayer>(options_.autoplay);
  lastScriptFrame_ = script_.empty() ? 0 : script_.back().frame;
  last_ = NowSeconds();
  return true;
}

void WebApp::Frame() {
  if (finished_)
    return;
  touches_->BeginFrame();
  SDL_Event e;
  while (SDL_PollEvent(&e))
    HandleEvent(e);
  const double start = NowSeconds();
  if (hidden_) {
    last_ = start;
    return;
  }
  ++frame_;
  UpdateSizes();
  scene_->SetScreenSize(drawableSize_);
  router_->SetViewport(windowSize_, drawableSize_);
  while (nextEvent_ < script_.size() && script_[nextEvent_].frame == frame_) {
    ApplyScriptEvent(script_[nextEvent_++], *scene_, *touches_);
  }
  if (player_ && frame_ > lastScriptFrame_)
    player_->BeforeFrame(*scene_, *touches_);
  session_->Step(FrameStep(start - last_, recorded_));
  last_ = start;

  renderer_->Render(*scene_, drawableSize_, static_cast<float>(scene_->time().time));
  HudFrame hud;
  hud.windowSize = windowSize_;
  hud.pixelDensity = drawableSize_.x / windowSize_.x;
  hud.seed = seed_;
  hud.showStats = showStats_;
  hud.frameMilliseconds = lastWorkMs_;
  hud.instances = renderer_->stats().instances;
  hud_->Draw(*scene_, hud);
  lastWorkMs_ = (NowSeconds() - start) * 1000.0;
  SyncSettingsToBrowser();
  if (options_.framesGiven && frame_ >= options_.frames)
    Finish(0);
}

void WebApp::Finish(int status) {
  finished_ = true;
  exitStatus_ = status;
  if (options_.statePath)
    std::printf("%s\n", StateJson().c_str());
  SyncSettingsToBrowser();
  emscripten_cancel_main_loop();
}

std::string WebApp::CellPointsJson() {
  // Page coordinates of the top of every cell, row by row, for tests that touch the board.
  int rows = options_.rows, cols = options_.cols;
  GameManager* lifecycle = GameManager::Instance(*scene_);
  if (MapGenerator* builder = lifecycle ? lifecycle->generator.Get() : nullptr) {
    rows = builder->data.rows;
    cols = builder->data.cols;
  }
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
  pair(json, windowSize_.x, windowSize_.y);
  json.Key("drawable");
  pair(json, drawableSize_.x, drawableSize_.y);
  json.Key("points");
  json.BeginArray();
  const float toWindowX = windowSize_.x / drawableSize_.x;
  const float toWindowY = windowSize_.y / drawableSize_.y;
  for (int row = 0; row < rows; ++row) {
    json.BeginArray();
    for (int col = 0; col < cols; ++col) {
      const Vec2 p = CellScreenPoint(*scene_, row, col);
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

// The game's state as one JSON object (see headless/game_state.h), or null before the game runs.
EMSCRIPTEN_KEEPALIVE const char* railflow_state_json() {
  if (!rf::g_app)
    return nullptr;
  rf::g_text = rf::g_app->StateJson();
  return rf::g_text.c_str();
}

// Opens an address through the game's address opener (the link button's path): 1 when it was
// handed to the browser, 0 when refused.
EMSCRIPTEN_KEEPALIVE int railflow_open_address(const char* url) {
  return rf::g_app && url != nullptr && rf::g_app->OpenAddress(url) ? 1 : 0;
}

// {"rows", "cols", "window", "drawable", "points": [row][col] = [x, y] in page pixels}.
EMSCRIPTEN_KEEPALIVE const char* railflow_cell_points() {
  if (!rf::g_app)
    return nullptr;
  rf::g_text = rf::g_app->CellPointsJson();
  return rf::g_text.c_str();
}
}
