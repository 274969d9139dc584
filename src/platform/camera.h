// The camera: projection and the ray from the camera through a screen point.
#pragma once

#include "platform/scene.h"

namespace rf {

class Camera : public Behaviour {
 public:
  bool orthographic = true;
  float orthographicSize = 5.0f;  // half the view's height in world units
  float fieldOfView = 60.0f;      // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 200.0f;

  // Screen point in pixels (origin top left) to a world ray starting on the near plane.
  Ray ScreenPointToRay(Vec2 screenPoint, Vec2 screenSize) const;
  // World point to screen pixels (origin top left); z is the depth along the view.
  Vec3 WorldToScreenPoint(Vec3 world, Vec2 screenSize) const;
};

}  // namespace rf
