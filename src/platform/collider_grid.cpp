// The static collider grid.
#include "platform/collider_grid.h"

#include <algorithm>

namespace rf {

ColumnSpan ColumnSpan::Of(Vec3 min, Vec3 max) {
  return {static_cast<int>(std::floor(min.x)), static_cast<int>(std::floor(max.x)),
          static_cast<int>(std::floor(min.z)), static_cast<int>(std::floor(max.z))};
}

void ColliderGrid::Cover(const ColumnSpan& span) {
  if (span.maxX < span.minX || span.maxZ < span.minZ)
    return;
  const bool empty = width_ == 0;
  const int64_t x0 = empty ? span.minX : std::min<int64_t>(originX_, span.minX);
  const int64_t z0 = empty ? span.minZ : std::min<int64_t>(originZ_, span.minZ);
  const int64_t x1 = empty ? span.maxX : std::max<int64_t>(originX_ + width_ - 1, span.maxX);
  const int64_t z1 = empty ? span.maxZ : std::max<int64_t>(originZ_ + depth_ - 1, span.maxZ);
  if (!empty && x0 == originX_ && z0 == originZ_ && x1 - x0 + 1 == width_ && z1 - z0 + 1 == depth_)
    return;  // already covered
  // Grow by at least the current size in each direction that needs room, so that filing a board
  // cell by cell regrows the rectangle only a few times.
  int64_t newX0 = x0, newZ0 = z0, newX1 = x1, newZ1 = z1;
  if (!empty) {
    if (x0 < originX_)
      newX0 = std::min(x0, originX_ - width_);
    if (x1 > originX_ + width_ - 1)
      newX1 = std::max(x1, originX_ + 2 * width_ - 1);
    if (z0 < originZ_)
      newZ0 = std::min(z0, originZ_ - depth_);
    if (z1 > originZ_ + depth_ - 1)
      newZ1 = std::max(z1, originZ_ + 2 * depth_ - 1);
  } else {
    newX1 = std::max(x1, x0 + 7);
    newZ1 = std::max(z1, z0 + 7);
  }
  int64_t newWidth = newX1 - newX0 + 1, newDepth = newZ1 - newZ0 + 1;
  if (newWidth * newDepth > kMaxDenseColumns) {
    // Without the slack, if that fits; else the span's columns go to the map.
    newX0 = x0, newZ0 = z0, newWidth = x1 - x0 + 1, newDepth = z1 - z0 + 1;
    if (newWidth * newDepth > kMaxDenseColumns)
      return;
  }
  std::vector<Column> grown(static_cast<size_t>(newWidth * newDepth));
  for (int64_t dx = 0; dx < width_; ++dx) {
    for (int64_t dz = 0; dz < depth_; ++dz) {
      const int64_t gx = originX_ + dx - newX0, gz = originZ_ + dz - newZ0;
      grown[static_cast<size_t>(gx * newDepth + gz)] =
          dense_[static_cast<size_t>(dx * depth_ + dz)];
    }
  }
  dense_.swap(grown);
  originX_ = newX0;
  originZ_ = newZ0;
  width_ = newWidth;
  depth_ = newDepth;
  // Columns of the map that the rectangle now covers move into it.
  for (auto it = sparse_.begin(); it != sparse_.end();) {
    const int x = static_cast<int>(static_cast<uint32_t>(it->first >> 32));
    const int z = static_cast<int>(static_cast<uint32_t>(it->first));
    if (Column* column = DenseAt(x, z)) {
      *column = it->second;
      it = sparse_.erase(it);
    } else {
      ++it;
    }
  }
}

void ColliderGrid::Append(Column& column, Collider* collider, uint32_t key) {
  uint32_t at = free_;
  if (at != kNone) {
    free_ = entries_[at].next;
    entries_[at] = {collider, kNone, key};
  } else {
    at = static_cast<uint32_t>(entries_.size());
    entries_.push_back({collider, kNone, key});
  }
  if (column.empty())
    column.head = at;
  else
    entries_[column.tail].next = at;
  column.tail = at;
}

void ColliderGrid::Remove(Column& column, const Collider* collider) {
  uint32_t previous = kNone;
  for (uint32_t at = column.head; at != kNone;) {
    const uint32_t next = entries_[at].next;
    if (entries_[at].collider != collider)
      previous = at;
    else
      Unlink(column, previous, at);
    at = next;
  }
}

void ColliderGrid::Unlink(Column& column, uint32_t previous, uint32_t at) {
  const uint32_t next = entries_[at].next;
  if (previous == kNone)
    column.head = next;
  else
    entries_[previous].next = next;
  if (column.tail == at)
    column.tail = previous;
  entries_[at] = {nullptr, free_, 0};
  free_ = at;
}

void ColliderGrid::Uncount(size_t colliders) {
  count_ -= colliders;
  if (count_ == 0)
    top_ = -std::numeric_limits<float>::infinity();
}

void ColliderGrid::Insert(Collider* collider, const ColumnSpan& span, float top, uint32_t key) {
  top_ = std::max(top_, top);
  Cover(span);
  uint32_t columnKey = key | kFirstColumn;
  for (int x = span.minX; x <= span.maxX; ++x) {
    for (int z = span.minZ; z <= span.maxZ; ++z) {
      if (Column* column = DenseAt(x, z)) {
        Append(*column, collider, columnKey);
      } else {
        Append(sparse_[Key(x, z)], collider, columnKey);
      }
      columnKey = key;
    }
  }
  ++count_;
}

void ColliderGrid::Erase(Collider* collider, const ColumnSpan& span) {
  for (int x = span.minX; x <= span.maxX; ++x) {
    for (int z = span.minZ; z <= span.maxZ; ++z) {
      if (Column* column = DenseAt(x, z)) {
        Remove(*column, collider);
        continue;
      }
      auto it = sparse_.find(Key(x, z));
      if (it == sparse_.end())
        continue;
      Remove(it->second, collider);
      if (it->second.empty())
        sparse_.erase(it);
    }
  }
  Uncount(1);
}

}  // namespace rf
