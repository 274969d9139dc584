// Spins its object about its own x axis while `check` is set, keeping a companion object shown.
#pragma once

#include "platform/scene.h"

namespace rf {

class DrillConeController : public Behaviour {
 public:
  float speed = 20.0f;  // degrees per second
  ObjectRef temp;       // scene value: shown while spinning
  bool check = false;   // spinning on; set by the water's win routine on the water mill

  void Update() override;
};

}  // namespace rf
