// The headless runner: the game without a window, deterministic, driven by a script or the
// built-in player, writing its log and state.
#pragma once

#include "session/options.h"

namespace rf {

// Runs the headless game: --frames frames of exactly the fixed step. Returns the process exit
// status.
int RunHeadless(const RunOptions& options);

}  // namespace rf
