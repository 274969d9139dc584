// Where on the screen a cell is: the main camera's projection of the centre of its top face.
#pragma once

#include "platform/scene.h"

namespace rf {

inline constexpr float kCellTopHeight = 0.5f;

Vec2 CellScreenPoint(const Scene& scene, int row, int col);

}  // namespace rf
