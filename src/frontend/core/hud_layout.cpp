// Text placement.
#include "frontend/core/hud_layout.h"

#include <algorithm>

namespace rf {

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

float UiScale(Vec2 windowSize) {
  const float shorter = std::min(windowSize.x, windowSize.y);
  return std::clamp(shorter / 720.0f, 0.5f, 2.5f);
}

}  // namespace rf
