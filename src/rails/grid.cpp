// The placement grid.
#include "rails/grid.h"

namespace rf {

// Counts cells from the grid's own position: with size 2 and origin x 1, x 4.2 rounds to 2 cells
// and returns 5.
Vec3 Grid::GetNearestPointOnGrid(Vec3 position) const {
  const Vec3 o = transform().position();
  const float xCount = RoundHalfEven((position.x - o.x) / size);
  const float zCount = RoundHalfEven((position.z - o.z) / size);
  return {size * xCount + o.x, o.y + size, size * zCount + o.z};
}

}  // namespace rf
