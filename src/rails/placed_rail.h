// A rail record: one cell of the rail chain, the finish cell, or a maze block.
#pragma once

#include <memory>
#include <vector>

#include "platform/scene.h"

namespace rf {

// Shared by reference between the lists that hold it; created with every field zero or empty.
struct PlacedRail {
  float height = 0.0f;    // x of the aim point (a coordinate despite its name)
  float width = 0.0f;     // z of the aim point
  float ClickX = 0.0f;    // the cell's x, always a whole number
  float ClickZ = 0.0f;    // the cell's z, always a whole number
  ObjectRef pointMarker;  // set only on cells the player laid
  ObjectRef placedRail;   // the rail piece the drill laid here; empty until then
  bool isBlock = false;
};

using PlacedRailPtr = std::shared_ptr<PlacedRail>;
using RailChain = std::vector<PlacedRailPtr>;

// The record of the start cell (0, 3): aim point and cell alike.
PlacedRailPtr MakeStartRecord();

}  // namespace rf
