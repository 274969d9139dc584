// Where on the screen a cell is: the main camera's projection of the centre of its top face, in
// the camera's pose of this frame, wherever it has moved.
#pragma once

#include "platform/scene.h"
#include "platform/touch_driver.h"

namespace rf {

inline constexpr float kCellTopHeight = 0.5f;

Vec2 CellScreenPoint(const Scene& scene, int row, int col);

// Whether the camera follows the play: the board is larger than the screen shows at a
// fingertip's cell size.
bool BoardFollowed(const Scene& scene);

// Whether a finger can draw on the cell now: always on a board shown whole; on a followed board
// when the cell lies in the middle of the view, or inside it clear of its edges and the HUD's
// strips while the view keeps up with what it follows.
bool CellReady(const Scene& scene, int row, int col);

// A finger held on a cell of a followed board stays on that cell while the board moves under it,
// as a player's finger does.
void KeepFingerOnCell(const Scene& scene, TouchDriver& touches, int finger, int row, int col);

}  // namespace rf
