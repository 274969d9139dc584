// The game's single scene, assembled the way a scene file would hold it.
#pragma once

#include "platform/scene.h"

namespace rf {

struct DefaultSceneOptions {
  int rows = 7;               // the lifecycle's `length`
  int cols = 7;               // the lifecycle's `height`
  float pixelDensity = 1.0f;  // of the screen, for the camera's fingertip-sized cells
};

void AssembleDefaultScene(Scene& scene, const DefaultSceneOptions& options = {});

}  // namespace rf
