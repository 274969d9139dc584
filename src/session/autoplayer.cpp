// The built-in player.
#include "session/autoplayer.h"

#include <algorithm>
#include <deque>

#include "game/blocks_beside.h"
#include "game/game_manager.h"
#include "maze/map_generator.h"
#include "rails/rails_placer.h"
#include "session/cell_pointer.h"

namespace rf {
namespace {

constexpr int kSettleFrames = 2;
constexpr Cell kNoCell{-1, -1};

bool IsOpen(const MazeGrid& grid, Cell c, Cell start) {
  if (c == start)
    return true;
  if (c.row <= 0 || c.col <= 0 || c.row >= grid.rows - 1 || c.col >= grid.cols - 1)
    return false;
  return grid.at(c.row, c.col) == 0;
}

std::vector<Cell> Neighbours(Cell c) {
  return {{c.row + 1, c.col}, {c.row, c.col + 1}, {c.row - 1, c.col}, {c.row, c.col - 1}};
}

// Breadth-first search from `from` to the first cell for which `isGoal` holds, through open
// cells that `allowed` admits, never stepping from `from` straight onto `notFirst`.
template <class Goal, class Allowed>
std::vector<Cell> Search(const MazeGrid& grid, Cell start, Cell from, Goal isGoal, Allowed allowed,
                         Cell notFirst = kNoCell) {
  const auto index = [&](Cell c) { return static_cast<size_t>(c.row * grid.cols + c.col); };
  std::vector<int> previous(static_cast<size_t>(grid.rows * grid.cols), -2);
  std::deque<Cell> queue{from};
  previous[index(from)] = -1;
  while (!queue.empty()) {
    const Cell c = queue.front();
    queue.pop_front();
    if (isGoal(c)) {
      std::vector<Cell> path;
      for (int at = static_cast<int>(index(c)); at >= 0; at = previous[static_cast<size_t>(at)]) {
        path.push_back({at / grid.cols, at % grid.cols});
      }
      std::reverse(path.begin(), path.end());
      return path;
    }
    for (Cell n : Neighbours(c)) {
      if (!grid.Contains(n.row, n.col) || !IsOpen(grid, n, start) || !allowed(n))
        continue;
      if (c == from && n == notFirst)
        continue;
      if (previous[index(n)] != -2)
        continue;
      previous[index(n)] = static_cast<int>(index(c));
      queue.push_back(n);
    }
  }
  return {};
}

}  // namespace

std::vector<Cell> ShortestPath(const MapGenerator& builder, Cell start, Cell goal, Cell cameFrom) {
  const MazeGrid& grid = builder.data;
  if (!grid.Contains(start.row, start.col) || !grid.Contains(goal.row, goal.col))
    return {};
  return Search(
      grid, start, start, [&](Cell c) { return c == goal; }, [](Cell) { return true; }, cameFrom);
}

std::vector<Cell> CrossingPath(const MapGenerator& builder, Cell start, Cell goal, Cell cameFrom) {
  const std::vector<Cell> path = ShortestPath(builder, start, goal, cameFrom);
  const MazeGrid& grid = builder.data;
  const BlocksBeside blocks(builder);
  // Find a loop that leaves the path at cell k and comes back onto it, avoiding the goal (the
  // walk ends there) and dead ends (the drill would lose the level first).
  for (size_t k = 1; k + 1 < path.size(); ++k) {
    const Cell at = path[k];
    for (Cell m : Neighbours(at)) {
      if (m == path[k - 1] || m == path[k + 1] || m == goal)
        continue;
      if (!grid.Contains(m.row, m.col) || !IsOpen(grid, m, start) || m == start)
        continue;
      auto allowed = [&](Cell c) {
        return !(c == at) && !(c == goal) && !(c == start) && blocks.At(c) <= 2;
      };
      if (!allowed(m))
        continue;
      auto backBeside = [&](Cell c) {
        if (c == m || c == path[k + 1])
          return false;
        const int dr = std::abs(c.row - at.row), dc = std::abs(c.col - at.col);
        return dr + dc == 1;
      };
      std::vector<Cell> loop = Search(grid, start, m, backBeside, allowed);
      if (loop.size() < 2)
        continue;
      std::vector<Cell> crossing(path.begin(), path.begin() + static_cast<long>(k) + 1);
      crossing.insert(crossing.end(), loop.begin(), loop.end());
      crossing.insert(crossing.end(), path.begin() + static_cast<long>(k), path.end());
      return crossing;
    }
  }
  // No loop hangs off the shortest path: look for one anywhere. Walk to a junction, round a loop
  // back onto it, then on to the goal, never stepping straight back onto the cell just left.
  const auto deadEnd = [&](Cell c) { return blocks.At(c) > 2; };
  for (int row = 0; row < grid.rows; ++row) {
    for (int col = 0; col < grid.cols; ++col) {
      const Cell at{row, col};
      if (at == start || at == goal || !IsOpen(grid, at, start))
        continue;
      const std::vector<Cell> prefix = Search(
          grid, start, start, [&](Cell c) { return c == at; }, [&](Cell c) { return !(c == goal); },
          cameFrom);
      if (prefix.size() < 2)
        continue;
      const Cell cameFrom = prefix[prefix.size() - 2];
      for (Cell m : Neighbours(at)) {
        if (m == cameFrom || m == goal || m == start)
          continue;
        if (!grid.Contains(m.row, m.col) || !IsOpen(grid, m, start) || deadEnd(m))
          continue;
        const std::vector<Cell> loop = Search(
            grid, start, m,
            [&](Cell c) {
              return !(c == m) && std::abs(c.row - at.row) + std::abs(c.col - at.col) == 1;
            },
            [&](Cell c) { return !(c == at) && !(c == goal) && !(c == start) && !deadEnd(c); });
        if (loop.size() < 2)
          continue;
        const Cell back = loop.back();
        const std::vector<Cell> suffix = Search(
            grid, start, at, [&](Cell c) { return c == goal; },
            [&](Cell c) { return !(c == back); });
        if (suffix.empty())
          continue;
        std::vector<Cell> crossing = prefix;
        crossing.insert(crossing.end(), loop.begin(), loop.end());
        crossing.insert(crossing.end(), suffix.begin(), suffix.end());
        return crossing;
      }
    }
  }
  // No loop avoids the goal, so the track cannot cross itself: drive the drill into a dead end
  // instead, which loses the level too.
  for (int row = 0; row < grid.rows; ++row) {
    for (int col = 0; col < grid.cols; ++col) {
      const Cell at{row, col};
      if (at == start || at == goal || !IsOpen(grid, at, start) || !deadEnd(at))
        continue;
      std::vector<Cell> intoDeadEnd = Search(
          grid, start, start, [&](Cell c) { return c == at; }, [&](Cell c) { return !(c == goal); },
          cameFrom);
      if (intoDeadEnd.size() >= 2)
        return intoDeadEnd;
    }
  }
  return path;
}

std::vector<Cell> Autoplayer::PlanFromChainEnd(const MapGenerator& builder,
                                               const RailsPlacer& placer) const {
  const Cell goal{static_cast<int>(placer.endRail->ClickX) - 1,
                  static_cast<int>(placer.endRail->ClickZ)};
  const RailChain& chain = placer.placedRails;
  std::vector<Cell> cells;
  for (const PlacedRailPtr& entry : chain)
    cells.push_back({static_cast<int>(entry->ClickX), static_cast<int>(entry->ClickZ)});
  // The drill's walk ends on the cell in front of the finish: a chain through it needs no more.
  if (cells.empty() || std::find(cells.begin(), cells.end(), goal) != cells.end())
    return {};
  // Draw on from where the chain ends (the start cell on a fresh maze, or wherever earlier input
  // left it), never straight back onto the cell before its last, which the placer refuses.
  const Cell from = cells.back();
  const Cell cameFrom = cells.size() >= 2 ? cells[cells.size() - 2] : kNoCell;
  return mode_ == AutoplayMode::Cross ? CrossingPath(builder, from, goal, cameFrom)
                                      : ShortestPath(builder, from, goal, cameFrom);
}

void Autoplayer::BeforeFrame(Scene& scene, TouchDriver& touches) {
  GameManager* lifecycle = GameManager::Instance(scene);
  RailsPlacer* placer = lifecycle ? lifecycle->railsPlacer.Get() : nullptr;
  MapGenerator* builder = lifecycle ? lifecycle->generator.Get() : nullptr;
  if (placer == nullptr || builder == nullptr)
    return;

  if (placer->endRail != seenFinish_) {
    // A new maze: lift any finger still down and plan afresh once it has settled.
    seenFinish_ = placer->endRail;
    if (touches.IsDown(TouchDriver::kPrimary))
      touches.Up(TouchDriver::kPrimary);
    phase_ = Phase::Settling;
    wait_ = kSettleFrames;
    return;
  }
  switch (phase_) {
    case Phase::WaitingForMaze:
    case Phase::WaitingForOutcome:
      return;
    case Phase::Settling: {
      if (--wait_ > 0)
        return;
      path_ = PlanFromChainEnd(*builder, *placer);
      if (path_.empty()) {
        phase_ = Phase::WaitingForOutcome;
        return;
      }
      next_ = 0;
      wait_ = 1;
      phase_ = Phase::Drawing;
      ++levelsDrawn_;
      DrawOn(scene, touches);
      return;
    }
    case Phase::Drawing:
      DrawOn(scene, touches);
      return;
  }
}

void Autoplayer::DrawOn(Scene& scene, TouchDriver& touches) {
  const bool down = next_ > 0;
  if (down)
    KeepFingerOnCell(scene, touches, TouchDriver::kPrimary, path_[next_ - 1].row,
                     path_[next_ - 1].col);
  if (--wait_ > 0)
    return;
  if (next_ < path_.size()) {
    const Cell c = path_[next_];
    // On a board the camera follows, the finger waits for the view to bring the cell in.
    if (!CellReady(scene, c.row, c.col))
      return;
    const Vec2 at = CellScreenPoint(scene, c.row, c.col);
    if (down)
      touches.Move(TouchDriver::kPrimary, at);
    else
      touches.Down(TouchDriver::kPrimary, at);
    ++next_;
    wait_ = framesPerCell_;
    return;
  }
  touches.Up(TouchDriver::kPrimary);
  phase_ = Phase::WaitingForOutcome;
}

}  // namespace rf
