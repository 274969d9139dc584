// Two 7 x 7 mazes and the chains that lose a level on them, one by a crossing and one by a dead
// end, with the cell where each loss happens.
#pragma once

#include <string>
#include <vector>

#include "game/cell.h"

namespace rf::testing {

// Every inner cell open.
inline const std::vector<std::string> kOpenMaze = {
    "#######", "#.....#", "#.....#", "#.....#", "#.....#", "#.....#", "#######",
};
// (3, 3) has inner blocks on three sides.
inline const std::vector<std::string> kDeadEndMaze = {
    "#######", "#.....#", "#.....#", "#.#.#.#", "#..#..#", "#.....#", "#######",
};

// On the open maze: round a square and back onto (2, 3), where the water meets the crossing
// after it has filled (1, 3), then on to the cell in front of the finish.
inline const std::vector<Cell> kCrossingChain = {
    {0, 3}, {1, 3}, {2, 3}, {2, 2}, {3, 2}, {3, 3}, {2, 3}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {5, 3},
};
inline constexpr Cell kCrossingCell{2, 3};

// On the dead-end maze: straight down into (3, 3).
inline const std::vector<Cell> kDeadEndChain = {{0, 3}, {1, 3}, {2, 3}, {3, 3}};
inline constexpr Cell kDeadEndCell{3, 3};

}  // namespace rf::testing
