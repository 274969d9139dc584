// The menu's panel: its main page (the volume and mute, the maze of the day, the stats, share,
// reset progress and the maze's seed) and the pages behind its rows.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "frontend/core/stats_lines.h"
#include "frontend/hud.h"
#include "game/ui_manager.h"

namespace rf {
namespace {

// Draws the open menu as one Dear ImGui window, laid out anew on each DrawMenu call from the page
// held in menu_. MenuRowCount says how many rows the layout makes, and each page's code places its
// texts and buttons in them, so the two must agree. Buttons and the volume slider exist twice: as
// widgets for the mouse and as entries in controls_ for touches. Their actions change menu_, call
// a hook or act on the run.
ImVec2 ToIm(Vec2 v) {
  return {v.x, v.y};
}

// The rows of the main page, in order.
enum MainRow {
  kVolumeRow,
  kMuteRow,
  kDailyRow,
  kStatsRow,
  kShareRow,
  kResetRow,
  kSeedRow,
  kMainRows
};
// A row added above without the same change to kMainMenuRows stops the build here.
static_assert(kMainRows == kMainMenuRows);

constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                                         ImGuiWindowFlags_NoFocusOnAppearing;

}  // namespace

// The label doubles as Dear ImGui's id, so two buttons on one page need different labels.
void Hud::PanelButton(const char* label, const HudRect& rect, std::function<void()> action,
                      bool enabled) {
  // A disabled button keeps an empty action: its touch entry then has nothing to run, and the
  // check at the end fails.
  const std::function<void()> pressed = enabled ? Pressed(std::move(action)) : nullptr;
  ImGui::SetCursorScreenPos(ToIm(rect.min));
  ImGui::BeginDisabled(!enabled);
  const bool clicked = ImGui::Button(label, {rect.width(), rect.height()});
  ImGui::EndDisabled();
  controls_.push_back({rect.min, rect.max, pressed, nullptr, label});
  if (clicked && pressed)
    pressed();
}

void Hud::PanelText(const std::string& text, const HudRect& rect) {
  const ImVec2 extent = ImGui::CalcTextSize(text.c_str());
  // Centres the line by height: a row from 100 to 140 with text 20 high starts it at (100 + 140 -
  // 20) / 2 = 110.
  ImGui::SetCursorScreenPos({rect.min.x, (rect.min.y + rect.max.y - extent.y) * 0.5f});
  ImGui::TextUnformatted(text.c_str());
}

int Hud::MenuRowCount() const {
  switch (menu_) {
    case MenuPage::Main:
      return kMainRows;
    case MenuPage::Stats:
      // One row more than the lines, for Back: an unreadable record gives two lines and so three
      // rows.
      return static_cast<int>(StatsPageLines().size()) + 1;
    case MenuPage::ConfirmReset:
      return 3;
    case MenuPage::Closed:
      break;
  }
  return 1;
}

void Hud::DrawVolumeRow(const HudRect& rect) {
  const int volume = hooks_.volume ? hooks_.volume() : 0;
  const std::string label = "Volume " + std::to_string(volume);
  // Measured with the longest value, so that the slider's left edge stays put while the number
  // changes.
  const float labelWidth = ImGui::CalcTextSize("Volume 100").x + ImGui::GetStyle().ItemSpacing.x;
  PanelText(label, rect);
  const HudRect slider{{rect.min.x + labelWidth, rect.min.y}, rect.max};
  const float fontHeight = ImGui::GetFontSize();
  // Dear ImGui makes a slider as high as its font plus twice this padding: a row of 40 with a font
  // of 20 needs 10.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      {ImGui::GetStyle().FramePadding.x, (slider.height() - fontHeight) * 0.5f});
  ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, slider.height() * 0.6f);
  ImGui::SetCursorScreenPos(ToIm(slider.min));
  ImGui::SetNextItemWidth(slider.width());
  int slid = volume;
  if (ImGui::SliderInt("##volume", &slid, 0, 100, "") && hooks_.setVolume)
    hooks_.setVolume(slid);
  ImGui::PopStyleVar(2);
  // The touch entry carries a slide in place of an action: a finger at 0.756 of the width sets 76.
  controls_.push_back({slider.min, slider.max, nullptr,
                       [this](float across) {
                         if (hooks_.setVolume)
                           hooks_.setVolume(static_cast<int>(std::lround(across * 100.0f)));
                       },
                       "Volume"});
}

void Hud::DrawMainPage(RunSession& run, const HudFrame& frame, const MenuLayout& layout) {
  const std::vector<HudRect>& rows = layout.rows;
  DrawVolumeRow(rows[kVolumeRow]);
  const bool muted = hooks_.volume && hooks_.volume() == 0;
  PanelButton(muted ? "Unmute" : "Mute", rows[kMuteRow], [this] {
    if (hooks_.toggleMute)
      hooks_.toggleMute();
  });
  // The touch entry can run this after the frame is drawn, so `run` has to outlive the controls
  // laid out here.
  PanelButton("Daily maze", rows[kDailyRow], [this, &run] {
    run.PlayDaily();
    menu_ = MenuPage::Closed;
  });
  PanelButton("Stats", rows[kStatsRow], [this, &run] { OpenStats(run); });
  DrawShareRow(run, rows[kShareRow]);
  PanelButton("Reset progress", rows[kResetRow], [this] { menu_ = MenuPage::ConfirmReset; });
  const auto [mazeRows, mazeCols] = run.MazeSize();
  PanelText("Seed " + std::to_string(frame.seed) + "  \xC2\xB7  " + std::to_string(mazeRows) +
                " x " + std::to_string(mazeCols),
            rows[kSeedRow]);
}

void Hud::DrawShareRow(RunSession& run, const HudRect& rect) {
  const std::optional<std::string> link = run.ShareLink();
  // The hook's answer replaces the label until its time is over; an empty answer leaves the usual
  // one.
  const bool noted = !shareNote_.empty() && ImGui::GetTime() < shareNoteUntil_;
  // A maze the Restart control rebuilt has no link: its blocks came from the maze before it.
  PanelButton(
      noted ? shareNote_.c_str() : "Share this maze", rect,
      [this, link] {
        if (!hooks_.share || !link)
          return;
        shareNote_ = hooks_.share(*link);
        shareNoteUntil_ = ImGui::GetTime() + 2.0;
      },
      link.has_value());
}

// Reads the record once, as the page opens. StatsPageLines then works from that result, though
// each frame asks it for the lines twice, for the row count and for drawing.
void Hud::OpenStats(RunSession& run) {
  const UIManager* counter = UIManager::Instance(run.scene());
  statsCoins_ = counter != nullptr ? counter->Coins : 0;  // the count as it stands, saved or not
  if (!hooks_.readStats)
    stats_ = std::string("No level record to read");
  else
    stats_ = hooks_.readStats();
  menu_ = MenuPage::Stats;
}

std::vector<std::string> Hud::StatsPageLines() const {
  if (!stats_)
    return {};
  if (const auto* read = std::get_if<PlayerStats>(&*stats_)) {
    // The record's coin count gives way to the live one in a copy, so that stats_ stays as read.
    PlayerStats stats = *read;
    stats.coins = statsCoins_;
    return StatsLines(stats);
  }
  return {std::get<std::string>(*stats_), "Coins: " + std::to_string(statsCoins_)};
}

void Hud::DrawStatsPage(const MenuLayout& layout) {
  const std::vector<std::string> lines = StatsPageLines();
  // The last row is kept for Back: with three rows, at most two lines are drawn.
  for (size_t i = 0; i < lines.size() && i + 1 < layout.rows.size(); ++i)
    PanelText(lines[i], layout.rows[i]);
  PanelButton("Back", layout.rows.back(), [this] { menu_ = MenuPage::Main; });
}

void Hud::DrawConfirmResetPage(RunSession& run, const MenuLayout& layout) {
  PanelText("Coins and stats go back to 0", layout.rows[0]);
  PanelButton("Reset", layout.rows[1], [this, &run] {
    run.ResetProgress();
    // Drops the figures read before the reset; OpenStats reads them afresh.
    stats_.reset();
    menu_ = MenuPage::Main;
  });
  PanelButton("Cancel", layout.rows[2], [this] { menu_ = MenuPage::Main; });
}

void Hud::DrawMenu(RunSession& run, const HudFrame& frame, float ui) {
  // Taken before any button can change menu_, so the rows match the page. Close, handled first,
  // leaves the switch with Closed and no page to draw.
  const MenuLayout layout = LayOutMenu(frame.windowSize, frame.pixelDensity, MenuRowCount());
  ImGui::SetNextWindowPos(ToIm(layout.panel.min), ImGuiCond_Always);
  ImGui::SetNextWindowSize({layout.panel.width(), layout.panel.height()}, ImGuiCond_Always);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(16, 26, 40, 255));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 16.0f * ui);
  ImGui::PushFont(body_);
  ImGui::GetStyle().FramePadding = {16.0f * ui, 9.0f * ui};
  ImGui::GetStyle().FrameRounding = 12.0f * ui;
  if (ImGui::Begin("##menu-panel", nullptr, kPanelFlags)) {
    const char* title = menu_ == MenuPage::Stats          ? "Stats"
                        : menu_ == MenuPage::ConfirmReset ? "Reset progress?"
                                                          : "Menu";
    PanelText(title, layout.title);
    PanelButton("Close", layout.close, [this] { menu_ = MenuPage::Closed; });
    switch (menu_) {
      case MenuPage::Main:
        DrawMainPage(run, frame, layout);
        break;
      case MenuPage::Stats:
        DrawStatsPage(layout);
        break;
      case MenuPage::ConfirmReset:
        DrawConfirmResetPage(run, layout);
        break;
      case MenuPage::Closed:
        break;
    }
  }
  ImGui::End();
  ImGui::PopFont();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
  // The panel's background takes its own presses; one beside the panel closes the menu.
  controls_.push_back({layout.panel.min, layout.panel.max, [] {}, nullptr, "panel"});
  // Earlier entries lie on top, so this window-wide one must come last, after the buttons and the
  // panel, or it would take their presses.
  controls_.push_back({{0.0f, 0.0f},
                       frame.windowSize,
                       [this] { menu_ = MenuPage::Closed; },
                       nullptr,
                       "beside the menu"});
  // The entry above serves touches; a mouse press beside the panel is caught here.
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !layout.panel.Contains({mouse.x, mouse.y}))
    menu_ = MenuPage::Closed;
}

}  // namespace rf
