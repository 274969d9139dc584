// What part of the board a camera shows, and how large its cells are on the screen.
#pragma once

#include "platform/camera.h"

namespace rf {

// The height of a ground cell's top face, where a finger meets the board.
inline constexpr float kBoardTopHeight = 0.5f;

// Where the ray through a screen point meets the level plane at `height`: x and z of the
// world point (the ray is parallel to the plane only when the camera looks along it).
Vec2 GroundPoint(const Camera& camera, Vec2 screenSize, Vec2 screenPoint,
                 float height = kBoardTopHeight);

struct BoardView {
  float cellPx = 0.0f;             // on-screen edge of the smallest cell in view, in CSS pixels
  int firstRow = 0, lastRow = -1;  // the board rows at least partly in view
  int firstCol = 0, lastCol = -1;
};

// `density` is screen pixels per CSS pixel.
BoardView MeasureView(const Camera& camera, Vec2 screenSize, float density, int rows, int cols);

}  // namespace rf
