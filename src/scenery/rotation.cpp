// Random yaw.
#include "scenery/rotation.h"

namespace rf {

// Replaces the whole rotation with a drawn yaw, losing any earlier pitch or roll.
void Rotation::Start() {
  const int degrees = scene().random().Range(0, 360);
  transform().SetRotation(Euler(0.0f, static_cast<float>(degrees), 0.0f));
}

}  // namespace rf
