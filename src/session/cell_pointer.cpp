// Cell to screen point.
#include "session/cell_pointer.h"

#include <algorithm>

#include "platform/camera.h"
#include "scenery/board_camera.h"

namespace rf {
namespace {

// Cells this far from the view's edges (a share of its size) are ready to draw on at once.
constexpr float kMiddleInset = 0.3f;

const BoardCamera* Framing(const Scene& scene) {
  const Camera* camera = scene.mainCamera();
  return camera != nullptr ? camera->gameObject().GetBehaviour<BoardCamera>() : nullptr;
}

}  // namespace

Vec2 CellScreenPoint(const Scene& scene, int row, int col) {
  const Camera* camera = scene.mainCamera();
  if (camera == nullptr)
    return {};
  const Vec3 top{static_cast<float>(row), kCellTopHeight, static_cast<float>(col)};
  const Vec3 screen = camera->WorldToScreenPoint(top, scene.screenSize());
  return {screen.x, screen.y};
}

bool BoardFollowed(const Scene& scene) {
  const BoardCamera* framing = Framing(scene);
  return framing != nullptr && framing->following();
}

bool CellReady(const Scene& scene, int row, int col) {
  const BoardCamera* framing = Framing(scene);
  if (framing == nullptr || !framing->following())
    return true;
  // A finger that lands on the whole board zooms the view in about itself, so the player need
  // not wait for the view at a level's start; it drags on toward an edge only as fast as the
  // view keeps up with it.
  const Vec2 screen = scene.screenSize();
  const BoardView view =
      MeasureView(*scene.mainCamera(), screen, framing->pixelDensity, framing->rows, framing->cols);
  const float top = framing->topReserve, bottom = screen.y - framing->bottomReserve;
  const Vec2 at = CellScreenPoint(scene, row, col);
  auto inside = [&](float across, float down) {
    return at.x >= across && at.x <= screen.x - across && at.y >= top + down &&
           at.y <= bottom - down;
  };
  const float cell = view.cellPx * framing->pixelDensity;
  const bool inMiddle = inside(std::max(cell, screen.x * kMiddleInset),
                               std::max(cell, (bottom - top) * kMiddleInset));
  return inside(cell, cell) && (inMiddle || framing->keepingUp());
}

void KeepFingerOnCell(const Scene& scene, TouchDriver& touches, int finger, int row, int col) {
  if (!BoardFollowed(scene) || !touches.IsDown(finger))
    return;
  const Vec2 at = CellScreenPoint(scene, row, col);
  for (const Touch& touch : scene.input().touches) {
    if (touch.fingerId == finger && !(touch.position == at))
      touches.Move(finger, at);
  }
}

}  // namespace rf
