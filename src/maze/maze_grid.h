// The maze grid: rows x columns of cells, 0 open and 1 block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rf {

struct MazeGrid {
  int rows = 0;
  int cols = 0;
  std::vector<int32_t> cells;  // row-major, rows * cols values

  MazeGrid() = default;
  MazeGrid(int rowCount, int colCount)
      : rows(rowCount),
        cols(colCount),
        cells(static_cast<std::size_t>(rowCount > 0 && colCount > 0 ? rowCount * colCount : 0), 0) {
  }

  int32_t& at(int row, int col) { return cells[static_cast<std::size_t>(row * cols + col)]; }
  int32_t at(int row, int col) const { return cells[static_cast<std::size_t>(row * cols + col)]; }
  bool Contains(int row, int col) const { return row >= 0 && row < rows && col >= 0 && col < cols; }
};

}  // namespace rf
