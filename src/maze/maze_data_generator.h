// Makes a fresh maze grid: two-cell bars of blocks seeded on even interior cells.
#pragma once

#include <functional>
#include <utility>

#include "maze/maze_grid.h"
#include "platform/log.h"
#include "platform/random.h"

namespace rf {

class MazeDataGenerator {
 public:
  // A uniform draw in [0, 1], both ends possible.
  using UniformDraw = std::function<float()>;

  MazeDataGenerator(Random& random, Log& log)
      : MazeDataGenerator([&random] { return random.Value(); }, log) {}
  MazeDataGenerator(UniformDraw draw, Log& log) : draw_(std::move(draw)), log_(&log) {}

  // A seed becomes a block when a uniform draw exceeds this.
  float placementThreshold = 0.1f;

  MazeGrid FromDimensions(int sizeRows, int sizeCols);

 private:
  UniformDraw draw_;
  Log* log_;
};

}  // namespace rf
