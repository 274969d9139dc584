// Cell to screen point.
#include "session/cell_pointer.h"

#include "platform/camera.h"
#include "scenery/board_camera.h"

namespace rf {
namespace {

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
  if (framing->showingWholeBoard())
    return false;
  const Vec2 screen = scene.screenSize();
  const BoardView view =
      MeasureView(*scene.mainCamera(), screen, framing->pixelDensity, framing->rows, framing->cols);
  if (view.cellPx < framing->minCellPx)
    return false;
  // A player drags on only as fast as the view keeps up with the finger.
  if (!framing->keepingUp())
    return false;
  const float inset = view.cellPx * framing->pixelDensity;
  const Vec2 at = CellScreenPoint(scene, row, col);
  return at.x >= inset && at.x <= screen.x - inset && at.y >= framing->topReserve + inset &&
         at.y <= screen.y - framing->bottomReserve - inset;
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
