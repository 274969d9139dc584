// A cell of the maze by row and column (the cell of row r and column c stands at (r, 0, c)).
#pragma once

namespace rf {

struct Cell {
  int row = 0;
  int col = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

}  // namespace rf
