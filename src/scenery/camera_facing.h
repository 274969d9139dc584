// A billboard: turns about the vertical axis to face the camera, never tilting.
#pragma once

#include "platform/camera.h"

namespace rf {

class CameraFacing : public Behaviour {
 public:
  Ref<Camera> cameraToLookAt;  // set at creation to the scene's main camera

  void Awake() override;
  void Update() override;
};

}  // namespace rf
