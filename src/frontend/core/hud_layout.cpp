// Text placement and the HUD's strips.
#include "frontend/core/hud_layout.h"

#include <algorithm>

#include "platform/camera.h"
#include "scenery/board_camera.h"

namespace rf {
namespace {

// A line of text is about this many times its font size tall.
constexpr float kLineHeight = 1.2f;

}  // namespace

Vec2 AnchoredTextOrigin(Vec2 anchor, Vec2 displaySize, Vec2 textSize, float margin) {
  auto place = [margin](float fraction, float display, float text) {
    const float start = fraction * display - text * 0.5f;
    const float last = display - margin - text;
    if (last < margin)
      return (display - text) * 0.5f;  // too big: centre it
    return std::clamp(start, margin, last);
  };
  return {place(anchor.x, displaySize.x, textSize.x), place(anchor.y, displaySize.y, textSize.y)};
}

float UiScale(Vec2 windowSize, float pixelDensity) {
  const float shorter = std::min(windowSize.x, windowSize.y);
  const float smallest = pixelDensity >= 2.0f ? 0.6f : 0.5f;
  return std::clamp(shorter / 720.0f, smallest, 2.5f);
}

float ButtonHeight(float ui) {
  return std::max(kMinButtonHeight, (kBodySize * kLineHeight + 18.0f) * ui);
}

float HudMargin(float ui) {
  return 12.0f * ui;
}

HudStrips HudStripsFor(Vec2 windowSize, float pixelDensity) {
  const float ui = UiScale(windowSize, pixelDensity);
  const float labelHeight = kLabelSize * kLargestLabelScale * kLineHeight * ui;
  const float row = std::max(ButtonHeight(ui), labelHeight);
  return {row + 2.0f * HudMargin(ui), ButtonHeight(ui) + 2.0f * HudMargin(ui)};
}

Vec2 HudItemOrigin(Vec2 anchor, Vec2 windowSize, Vec2 size, HudStrips strips, float margin) {
  const float across = AnchoredTextOrigin(anchor, windowSize, size, margin).x;
  const float middle = anchor.y < 0.5f ? strips.top * 0.5f : windowSize.y - strips.bottom * 0.5f;
  return {across, middle - size.y * 0.5f};
}

void KeepBoardClearOfHud(Scene& scene, Vec2 windowSize, float pixelDensity) {
  Camera* camera = scene.mainCamera();
  BoardCamera* framing =
      camera != nullptr ? camera->gameObject().GetBehaviour<BoardCamera>() : nullptr;
  if (framing == nullptr)
    return;
  const HudStrips strips = HudStripsFor(windowSize, pixelDensity);
  framing->topReserve = strips.top * pixelDensity;
  framing->bottomReserve = strips.bottom * pixelDensity;
  framing->pixelDensity = pixelDensity;
}

}  // namespace rf
