// The scenic objects of the default scene around a board of `rows` x `cols` cells: a floor,
// cars driving a loop around the board, decoration, a sign, a following camera, a link button.
#pragma once

#include "content/scene_templates.h"

namespace rf {

// The address the link button opens.
inline constexpr const char* kLinkButtonUrl = "https://example.com/railflow";

void AddSceneryObjects(Scene& scene, const SceneTemplates& templates, int rows, int cols);

}  // namespace rf
