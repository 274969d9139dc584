// How many threads a software OpenGL renderer draws the window with.
#pragma once

#include <optional>

namespace rf {

// A software renderer (Mesa's llvmpipe, as on a machine without a graphics driver or under a
// virtual X server) starts a drawing thread for every core. A game window is small work for it:
// past four threads they spend more processor time handing out tiles and waiting for each other
// than they save, and a frame still takes well under a 60 Hz period. Gives the thread count to
// ask for on a machine of `cores` cores, or nothing when the player chose one already
// (`chosen`, the renderer's own setting) or more threads would not cost more.
std::optional<int> SoftwareRasterThreads(const char* chosen, unsigned cores);

inline constexpr int kMostSoftwareRasterThreads = 4;

}  // namespace rf
