// Blocks beside each cell: every block record adds one to its four neighbours.
#include "game/blocks_beside.h"

namespace rf {

// Tallies neighbours in one pass over the block records, so that At is a plain lookup. A block at
// (2, 3) adds one to (3, 3), (2, 4), (1, 3) and (2, 2).
BlocksBeside::BlocksBeside(const MapGenerator& builder)
    : rows_(builder.data.rows), cols_(builder.data.cols) {
  counts_.assign(static_cast<size_t>(rows_ > 0 && cols_ > 0 ? rows_ * cols_ : 0), 0);
  for (const BlockCell& block : builder.wallsPlaced) {
    const Cell at{static_cast<int>(block.ClickX), static_cast<int>(block.ClickZ)};
    for (Cell n : {Cell{at.row + 1, at.col}, Cell{at.row, at.col + 1}, Cell{at.row - 1, at.col},
                   Cell{at.row, at.col - 1}}) {
      // The column needs its own test: with 5 columns, (1, 5) would index 10, which is cell (2,
      // 0).
      if (n.row >= 0 && n.row < rows_ && n.col >= 0 && n.col < cols_)
        ++counts_[static_cast<size_t>(n.row * cols_ + n.col)];
    }
  }
}

int BlocksBeside::At(Cell c) const {
  if (c.row < 0 || c.row >= rows_ || c.col < 0 || c.col >= cols_)
    return 0;
  return counts_[static_cast<size_t>(c.row * cols_ + c.col)];
}

}  // namespace rf
