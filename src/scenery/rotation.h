// A random turn about the vertical axis, in whole degrees, on the first frame.
#pragma once

#include "platform/scene.h"

namespace rf {

class Rotation : public Behaviour {
 public:
  void Start() override;
};

}  // namespace rf
