// The mini-map of a board the camera follows: the whole maze, the chain and the part in view,
// in the HUD's bottom strip as far right as the buttons there leave room, clear of the board.
// Worked out without the window, then drawn by the HUD.
#pragma once

#include <vector>

#include "frontend/core/hud_layout.h"
#include "platform/scene.h"

namespace rf {

// The map's walls are drawn in cells down to this size (window units); the cells of a larger
// maze are shown by dots of about this size.
inline constexpr float kSmallestDot = 1.0f;

struct MiniRect {
  Vec2 min, max;  // window units
};

struct MiniMap {
  bool shown = false;           // only for boards the camera follows
  MiniRect frame;               // the whole maze
  std::vector<MiniRect> walls;  // runs of wall and block cells (or dots), row by row
  std::vector<Vec2> chain;      // the centres of the chain's cells, in order
  Vec2 view[4];                 // the corners of the part in view, clipped to the frame
};

// `margin` is kept free around the map inside the strip and beside the `taken` rectangles (the
// on-screen controls); without room the map is not shown.
MiniMap DescribeMiniMap(const Scene& scene, Vec2 windowSize, HudStrips strips, float margin,
                        const std::vector<HudRect>& taken = {});

}  // namespace rf
