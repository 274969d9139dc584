// Static colliders bucketed by the unit columns of the x-z plane that their bounds cover, so a
// ray or a moving body looks only at what is near it.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "platform/math.h"

namespace rf {

struct Collider;

// The columns [minX, maxX] x [minZ, maxZ] a box covers; column k holds x in [k, k + 1).
struct ColumnSpan {
  int minX = 0, maxX = -1, minZ = 0, maxZ = -1;
  static ColumnSpan Of(Vec3 min, Vec3 max);
};

class ColliderGrid {
 public:
  void Insert(Collider* collider, const ColumnSpan& span);
  void Erase(Collider* collider, const ColumnSpan& span);
  size_t size() const { return count_; }

  // Calls visit(collider) for every collider filed in the span's columns (a collider spanning
  // several columns is visited once per column).
  template <class Fn>
  void ForEachIn(const ColumnSpan& span, Fn&& visit) const {
    for (int x = span.minX; x <= span.maxX; ++x) {
      for (int z = span.minZ; z <= span.maxZ; ++z) {
        auto it = columns_.find(Key(x, z));
        if (it == columns_.end())
          continue;
        for (Collider* c : it->second)
          visit(c);
      }
    }
  }

  // Walks the columns a ray crosses, nearest first, up to maxDistance. visit(colliders,
  // enterDistance) returns false to stop.
  template <class Fn>
  void WalkRay(Vec3 origin, Vec3 direction, float maxDistance, Fn&& visit) const {
    int x = static_cast<int>(std::floor(origin.x));
    int z = static_cast<int>(std::floor(origin.z));
    const float inf = std::numeric_limits<float>::infinity();
    const int stepX = direction.x > 0 ? 1 : -1;
    const int stepZ = direction.z > 0 ? 1 : -1;
    const float ax = std::abs(direction.x), az = std::abs(direction.z);
    float nextX = ax < 1e-12f ? inf
                              : (stepX > 0 ? static_cast<float>(x + 1) - origin.x
                                           : origin.x - static_cast<float>(x)) /
                                    ax;
    float nextZ = az < 1e-12f ? inf
                              : (stepZ > 0 ? static_cast<float>(z + 1) - origin.z
                                           : origin.z - static_cast<float>(z)) /
                                    az;
    const float deltaX = ax < 1e-12f ? inf : 1.0f / ax;
    const float deltaZ = az < 1e-12f ? inf : 1.0f / az;
    float enter = 0.0f;
    // A ray can cross at most this many columns within its length.
    const int limit = static_cast<int>((ax + az) * maxDistance) + 3;
    for (int i = 0; i < limit && enter <= maxDistance; ++i) {
      auto it = columns_.find(Key(x, z));
      if (it != columns_.end() && !visit(it->second, enter))
        return;
      if (nextX < nextZ) {
        enter = nextX;
        nextX += deltaX;
        x += stepX;
      } else {
        enter = nextZ;
        nextZ += deltaZ;
        z += stepZ;
      }
    }
  }

 private:
  static uint64_t Key(int x, int z) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
  }
  std::unordered_map<uint64_t, std::vector<Collider*>> columns_;
  size_t count_ = 0;
};

}  // namespace rf
