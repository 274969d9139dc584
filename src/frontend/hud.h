// The texts and controls over the board, drawn with Dear ImGui: the scene's text labels and
// buttons, the debug overlay's labels, a restart control and the seed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "frontend/core/hud_layout.h"

#include <SDL.h>

#include "frontend/sdl_input.h"
#include "platform/scene.h"
#include "session/run_session.h"

struct ImFont;

namespace rf {

struct HudFrame {
  Vec2 windowSize;
  float pixelDensity = 1.0f;  // drawable pixels per window unit
  uint64_t seed = 0;
  bool showStats = false;
  double frameMilliseconds = 0.0;
  size_t instances = 0;
};

class Hud final : public OnScreenControls {
 public:
  Hud() = default;
  Hud(const Hud&) = delete;
  Hud& operator=(const Hud&) = delete;
  ~Hud() override;

  bool Init(SDL_Window* window, void* glContext);
  void ProcessEvent(const SDL_Event& event) override;
  // Lays out and draws this frame's texts and controls into the current framebuffer.
  void Draw(RunSession& run, const HudFrame& frame);

  // Whether a press at this window point belongs to the controls (as laid out last frame, or
  // as Dear ImGui sees the mouse).
  bool OwnsPress(Vec2 windowPoint) const override;
  // Touch screens: a finger pressed and lifted on the same control clicks it.
  void FingerDown(int64_t finger, Vec2 windowPoint) override;
  void FingerUp(int64_t finger, Vec2 windowPoint) override;

 private:
  struct Control {
    Vec2 min, max;
    std::function<void()> action;
  };
  void EnsureFonts(float rasterScale);
  std::optional<size_t> ControlAt(Vec2 windowPoint) const;
  void DrawLabels(Scene& scene, float ui);
  void DrawOverlay(Scene& scene, float ui);
  void DrawMiniMap(Scene& scene, Vec2 windowSize, float ui);
  void DrawControls(RunSession& run, float ui);
  bool DrawButton(const char* id, const std::string& text, Vec2 anchor, float ui,
                  std::function<void()> action);

  bool ready_ = false;
  float rasterScale_ = 0.0f;
  HudStrips strips_;  // this frame's strips, where the labels and the buttons go
  ImFont* title_ = nullptr;
  ImFont* body_ = nullptr;
  ImFont* mono_ = nullptr;
  std::vector<Control> controls_;
  std::vector<std::pair<int64_t, size_t>> fingersOnControls_;
};

}  // namespace rf
