// The hint's way on: a breadth-first search over the maze's cells.
#include "game/hint.h"

#include <algorithm>
#include <array>
#include <deque>

#include "game/blocks_beside.h"

namespace rf {
namespace {

// Both marks are negative, so neither can be mistaken for a cell's row-major index, which starts
// at 0.
constexpr int kUnseen = -2;
constexpr int kFirst = -1;

std::array<Cell, 4> Neighbours(Cell c) {
  return {{{c.row + 1, c.col}, {c.row, c.col + 1}, {c.row - 1, c.col}, {c.row, c.col - 1}}};
}

// Rail records keep row and column as whole numbers in floats, so the casts lose nothing.
Cell CellOf(const PlacedRail& record) {
  return {static_cast<int>(record.ClickX), static_cast<int>(record.ClickZ)};
}

// The cells a chain may be drawn on next: open cells inside the border, off the chain and not
// dead ends, by row-major index.
class SafeCells {
 public:
  SafeCells(const MapGenerator& builder, const RailChain& chain)
      : grid_(builder.data), blocksBeside_(builder) {
    taken_.assign(static_cast<size_t>(grid_.rows * grid_.cols), false);
    for (const PlacedRailPtr& entry : chain) {
      const Cell c = CellOf(*entry);
      if (grid_.Contains(c.row, c.col))
        taken_[Index(c)] = true;
    }
  }

  // The border test comes first and short-circuits, so the grid and taken_ are never read out of
  // range. Two blocks beside a cell still leave a way through; three make it a dead end.
  bool Safe(Cell c) const {
    const bool inside = c.row > 0 && c.col > 0 && c.row < grid_.rows - 1 && c.col < grid_.cols - 1;
    return inside && grid_.at(c.row, c.col) == 0 && !taken_[Index(c)] && blocksBeside_.At(c) <= 2;
  }
  size_t Index(Cell c) const { return static_cast<size_t>(c.row * grid_.cols + c.col); }
  // Undoes Index: with 7 columns, cell (2, 3) has index 17, and 17 / 7 and 17 % 7 give 2 and 3
  // back.
  Cell At(int index) const { return {index / grid_.cols, index % grid_.cols}; }
  size_t size() const { return taken_.size(); }

 private:
  const MazeGrid& grid_;
  std::vector<bool> taken_;
  BlocksBeside blocksBeside_;
};

}  // namespace

std::vector<Cell> SafeWayOn(const MapGenerator& builder, const RailChain& chain, Cell goal) {
  if (chain.empty() || !builder.data.Contains(goal.row, goal.col))
    return {};
  const SafeCells cells(builder, chain);
  // This also covers a chain already standing on the goal, since its cells count as taken.
  if (!cells.Safe(goal))
    return {};
  const Cell head = CellOf(*chain.back());
  std::vector<int> previous(cells.size(), kUnseen);
  std::deque<Cell> queue;
  // The search starts from the head's neighbours because the head is itself taken and would fail
  // Safe.
  for (Cell n : Neighbours(head)) {
    if (cells.Safe(n) && previous[cells.Index(n)] == kUnseen) {
      previous[cells.Index(n)] = kFirst;
      queue.push_back(n);
    }
  }
  while (!queue.empty()) {
    const Cell c = queue.front();
    queue.pop_front();
    if (c == goal) {
      std::vector<Cell> way;
      // Cells leave the queue in order of distance, so the first arrival is a shortest way. The
      // links run from goal back to kFirst, hence the reversal.
      for (int at = static_cast<int>(cells.Index(c)); at != kFirst;
           at = previous[static_cast<size_t>(at)])
        way.push_back(cells.At(at));
      std::reverse(way.begin(), way.end());
      return way;
    }
    for (Cell n : Neighbours(c)) {
      if (cells.Safe(n) && previous[cells.Index(n)] == kUnseen) {
        // Marking a cell when it is queued, not when it is taken out, keeps it from being queued
        // twice.
        previous[cells.Index(n)] = static_cast<int>(cells.Index(c));
        queue.push_back(n);
      }
    }
  }
  return {};
}

}  // namespace rf
