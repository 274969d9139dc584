// Where the on-screen texts go: labels are anchored by screen fractions.
#pragma once

#include "platform/math.h"

namespace rf {

// The top-left corner of a text of `textSize` centred on `anchor` (fractions of the display,
// 0,0 top left), moved inside the display with `margin` to spare when it would stick out.
Vec2 AnchoredTextOrigin(Vec2 anchor, Vec2 displaySize, Vec2 textSize, float margin = 4.0f);

// The size of the on-screen texts and controls, in window units: 1 on a phone-shaped
// 720 x 1280 window, following the shorter side within limits.
float UiScale(Vec2 windowSize);

}  // namespace rf
