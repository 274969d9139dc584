// Names of level results, as the state and the level record write them.
#include "game/level_outcome.h"

namespace rf {

const char* LevelResultName(LevelResult result) {
  switch (result) {
    case LevelResult::Won:
      return "won";
    case LevelResult::Crossed:
      return "crossed";
    case LevelResult::DeadEnd:
      return "dead_end";
  }
  return "won";
}

}  // namespace rf
