// Cell to screen point.
#include "session/cell_pointer.h"

#include "platform/camera.h"

namespace rf {

Vec2 CellScreenPoint(const Scene& scene, int row, int col) {
  const Camera* camera = scene.mainCamera();
  if (camera == nullptr)
    return {};
  const Vec3 top{static_cast<float>(row), kCellTopHeight, static_cast<float>(col)};
  const Vec3 screen = camera->WorldToScreenPoint(top, scene.screenSize());
  return {screen.x, screen.y};
}

}  // namespace rf
