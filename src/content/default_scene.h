// The game's single scene, assembled the way a scene file would hold it.
#pragma once

#include "platform/scene.h"

namespace rf {

struct DefaultSceneOptions {
  int rows = 7;  // the lifecycle's `length`
  int cols = 7;  // the lifecycle's `height`
};

void AssembleDefaultScene(Scene& scene, const DefaultSceneOptions& options = {});

}  // namespace rf
