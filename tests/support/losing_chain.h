// Whether a maze can be lost at all: worked out from the rules alone, by trying every chain the
// player could draw, to judge the built-in crossing player against.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <set>
#include <utility>
#include <vector>

#include "maze/map_generator.h"
#include "session/autoplayer.h"

namespace rf::testing {

// Inner blocks beside a cell, as the drill's dead-end check counts them (border walls do not).
inline int InnerBlocksBeside(const MapGenerator& builder, Cell c) {
  int n = 0;
  for (const BlockCell& w : builder.wallsPlaced) {
    const int dr = static_cast<int>(w.ClickX) - c.row;
    const int dc = static_cast<int>(w.ClickZ) - c.col;
    n += std::abs(dr) + std::abs(dc) == 1 ? 1 : 0;
  }
  return n;
}

class LosingChainOracle {
 public:
  // `goal` is the cell in front of the finish, where the drill's and the water's walks end.
  LosingChainOracle(const MapGenerator& builder, Cell goal) : builder_(builder), goal_(goal) {}

  // Some chain from the start cell heads into a cell walled in by inner blocks on three sides
  // before it reaches the goal (the drill loses), or comes back onto a cell it crossed (not the
  // start cell, which is never flagged) and then reaches the goal (the water loses).
  bool SomeChainLoses() const { return DeadEndReachable() || CrossingThenGoal(); }

  bool DeadEndReachable() const {
    std::set<std::pair<int, int>> seen{{kStart.row, kStart.col}};
    std::vector<Cell> open{kStart};
    while (!open.empty()) {
      const Cell c = open.back();
      open.pop_back();
      for (Cell n : Around(c)) {
        if (!Placeable(n) || n == goal_ || !seen.insert({n.row, n.col}).second)
          continue;
        if (DeadEnd(n))
          return true;
        open.push_back(n);
      }
    }
    return false;
  }

  // Tries every simple chain from the start cell; at the first cell it could come back onto,
  // asks whether the goal is still reachable from there.
  bool CrossingThenGoal() const {
    std::vector<Cell> chain{kStart};
    return ExtendToCrossing(chain);
  }

 private:
  static constexpr Cell kStart{0, 3};

  static std::vector<Cell> Around(Cell c) {
    return {{c.row + 1, c.col}, {c.row, c.col + 1}, {c.row - 1, c.col}, {c.row, c.col - 1}};
  }

  // A ground cell the placer takes (the start cell is not one).
  bool Placeable(Cell c) const {
    const MazeGrid& grid = builder_.data;
    return c.row > 0 && c.col > 0 && c.row < grid.rows - 1 && c.col < grid.cols - 1 &&
           grid.at(c.row, c.col) == 0;
  }

  bool DeadEnd(Cell c) const { return InnerBlocksBeside(builder_, c) > 2; }

  // A cell the chain may pass through on its way: not the goal, and not a dead end.
  bool Passable(Cell c) const { return Placeable(c) && !(c == goal_) && !DeadEnd(c); }

  bool ExtendToCrossing(std::vector<Cell>& chain) const {
    const Cell last = chain.back();
    const Cell before = chain.size() >= 2 ? chain[chain.size() - 2] : Cell{-1, -1};
    for (Cell n : Around(last)) {
      if (n == before || !Passable(n))
        continue;
      const bool crossed = std::find(chain.begin(), chain.end(), n) != chain.end();
      if (crossed) {
        if (GoalReachable(n, last))
          return true;
        continue;
      }
      chain.push_back(n);
      const bool found = ExtendToCrossing(chain);
      chain.pop_back();
      if (found)
        return true;
    }
    return false;
  }

  // Whether a chain standing on `at`, reached from `from`, can go on to the goal without
  // stepping straight back.
  bool GoalReachable(Cell at, Cell from) const {
    std::set<std::vector<int>> seen{{at.row, at.col, from.row, from.col}};
    std::deque<std::pair<Cell, Cell>> open{{at, from}};
    while (!open.empty()) {
      const auto [c, came] = open.front();
      open.pop_front();
      for (Cell n : Around(c)) {
        if (n == came)
          continue;
        if (n == goal_ && Placeable(n))
          return true;
        if (Passable(n) && seen.insert({n.row, n.col, c.row, c.col}).second)
          open.push_back({n, c});
      }
    }
    return false;
  }

  const MapGenerator& builder_;
  Cell goal_;
};

}  // namespace rf::testing
