// The built-in player: at every new maze it draws a path to the cell in front of the finish as
// a finger would, lifts, and waits for the outcome.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/cell.h"
#include "platform/touch_driver.h"
#include "rails/placed_rail.h"
#include "session/options.h"

namespace rf {

class Scene;
class MapGenerator;
class RailsPlacer;

// A shortest path through open cells from `start` to `goal` (empty when there is none) whose
// first step is not onto `cameFrom`, the cell the chain reached `start` from.
std::vector<Cell> ShortestPath(const MapGenerator& builder, Cell start, Cell goal,
                               Cell cameFrom = {-1, -1});
// A path with one loop that brings the chain back onto a cell it crossed, so the water loses;
// when no loop avoids the goal, a path into a dead end, so the drill loses; the plain shortest
// path when the maze has neither.
std::vector<Cell> CrossingPath(const MapGenerator& builder, Cell start, Cell goal,
                               Cell cameFrom = {-1, -1});

class Autoplayer {
 public:
  explicit Autoplayer(AutoplayMode mode, int framesPerCell = 3)
      : mode_(mode), framesPerCell_(framesPerCell) {}

  // Drives the finger for the coming frame.
  void BeforeFrame(Scene& scene, TouchDriver& touches);
  int levelsDrawn() const { return levelsDrawn_; }

 private:
  enum class Phase { WaitingForMaze, Settling, Drawing, WaitingForOutcome };
  // The path to draw on from the chain's last cell to the cell in front of the finish; empty
  // when the chain already reaches it or no path does.
  std::vector<Cell> PlanFromChainEnd(const MapGenerator& builder, const RailsPlacer& placer) const;
  // The next cell of the path, once the frames per cell have passed.
  void DrawOn(Scene& scene, TouchDriver& touches);
  AutoplayMode mode_;
  int framesPerCell_;
  Phase phase_ = Phase::WaitingForMaze;
  // The finish record of the maze last seen; held, so a new record can never reuse its address.
  std::shared_ptr<const PlacedRail> seenFinish_;
  std::vector<Cell> path_;
  size_t next_ = 0;
  int wait_ = 0;
  int levelsDrawn_ = 0;
};

}  // namespace rf
