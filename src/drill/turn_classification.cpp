// The turn table.
#include "drill/turn_classification.h"

namespace rf {

// Rows 1 to 4 need the mover to have left `before` along z, rows 5 to 8 along x. From `before` (2,
// 3) to goal (3, 4), a mover at (2, 4) gets row 1, one at (3, 3) row 5.
std::optional<TurnClass> ClassifyTurn(const PlacedRail& before, Vec3 position, Vec3 goingTo) {
  const float bx = before.ClickX;
  const float bz = before.ClickZ;
  const Vec3& g = goingTo;
  const Vec3& p = position;
  if (g.x > bx && g.z > bz && p.z > bz)
    return TurnClass{1, 225.0f};
  if (g.x < bx && g.z < bz && p.z < bz)
    return TurnClass{2, 45.0f};
  if (g.x < bx && g.z > bz && p.z > bz)
    return TurnClass{3, 315.0f};
  if (g.x > bx && g.z < bz && p.z < bz)
    return TurnClass{4, 135.0f};
  if (g.x > bx && g.z > bz && p.x > bx)
    return TurnClass{5, 45.0f};
  if (g.x < bx && g.z < bz && p.x < bx)
    return TurnClass{6, 225.0f};
  if (g.x < bx && g.z > bz && p.x < bx)
    return TurnClass{7, 135.0f};
  if (g.x > bx && g.z < bz && p.x > bx)
    return TurnClass{8, 315.0f};
  // Reached, for one, when the goal shares x or z with `before`.
  return std::nullopt;
}

}  // namespace rf
