// Billboards.
#include "scenery/camera_facing.h"

namespace rf {

void CameraFacing::Awake() {
  cameraToLookAt = scene().mainCamera();
}

void CameraFacing::Update() {
  // A main camera set after this object was created is picked up once it exists.
  if (!cameraToLookAt)
    cameraToLookAt = scene().mainCamera();
  Camera* camera = cameraToLookAt.Get();
  if (camera == nullptr)
    return;
  const Vec3 c = camera->transform().position();
  const Vec3 o = transform().position();
  // The camera brought down to this object's own height.
  const Vec3 point{c.x, c.y - (c.y - o.y), c.z};
  // A camera straight overhead gives no direction to turn to: keep the current heading.
  if (Normalized(point - o) == Vec3::Zero())
    return;
  transform().LookAt(point, Vec3::Up());
}

}  // namespace rf
