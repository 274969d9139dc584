// Templates of the scenery: coins, wall obstacles, soft ground.
#include "game/scene_templates.h"

namespace rf {

void AddSceneryTemplates(Scene& /*scene*/, SceneTemplates& /*t*/) {}

}  // namespace rf
