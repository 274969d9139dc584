// The spinning cone.
#include "drill/drill_cone_controller.h"

namespace rf {

void DrillConeController::Update() {
  if (!check)
    return;
  if (GameObject* companion = temp.Get())
    companion->SetActive(true);
  // At speed 90, a frame of 0.02 s turns it by -1.8 degrees.
  transform().RotateLocal(Vec3::Right(), -(speed * scene().time().deltaTime));
}

}  // namespace rf
