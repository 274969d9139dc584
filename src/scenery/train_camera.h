// A camera that stays where it is and turns, easing, toward a point carried by a moving target.
#pragma once

#include "platform/scene.h"

namespace rf {

class TrainCamera : public Behaviour {
 public:
  ObjectRef target;    // scene value: what to keep in view
  Vec3 offset;         // scene value: the watched point, in the target's own axes
  float speed = 1.0f;  // how fast the camera turns
  ObjectRef trs;       // the camera's own object, set at creation

  void Awake() override;
  // After every frame hook: turns toward the watched point by (frame time x speed) of the way.
  void LateUpdate() override;
};

}  // namespace rf
