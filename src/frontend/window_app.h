// The game in a desktop window: SDL2 for the window and input, OpenGL for the board, Dear ImGui
// for the texts and controls.
#pragma once

#include "session/options.h"

namespace rf {

// Opens the window and plays until it is closed (or for --frames frames). Returns the process
// exit status.
int RunWindow(const RunOptions& options);

}  // namespace rf
