// Text placement and the HUD's strips.
#include "frontend/core/hud_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/camera.h"
#include "scenery/board_camera.h"

namespace rf {
namespace {

// A line of text is about this many times its font size tall.
constexpr float kLineHeight = 1.2f;

}  // namespace

Vec2 AnchoredTextOrigin(Vec2 anchor, Vec2 displaySize, Vec2 textSize, float margin) {
  // The anchor marks the text's centre: a text 100 wide at anchor 0 would start at -50, and the
  // clamp moves it to the margin.
  auto place = [margin](float fraction, float display, float text) {
    const float start = fraction * display - text * 0.5f;
    const float last = display - margin - text;
    // This case must leave before the clamp, whose lower bound may not exceed its upper one.
    if (last < margin)
      return (display - text) * 0.5f;  // too big: centre it
    return std::clamp(start, margin, last);
  };
  return {place(anchor.x, displaySize.x, textSize.x), place(anchor.y, displaySize.y, textSize.y)};
}

float UiScale(Vec2 windowSize, float pixelDensity) {
  const float shorter = std::min(windowSize.x, windowSize.y);
  // A window 390 wide gives 0.54, which stands at density 1 but is raised to 0.6 at density 2 or
  // more.
  const float smallest = pixelDensity >= 2.0f ? 0.6f : 0.5f;
  return std::clamp(shorter / 720.0f, smallest, 2.5f);
}

float ButtonHeight(float ui) {
  // At a scale of 1 this is 26 * 1.2 + 18 = 49.2; below a scale of about 0.89 the fingertip
  // minimum takes over.
  return std::max(kMinButtonHeight, (kBodySize * kLineHeight + 18.0f) * ui);
}

float HudMargin(float ui) {
  return 12.0f * ui;
}

HudStrips HudStripsFor(Vec2 windowSize, float pixelDensity) {
  const float ui = UiScale(windowSize, pixelDensity);
  const float labelHeight = kLabelSize * kLargestLabelScale * kLineHeight * ui;
  const float row = std::max(ButtonHeight(ui), labelHeight);
  const float margin = HudMargin(ui);
  const float banner = std::max(kMinButtonHeight, (kBannerSize * kLineHeight + 14.0f) * ui);
  HudStrips strips;
  // The three margins lie above the row, between row and banner, and under the banner. At a scale
  // of 1 that is 65.28 + 50 + 36 = 151.28. HudItemOrigin and BannerRect subtract these same parts,
  // so a change here must be matched there.
  strips.top = row + banner + 3.0f * margin;
  strips.bottom = ButtonHeight(ui) + 2.0f * margin;
  strips.banner = banner;
  strips.margin = margin;
  return strips;
}

Vec2 HudItemOrigin(Vec2 anchor, Vec2 windowSize, Vec2 size, HudStrips strips, float margin) {
  const float across = AnchoredTextOrigin(anchor, windowSize, size, margin).x;
  // Leaves the row with a margin above and below it, so half of this is the row's middle.
  const float topRow = strips.top - strips.banner - strips.margin;
  const float middle = anchor.y < 0.5f ? topRow * 0.5f : windowSize.y - strips.bottom * 0.5f;
  return {across, middle - size.y * 0.5f};
}

std::vector<HudRect> LayOutBottomRow(Vec2 windowSize, HudStrips strips, float ui,
                                     const std::vector<float>& widths) {
  const float margin = HudMargin(ui);
  const float room = windowSize.x - 2.0f * margin;
  const float minGap = 6.0f;
  float total = 0.0f;
  for (float width : widths)
    total += width;
  const float gaps = static_cast<float>(widths.size() > 1 ? widths.size() - 1 : 0);
  // Room for the smallest gaps is set aside before the widths are scaled. The factor never exceeds
  // 1, so buttons are not stretched to fill a wide window.
  const float fit =
      total > 0.0f ? std::min(1.0f, std::max(0.0f, room - gaps * minGap) / total) : 1.0f;
  const float used = total * fit;
  // Three buttons 100 wide in a 720 window at a scale of 1 have 696 of room and gaps of 198: they
  // start at 12, 310 and 608, and the last ends at 708.
  const float gap = gaps > 0.0f ? (room - used) / gaps : 0.0f;
  const float height = ButtonHeight(ui);
  const float top = windowSize.y - strips.bottom * 0.5f - height * 0.5f;
  std::vector<HudRect> row;
  // A lone button has no gap to spread, so it is centred instead of starting at the margin.
  float x = widths.size() == 1 ? (windowSize.x - widths[0] * fit) * 0.5f : margin;
  for (float width : widths) {
    const float w = std::max(kMinButtonHeight, width * fit);
    row.push_back({{x, top}, {x + w, top + height}});
    x += w + gap;
  }
  return row;
}

HudRect BannerRect(Vec2 windowSize, HudStrips strips, float ui, float textWidth) {
  const float padding = 24.0f * ui;
  const float width = std::min(windowSize.x - 2.0f * strips.margin, textWidth + 2.0f * padding);
  const float left = (windowSize.x - width) * 0.5f;
  const float bottom = strips.top - strips.margin;
  return {{left, bottom - strips.banner}, {left + width, bottom}};
}

MenuLayout LayOutMenu(Vec2 windowSize, float pixelDensity, int rowCount) {
  const float ui = UiScale(windowSize, pixelDensity);
  const float margin = HudMargin(ui);
  const float padding = 14.0f * ui;
  const float gap = std::max(6.0f, 8.0f * ui);
  const float rowHeight = ButtonHeight(ui);
  const float roomAcross = windowSize.x - 2.0f * (margin + padding);
  const float roomDown = windowSize.y - 2.0f * (margin + padding) - rowHeight - gap;
  // At least one row is counted, since zero would give zero columns and a division by zero below.
  const int count = std::max(rowCount, 1);
  // A column of n rows has only n - 1 gaps, so one gap is added to the room before dividing. A
  // window too low for even one row still gets one.
  const int perColumnFits =
      std::max(1, static_cast<int>(std::floor((roomDown + gap) / (rowHeight + gap))));
  const int columns = (count + perColumnFits - 1) / perColumnFits;
  // Both divisions round up, which evens out the columns: 7 rows where 6 fit make 2 columns of 4
  // and 3, not 6 and 1.
  const int perColumn = (count + columns - 1) / columns;
  const float widest = (roomAcross - static_cast<float>(columns - 1) * gap) / columns;
  const float column = std::min(widest, std::max(320.0f, 460.0f * ui));

  const float width = 2.0f * padding + columns * column + static_cast<float>(columns - 1) * gap;
  const float height = 2.0f * padding + rowHeight + perColumn * (rowHeight + gap);
  MenuLayout layout;
  const Vec2 corner{(windowSize.x - width) * 0.5f,
                    std::max(margin, (windowSize.y - height) * 0.5f)};
  layout.panel = {corner, {corner.x + width, corner.y + height}};
  const Vec2 inner{corner.x + padding, corner.y + padding};
  // The close button may take at most 40% of the panel's width, which leaves the title some room.
  const float closeWidth = std::min(std::max(rowHeight * 1.8f, 130.0f * ui), width * 0.4f);
  const float right = layout.panel.max.x - padding;
  layout.close = {{right - closeWidth, inner.y}, {right, inner.y + rowHeight}};
  layout.title = {inner, {layout.close.min.x - gap, inner.y + rowHeight}};
  for (int i = 0; i < rowCount; ++i) {
    // Rows fill the first column downwards before the next one starts.
    const int across = i / perColumn;
    const int down = i % perColumn;
    const float x = inner.x + static_cast<float>(across) * (column + gap);
    const float y = inner.y + rowHeight + gap + static_cast<float>(down) * (rowHeight + gap);
    layout.rows.push_back({{x, y}, {x + column, y + rowHeight}});
  }
  return layout;
}

void KeepBoardClearOfHud(Scene& scene, Vec2 windowSize, float pixelDensity) {
  Camera* camera = scene.mainCamera();
  BoardCamera* framing =
      camera != nullptr ? camera->gameObject().GetBehaviour<BoardCamera>() : nullptr;
  if (framing == nullptr)
    return;
  const HudStrips strips = HudStripsFor(windowSize, pixelDensity);
  // The strips are in window units and the reserves in screen pixels, so each is scaled by the
  // density: 150 units become 300 pixels at density 2.
  framing->topReserve = strips.top * pixelDensity;
  framing->bottomReserve = strips.bottom * pixelDensity;
  framing->pixelDensity = pixelDensity;
}

}  // namespace rf
