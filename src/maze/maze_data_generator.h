// Makes a fresh maze grid: two-cell bars of blocks seeded on even interior cells.
#pragma once

#include "maze/maze_grid.h"
#include "platform/log.h"
#include "platform/random.h"

namespace rf {

class MazeDataGenerator {
 public:
  MazeDataGenerator(Random& random, Log& log) : random_(&random), log_(&log) {}

  // A seed becomes a block when a uniform draw exceeds this.
  float placementThreshold = 0.1f;

  MazeGrid FromDimensions(int sizeRows, int sizeCols);

 private:
  Random* random_;
  Log* log_;
};

}  // namespace rf
