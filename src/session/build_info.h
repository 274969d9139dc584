// What this copy of the game is: the version it was released as and the commit it was built from.
#pragma once

#include <string_view>

namespace rf {

std::string_view BuildVersion();  // the project's version, e.g. "0.1.0"
std::string_view BuildCommit();   // a short commit hash, "-dirty" when changed, or "unknown"

}  // namespace rf
