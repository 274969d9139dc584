// Rail records.
#include "rails/placed_rail.h"

namespace rf {

// Each call makes a separate record, with both object references empty and isBlock false.
PlacedRailPtr MakeStartRecord() {
  auto record = std::make_shared<PlacedRail>();
  record->height = 0.0f;
  record->width = 3.0f;
  record->ClickX = 0.0f;
  record->ClickZ = 3.0f;
  return record;
}

}  // namespace rf
