// The game's shapes: what an object's look draws, as the templates give it and the renderer
// builds it.
#pragma once

#include "platform/game_object.h"

namespace rf {

namespace Shape {
enum Kind : ShapeId {
  None = 0,  // nothing drawn
  Box,
  Sphere,
  Cylinder,      // axis along local y
  Cone,          // axis along local x, tip at +x
  StraightRail,  // a rail pair along local z across one cell
  CurvedRail,    // a quarter-circle rail pair joining the cell's -z and +x sides
  Coin,          // a flat disc standing in the local x-y plane
  Water,         // a flat translucent slab
  Mesh,          // the object's generated mesh
};
}  // namespace Shape

}  // namespace rf
