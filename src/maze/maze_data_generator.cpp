// Maze grid generation.
#include "maze/maze_data_generator.h"

#include <string>

namespace rf {

// Seeds blocks on even interior cells and extends each by one neighbour, so a 5 by 5 grid has a
// single possible seed, at (2, 2).
MazeGrid MazeDataGenerator::FromDimensions(int sizeRows, int sizeCols) {
  MazeGrid grid(sizeRows, sizeCols);
  const int rMax = sizeRows - 1;
  const int cMax = sizeCols - 1;
  for (int i = 1; i < rMax; ++i) {
    for (int j = 1; j < cMax; ++j) {
      if (i % 2 == 0 && j % 2 == 0 && draw_() > placementThreshold) {
        grid.at(i, j) = 1;
        const float a = draw_();
        const float b = draw_();
        // Seeds stay off the outer rows and columns, so a neighbour one step away is still inside
        // the grid.
        if (a < 0.5f) {
          grid.at(i, b < 0.5f ? j - 1 : j + 1) = 1;
        } else {
          grid.at(b < 0.5f ? i - 1 : i + 1, j) = 1;
        }
      }
      log_->Write("maze " + std::to_string(grid.at(i, j)));
    }
  }
  return grid;
}

}  // namespace rf
