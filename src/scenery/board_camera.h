// Keeps the main camera framing the whole board, whatever the maze size and the screen's shape.
#pragma once

#include "platform/camera.h"

namespace rf {

class BoardCamera : public Behaviour {
 public:
  int rows = 7;  // scene value: the maze size to frame
  int cols = 7;
  float margin = 1.08f;      // extra room around the board
  float minPitch = 55.0f;    // degrees below the horizon on small boards
  float rayBudget = 44.0f;   // the farthest board point stays this close to the screen plane

  void Awake() override { Frame(); }
  void LateUpdate() override { Frame(); }
  // Places the camera: looking down toward +x (the finish at the top of a portrait screen).
  void Frame();
};

}  // namespace rf
