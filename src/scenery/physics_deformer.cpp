// The ground deformer.
#include "scenery/physics_deformer.h"

#include "game/game_manager.h"

namespace rf {

// Sends the other object's position and collisionRadius through the GameManager's CollideMesh, or
// does nothing without a GameManager.
void PhysicsDeformer::OnTriggerStay(Collider& other) {
  GameManager* lifecycle = GameManager::Instance(scene());
  if (lifecycle == nullptr)
    return;
  lifecycle->CollideMesh.Invoke(other.gameObject()->transform().position(), collisionRadius);
}

}  // namespace rf
