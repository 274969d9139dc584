// Where the on-screen texts and buttons go: a strip along the top of the window and one along its
// bottom, and the board framed between them; the banner row of the top strip; the menu's panel.
#pragma once

#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace rf {

// The top-left corner of a text of `textSize` centred on `anchor` (fractions of the display,
// 0,0 top left), moved inside the display with `margin` to spare when it would stick out.
Vec2 AnchoredTextOrigin(Vec2 anchor, Vec2 displaySize, Vec2 textSize, float margin = 4.0f);

// The size of the on-screen texts and controls, in window units: 1 on a phone-shaped
// 720 x 1280 window, following the shorter side within limits. A dense screen is held in the
// hand: its texts never shrink as far as on a small window of a desktop.
float UiScale(Vec2 windowSize, float pixelDensity = 1.0f);

// Sizes in window units at a UI scale of 1.
inline constexpr float kLabelSize = 34.0f;
inline constexpr float kLargestLabelScale = 1.6f;  // the level text's
inline constexpr float kBodySize = 26.0f;
inline constexpr float kMonoSize = 19.0f;
inline constexpr float kBannerSize = 30.0f;
// A button is never shorter than a fingertip, in window units (CSS pixels on the page).
inline constexpr float kMinButtonHeight = 44.0f;

float ButtonHeight(float ui);
float HudMargin(float ui);

// The heights of the two strips, in window units. Everything the HUD draws (the buttons, the
// labels and the banners) lies inside them. The top strip holds a row of texts and buttons and,
// under it, the banner row, empty unless a level has just ended: a banner never moves the board.
struct HudStrips {
  float top = 0.0f;
  float bottom = 0.0f;
  float banner = 0.0f;  // the banner row's height, the lowest part of `top` but for a margin
  float margin = 0.0f;
};
HudStrips HudStripsFor(Vec2 windowSize, float pixelDensity);

// The top-left corner of a text or button of `size` anchored at `anchor`: across as
// AnchoredTextOrigin places it, and centred in the top strip's row (anchors in the top half) or
// in the bottom strip.
Vec2 HudItemOrigin(Vec2 anchor, Vec2 windowSize, Vec2 size, HudStrips strips, float margin);

struct HudRect {
  Vec2 min, max;
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  bool Contains(Vec2 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
  bool Overlaps(const HudRect& o) const {
    return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
  }
};

// The bottom strip's buttons, left to right, of these widths: the first at the left margin, the
// last at the right one, the others spread evenly between; each a fingertip tall, and narrowed
// alike when together they are wider than the window.
std::vector<HudRect> LayOutBottomRow(Vec2 windowSize, HudStrips strips, float ui,
                                     const std::vector<float>& widths);

// The banner of a text `textWidth` wide: centred across the banner row, as wide as the text and
// its padding, never wider than the window less its margins.
HudRect BannerRect(Vec2 windowSize, HudStrips strips, float ui, float textWidth);

// The menu's panel: a title row (its title and a close button) over `rowCount` rows of controls,
// each a fingertip tall, in columns side by side when one column would not fit the window's
// height (a phone turned to landscape).
struct MenuLayout {
  HudRect panel;
  HudRect title;
  HudRect close;
  std::vector<HudRect> rows;
};
MenuLayout LayOutMenu(Vec2 windowSize, float pixelDensity, int rowCount);
// The rows of the menu's main page: the volume, mute, the maze of the day, the stats, share,
// reset progress and the maze's seed.
inline constexpr int kMainMenuRows = 7;

// Tells the main camera's board framing to keep the board clear of the strips of a window of
// `windowSize` whose screen has `pixelDensity` pixels per window unit, and to size the cells a
// finger draws on in window units.
void KeepBoardClearOfHud(Scene& scene, Vec2 windowSize, float pixelDensity);

}  // namespace rf
