// The start of railflow: read the command line, answer --help and --version, then run the game.
#pragma once

#include <functional>

#include "session/options.h"

namespace rf {

// Parses and checks the arguments; a bad one is reported in one line with exit status 2. Answers
// --help, --version and --stats (exit status 0, or 1 when the level record cannot be read). Runs
// `window` unless --headless is given or `window` is empty, in which case the headless game runs.
int RunCommandLine(int argc, char** argv, const std::function<int(const RunOptions&)>& window);

}  // namespace rf
