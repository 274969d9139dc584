// The hint's way on: where the chain can go from its last cell to the cell in front of the
// finish without losing the level.
#pragma once

#include <vector>

#include "game/cell.h"
#include "maze/map_generator.h"
#include "rails/placed_rail.h"

namespace rf {

inline constexpr int kHintPrice = 3;         // coins
inline constexpr double kHintSeconds = 3.0;  // of game time

// A shortest way from the chain's last cell to `goal` through ground cells of the builder's
// maze that the chain has not taken (a crossing loses the level to the water) and that are not
// walled in by inner blocks on three sides (the drill loses heading into one). The cells after
// the chain's last one, `goal` last; empty when there is no such way or the chain is there.
std::vector<Cell> SafeWayOn(const MapGenerator& builder, const RailChain& chain, Cell goal);

}  // namespace rf
