// Wall obstacles.
#include "scenery/wall_controller.h"

namespace rf {

// Instantiates one drawn obstacle a unit above the wall's position, then makes it the wall's
// child.
void WallController::Start() {
  // An empty list would give the draw an upper bound of -1 and leave no element to index.
  if (obstacles.empty())
    return;  // nothing to choose from
  const Vec3 p = transform().position();
  const int index = scene().random().Range(0, static_cast<int>(obstacles.size()) - 1);
  placed_ = scene().Instantiate(obstacles[static_cast<size_t>(index)], {p.x, p.y + 1.0f, p.z},
                                Quat::Identity());
  if (GameObject* obstacle = placed_.Get())
    obstacle->SetParent(objectRef(), true);
}

}  // namespace rf
