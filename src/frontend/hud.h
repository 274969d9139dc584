// The texts and controls over the board, drawn with Dear ImGui: the scene's text labels and
// buttons, the level's banner, Retry, Hint and the menu, and the debug overlay's labels.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>
#include "frontend/core/hud_banner.h"
#include "frontend/core/hud_layout.h"

#include <SDL.h>

#include "frontend/hud_painter.h"
#include "frontend/sdl_input.h"
#include "platform/scene.h"
#include "session/run_session.h"
#include "session/stats.h"

struct ImFont;

namespace rf {

struct HudFrame {
  Vec2 windowSize;
  float pixelDensity = 1.0f;  // drawable pixels per window unit
  Vec2 drawableSize;          // pixels drawn; none: the window's size times the density
  uint64_t seed = 0;
  bool showStats = false;
  double frameMilliseconds = 0.0;
  size_t instances = 0;
};

// What the controls reach beyond the run: the sounds and the system's share.
struct HudHooks {
  std::function<void()> buttonPressed;  // every on-screen button's sound
  std::function<int()> volume;          // 0 to 100, 0 when muted
  std::function<void(int)> setVolume;
  std::function<void()> toggleMute;
  // Hands the maze's link to the system; what the share button then says for a moment.
  std::function<std::string(const std::string& link)> share;
  // The player's statistics from the level record, or why they cannot be read; none: the panel
  // says there is no record to read.
  std::function<std::variant<PlayerStats, std::string>()> readStats;
};

class Hud final : public OnScreenControls {
 public:
  Hud() = default;
  Hud(const Hud&) = delete;
  Hud& operator=(const Hud&) = delete;
  ~Hud() override;

  bool Init(SDL_Window* window, void* glContext);
  void SetHooks(HudHooks hooks) { hooks_ = std::move(hooks); }
  void ProcessEvent(const SDL_Event& event) override;
  // Lays out and draws this frame's texts and controls into the current framebuffer.
  void Draw(RunSession& run, const HudFrame& frame);
  // Builds the fonts a frame of this size and density draws with, ahead of it (the page does,
  // in a task of its own before its first frame is drawn).
  void PrepareFonts(Vec2 windowSize, float pixelDensity);

  // Whether a press at this window point belongs to the controls (as laid out last frame, or
  // as Dear ImGui sees the mouse). While the menu is open every press is the menu's.
  bool OwnsPress(Vec2 windowPoint) const override;
  // Touch screens: a finger pressed and lifted on the same control clicks it; a finger on a
  // slider moves it.
  void FingerDown(int64_t finger, Vec2 windowPoint) override;
  void FingerUp(int64_t finger, Vec2 windowPoint) override;

  bool menuOpen() const { return menu_ != MenuPage::Closed; }
  // The controls as laid out last frame, for tests that touch them:
  // [{"label", "rect": [left, top, right, bottom] in window units, "enabled"}], first on top.
  std::string ControlsJson() const;

 private:
  struct Control {
    Vec2 min, max;
    std::function<void()> action;
    std::function<void(float)> slide;  // a slider: the finger's place across it, 0 to 1
    std::string label;
  };
  enum class MenuPage { Closed, Main, Stats, ConfirmReset };

  void EnsureFonts(float rasterScale);
  std::optional<size_t> ControlAt(Vec2 windowPoint) const;
  void Slide(size_t control, Vec2 windowPoint);
  // The action with the button's sound before it.
  std::function<void()> Pressed(std::function<void()> action);
  void DrawLabels(Scene& scene, float ui);
  void DrawBanner(float ui);
  void DrawOverlay(Scene& scene, float ui);
  void DrawMiniMap(Scene& scene, Vec2 windowSize, float ui);
  void DrawControls(RunSession& run, float ui);
  float ButtonWidth(const std::string& text) const;
  void DrawFastForward(RunSession& run, const HudRect& rect);
  bool DrawButton(const char* id, const std::string& text, Vec2 anchor, float ui,
                  std::function<void()> action, bool enabled = true);
  bool DrawButtonIn(const char* id, const std::string& text, const HudRect& rect,
                    std::function<void()> action, bool enabled = true);
  // An item of the menu's panel: registered for touches, clicked by the mouse through Dear ImGui.
  void PanelButton(const char* label, const HudRect& rect, std::function<void()> action,
                   bool enabled = true);
  void PanelText(const std::string& text, const HudRect& rect);

  // The menu (hud_menu.cpp).
  void DrawMenu(RunSession& run, const HudFrame& frame, float ui);
  void DrawMainPage(RunSession& run, const HudFrame& frame, const MenuLayout& layout);
  void DrawVolumeRow(const HudRect& rect);
  void DrawShareRow(RunSession& run, const HudRect& rect);
  void DrawConfirmResetPage(RunSession& run, const MenuLayout& layout);
  void DrawStatsPage(const MenuLayout& layout);
  void OpenStats(RunSession& run);
  std::vector<std::string> StatsPageLines() const;
  int MenuRowCount() const;

  bool ready_ = false;
  float rasterScale_ = 0.0f;
  std::unique_ptr<HudPainter> painter_;  // made once the context is
  HudStrips strips_;                     // this frame's strips, where the labels and the buttons go
  Vec2 windowSize_;
  ImFont* title_ = nullptr;
  ImFont* body_ = nullptr;
  ImFont* mono_ = nullptr;
  HudHooks hooks_;
  BannerWatcher banner_;
  MenuPage menu_ = MenuPage::Closed;
  std::optional<std::variant<PlayerStats, std::string>> stats_;  // read as the panel opened
  int statsCoins_ = 0;
  std::string shareNote_;        // "Link copied", shown in place of the share button's label
  double shareNoteUntil_ = 0.0;  // Dear ImGui's time
  std::vector<Control> controls_;
  std::vector<std::pair<int64_t, size_t>> fingersOnControls_;
};

}  // namespace rf
