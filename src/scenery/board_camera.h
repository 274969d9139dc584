// Keeps the main camera framing the whole board, whatever the maze size and the screen's shape.
#pragma once

#include "platform/camera.h"

namespace rf {

class BoardCamera : public Behaviour {
 public:
  int rows = 7;  // scene value: the maze size to frame
  int cols = 7;
  float margin = 1.08f;       // extra room beside the board
  float heightMargin = 1.3f;  // room above and below it when no strips are kept for the HUD
  float minPitch = 55.0f;     // degrees below the horizon on small boards
  float rayBudget = 44.0f;    // the farthest board point stays this close to the screen plane
  // Strips along the screen's top and bottom edge (screen pixels) where the texts and buttons
  // are: the board, the train waiting behind the start and the water's run past the finish are
  // framed between them. Zero keeps the room of `heightMargin` instead.
  float topReserve = 0.0f;
  float bottomReserve = 0.0f;

  void Awake() override { Frame(); }
  void LateUpdate() override { Frame(); }
  // Places the camera: looking down toward +x (the finish at the top of a portrait screen).
  void Frame();

 private:
  // The last framing and what it was worked out from: the same board on the same screen gets
  // the same placement again without the trigonometry.
  struct Framing {
    int rows = 0, cols = 0;
    float margin = 0.0f, heightMargin = 0.0f, minPitch = 0.0f, rayBudget = 0.0f;
    float topReserve = 0.0f, bottomReserve = 0.0f;
    Vec2 screen;
    Quat rotation;
    Vec3 position;
    float orthographicSize = 0.0f, farClip = 0.0f;
  };
  bool framed_ = false;
  Framing last_;
};

}  // namespace rf
