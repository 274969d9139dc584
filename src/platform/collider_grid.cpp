// The static collider grid.
#include "platform/collider_grid.h"

#include <algorithm>

namespace rf {

ColumnSpan ColumnSpan::Of(Vec3 min, Vec3 max) {
  return {static_cast<int>(std::floor(min.x)), static_cast<int>(std::floor(max.x)),
          static_cast<int>(std::floor(min.z)), static_cast<int>(std::floor(max.z))};
}

void ColliderGrid::Insert(Collider* collider, const ColumnSpan& span) {
  for (int x = span.minX; x <= span.maxX; ++x) {
    for (int z = span.minZ; z <= span.maxZ; ++z)
      columns_[Key(x, z)].push_back(collider);
  }
  ++count_;
}

void ColliderGrid::Erase(Collider* collider, const ColumnSpan& span) {
  for (int x = span.minX; x <= span.maxX; ++x) {
    for (int z = span.minZ; z <= span.maxZ; ++z) {
      auto it = columns_.find(Key(x, z));
      if (it == columns_.end())
        continue;
      std::erase(it->second, collider);
      if (it->second.empty())
        columns_.erase(it);
    }
  }
  --count_;
}

}  // namespace rf
