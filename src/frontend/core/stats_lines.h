// The menu's stats panel as lines of text, one a row.
#pragma once

#include <string>
#include <vector>

#include "session/stats.h"

namespace rf {

// Levels played, won and lost, the losses by reason, the streaks, the fastest win of each maze
// size and the coins, in that order.
std::vector<std::string> StatsLines(const PlayerStats& stats);

}  // namespace rf
