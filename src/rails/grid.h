// The placement grid: snaps world positions to the lattice of cells.
#pragma once

#include "platform/scene.h"

namespace rf {

class Grid : public Behaviour {
 public:
  float size = 1.0f;  // spacing along x and z, and the height of grid points; must be > 0

  // The grid point nearest to `position` in x and z, one spacing above the grid's own height.
  Vec3 GetNearestPointOnGrid(Vec3 position) const;
};

}  // namespace rf
