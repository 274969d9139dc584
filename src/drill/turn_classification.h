// Which way the chain turns: shared by the drill and the water.
#pragma once

#include <optional>

#include "platform/math.h"
#include "rails/placed_rail.h"

namespace rf {

struct TurnClass {
  int row = 0;         // 1 to 8, the first row of the table that holds
  float angle = 0.0f;  // the curved rail piece's rotation about the world up axis, degrees
};

// `before` is the entry two places before the new target, `position` the mover's position and
// `goingTo` the new target. Every comparison is strict; the rows are tested in order.
std::optional<TurnClass> ClassifyTurn(const PlacedRail& before, Vec3 position, Vec3 goingTo);

}  // namespace rf
