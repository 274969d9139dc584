// The game state as one JSON object: what the runner writes at exit.
#pragma once

#include <string>

#include "platform/scene.h"

namespace rf {

// The tags the game gives its objects, in the order the state lists them.
extern const char* const kGameTags[12];

std::string GameStateJson(Scene& scene, uint64_t seed);

}  // namespace rf
