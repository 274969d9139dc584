// How many of a level's blocks stand beside each cell of its maze, counted as the drill counts
// them when it enters a cell: the level's block records (the border walls are none of them) on
// the four sides. More than two makes the cell a dead end.
#pragma once

#include <vector>

#include "game/cell.h"
#include "maze/map_generator.h"

namespace rf {

class BlocksBeside {
 public:
  explicit BlocksBeside(const MapGenerator& builder);
  // 0 for a cell outside the maze.
  int At(Cell c) const;

 private:
  int rows_ = 0, cols_ = 0;
  std::vector<int> counts_;  // by row-major index
};

}  // namespace rf
