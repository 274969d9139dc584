// Puts a random obstacle on top of a wall piece, as its child, on the first frame.
#pragma once

#include "platform/scene.h"

namespace rf {

class WallController : public Behaviour {
 public:
  // Scene value: the candidates. The draw never picks the last one of two or more.
  TemplateChoice obstacles;

  void Start() override;

  ObjectRef placed() const { return placed_; }

 private:
  ObjectRef placed_;
};

}  // namespace rf
