// The following camera.
#include "scenery/train_camera.h"

#include <algorithm>

namespace rf {

// Turns the object toward an offset point on its target in LateUpdate, through the self reference
// Awake stores, and skips the frame when either is gone.
void TrainCamera::Awake() {
  trs = objectRef();
}

void TrainCamera::LateUpdate() {
  GameObject* watched = target.Get();
  GameObject* self = trs.Get();
  if (watched == nullptr || self == nullptr)
    return;
  const Transform& t = watched->transform();
  const Vec3 p = t.position() + t.right() * offset.x + t.up() * offset.y + t.forward() * offset.z;
  Transform& own = self->transform();
  const Vec3 look = p - own.position();
  if (Normalized(look) == Vec3::Zero())
    return;  // the watched point is at the camera itself
  const Quat q = LookRotation(look, Vec3::Up());
  // A 0.02 s frame at speed 2 turns 0.04 of the remaining way; the clamp stops a long frame from
  // overshooting.
  const float fraction = std::clamp(scene().time().frameDeltaTime * speed, 0.0f, 1.0f);
  own.SetRotation(Slerp(own.rotation(), q, fraction));
}

}  // namespace rf
