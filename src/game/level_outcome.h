// How the last finished level ended, and where a level began, so that it can be played again.
#pragma once

#include <optional>

#include "game/cell.h"
#include "maze/map_generator.h"
#include "platform/random.h"

namespace rf {

enum class LevelResult { Won, Crossed, DeadEnd };

// "won", "crossed" or "dead_end".
const char* LevelResultName(LevelResult result);

struct LevelOutcome {
  LevelResult result = LevelResult::Won;
  // Where the level was lost: the cell where the water met the crossing, or the walled-in cell
  // the drill headed into. None for a win.
  std::optional<Cell> cell;
  int level = 1;  // the level number that was being played
  bool operator==(const LevelOutcome&) const = default;
};

// The moment a level's maze began to be built: the shared random source as it stood, and which
// build ran. Building the same form again from this state gives the same blocks, finish column
// and coins.
struct LevelStart {
  Random::State random;
  MazeBuild form = MazeBuild::Fresh;
};

}  // namespace rf
