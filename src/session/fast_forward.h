// Fast-forward: while it is held and the drill or the water is on its way, each frame plays
// several of the game's frames, one after another, so game time runs faster and every rule
// runs exactly as it would over those frames.
#pragma once

#include "platform/scene.h"

namespace rf {

inline constexpr int kFastForwardFrames = 3;

// Whether the drill or the water drives: the drill let go (a finger lifted, or P held), neither
// waiting at the end of the chain drawn so far nor yet on its final stretch, or the water
// running; never while a finger is on the board, so drawing is never sped up.
bool VehiclesDriving(Scene& scene);

}  // namespace rf
