// On a trigger volume: reports every collider that stays inside it to the ground meshes.
#pragma once

#include "platform/scene.h"

namespace rf {

class PhysicsDeformer : public Behaviour {
 public:
  float collisionRadius = 0.0f;  // scene value: the radius sent with every report

  // Every physics step, once per collider inside the volume.
  void OnTriggerStay(Collider& other) override;
};

}  // namespace rf
