// The static collider grid.
#include "platform/collider_grid.h"

#include <algorithm>

namespace rf {

namespace {

// The last column whose inside [first, last] reaches into, from the one holding `first`.
int LastReached(int first, float last) {
  // A box ending exactly on column k's lower edge does not reach inside k, so k is given up: last
  // = 1.5 falls in column 2, which starts at 1.5, and yields 1. The k > first test keeps a flat
  // box lying on an edge in its one column.
  const int k = kGridColumns.Of(last);
  return k > first && kGridColumns.Lower(k) == last ? k - 1 : k;
}

}  // namespace

ColumnSpan ColumnSpan::Of(Vec3 min, Vec3 max) {
  const int minX = kGridColumns.Of(min.x), minZ = kGridColumns.Of(min.z);
  return {minX, LastReached(minX, max.x), minZ, LastReached(minZ, max.z)};
}

// Both ends go through lines.Of unadjusted, so a maximum on an edge takes in the column beyond: on
// the grid's lines, -0.5 to 0.5 gives columns 0 to 1, where Of gives only 0.
ColumnSpan ColumnSpan::Touched(ColumnLines lines, Vec3 min, Vec3 max) {
  return {lines.Of(min.x), lines.Of(max.x), lines.Of(min.z), lines.Of(max.z)};
}

ColumnWalk::ColumnWalk(ColumnLines lines, Vec3 origin, Vec3 direction)
    : x(lines.Of(origin.x)),
      z(lines.Of(origin.z)),
      stepX(direction.x > 0 ? 1 : -1),
      stepZ(direction.z > 0 ? 1 : -1),
      ax(std::abs(direction.x)),
      az(std::abs(direction.z)) {
  const float inf = std::numeric_limits<float>::infinity();
  // Measured in lengths of the direction: from x = 0.2 with direction.x = 0.5, the edge at 0.5 is
  // 0.6 away and later ones are 2 apart. An axis with almost no movement gets infinity, so Step
  // prefers any finite crossing on the other.
  nextX =
      ax < 1e-12f ? inf : (stepX > 0 ? lines.Upper(x) - origin.x : origin.x - lines.Lower(x)) / ax;
  nextZ =
      az < 1e-12f ? inf : (stepZ > 0 ? lines.Upper(z) - origin.z : origin.z - lines.Lower(z)) / az;
  deltaX = ax < 1e-12f ? inf : 1.0f / ax;
  deltaZ = az < 1e-12f ? inf : 1.0f / az;
}

void ColumnWalk::Step() {
  // For a vertical ray both are infinite: the z branch then makes enter infinite, which ends
  // WalkRay's loop.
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

bool ColumnWalk::NearCorner() const {
  // With one crossing infinite, the difference and the slack below would both be infinite and
  // compare as equal, reporting a corner in every column of an axis-aligned ray.
  if (std::isinf(nextX) || std::isinf(nextZ))
    return false;
  return std::abs(nextX - nextZ) <= EdgeSlack(std::max(nextX, nextZ));
}

void ColliderGrid::Cover(const ColumnSpan& columns) {
  if (columns.maxX < columns.minX || columns.maxZ < columns.minZ)
    return;
  const ColumnSpan span{TileOf(columns.minX), TileOf(columns.maxX), TileOf(columns.minZ),
                        TileOf(columns.maxZ)};
  const bool empty = width_ == 0;
  const int64_t x0 = empty ? span.minX : std::min<int64_t>(originX_, span.minX);
  const int64_t z0 = empty ? span.minZ : std::min<int64_t>(originZ_, span.minZ);
  const int64_t x1 = empty ? span.maxX : std::max<int64_t>(originX_ + width_ - 1, span.maxX);
  const int64_t z1 = empty ? span.maxZ : std::max<int64_t>(originZ_ + depth_ - 1, span.maxZ);
  if (!empty && x0 == originX_ && z0 == originZ_ && x1 - x0 + 1 == width_ && z1 - z0 + 1 == depth_)
    return;  // already covered
  // Grow by at least the current size in each direction that needs room, so that filing a board
  // cell by cell regrows the rectangle only a few times: it lists tiles, so the room costs little.
  int64_t newX0 = x0, newZ0 = z0, newX1 = x1, newZ1 = z1;
  // With 4 tiles from origin 0, needing tile 4 extends the end to tile 7, so the width doubles to
  // 8.
  if (!empty) {
    if (x0 < originX_)
      newX0 = std::min(x0, originX_ - width_);
    if (x1 > originX_ + width_ - 1)
      newX1 = std::max(x1, originX_ + 2 * width_ - 1);
    if (z0 < originZ_)
      newZ0 = std::min(z0, originZ_ - depth_);
    if (z1 > originZ_ + depth_ - 1)
      newZ1 = std::max(z1, originZ_ + 2 * depth_ - 1);
  }
  int64_t newWidth = newX1 - newX0 + 1, newDepth = newZ1 - newZ0 + 1;
  // The limit is 2^20 / 64^2 = 256 tiles. Giving up leaves the old rectangle untouched, and
  // MakeDenseAt then returns null for the columns outside it.
  if (newWidth * newDepth > kMaxListedTiles) {
    // Without the slack, if that fits; else the span's columns go to the map.
    newX0 = x0, newZ0 = z0, newWidth = x1 - x0 + 1, newDepth = z1 - z0 + 1;
    if (newWidth * newDepth > kMaxListedTiles)
      return;
  }
  std::vector<uint32_t> grown(static_cast<size_t>(newWidth * newDepth), kNone);
  for (int64_t dx = 0; dx < width_; ++dx) {
    for (int64_t dz = 0; dz < depth_; ++dz) {
      // A tile's place depends on both origin and depth, so each number is copied to its new
      // index; the tiles themselves stay put.
      const int64_t gx = originX_ + dx - newX0, gz = originZ_ + dz - newZ0;
      grown[static_cast<size_t>(gx * newDepth + gz)] =
          tileList_[static_cast<size_t>(dx * depth_ + dz)];
    }
  }
  tileList_.swap(grown);
  originX_ = newX0;
  originZ_ = newZ0;
  width_ = newWidth;
  depth_ = newDepth;
}

ColliderGrid::Column* ColliderGrid::MakeDenseAt(int x, int z) {
  const int64_t dx = static_cast<int64_t>(TileOf(x)) - originX_;
  const int64_t dz = static_cast<int64_t>(TileOf(z)) - originZ_;
  if (dx < 0 || dx >= width_ || dz < 0 || dz >= depth_)
    return nullptr;
  uint32_t& tile = tileList_[static_cast<size_t>(dx * depth_ + dz)];
  if (tile == kNone) {
    // The number is the tile's index once pushed. Tiles are held by pointer, so columns handed out
    // earlier stay valid when tiles_ grows.
    tile = static_cast<uint32_t>(tiles_.size());
    tiles_.push_back(std::make_unique<Tile>());
  }
  return &tiles_[tile]->columns[InTile(x, z)];
}

void ColliderGrid::Append(Column& column, Collider* collider, uint32_t key) {
  uint32_t at = free_;
  if (at != kNone) {
    // The free link must be read before the entry is overwritten.
    free_ = entries_[at].next;
    --freeEntries_;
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
    // Unlink reuses `next` for the free list, so the successor is read first.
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
  // Removing a lone entry leaves head and tail both kNone, which is what empty() and Append rely
  // on.
  if (column.tail == at)
    column.tail = previous;
  // The null collider marks the entry as free for ForEachFiled and RelinkFreeInOrder.
  entries_[at] = {nullptr, free_, 0};
  free_ = at;
  ++freeEntries_;
}

void ColliderGrid::ReserveFor(size_t colliders) {
  if (colliders < kManyColliders || colliders <= freeEntries_)
    return;
  // An entry each, with a little room for those filed under several columns: the pool then
  // grows once, to about what it needs, instead of doubling past it.
  const size_t needed = entries_.size() + (colliders - freeEntries_);
  if (needed > entries_.capacity())
    entries_.reserve(needed + needed / 16);
}

void ColliderGrid::RelinkFreeInOrder() {
  free_ = kNone;
  // Going from the back and pushing each free entry at the head leaves the lowest one first.
  for (size_t at = entries_.size(); at-- > 0;) {
    if (entries_[at].collider == nullptr) {
      entries_[at].next = free_;
      free_ = static_cast<uint32_t>(at);
    }
  }
}

void ColliderGrid::Uncount(size_t colliders) {
  // Until the count reaches zero, top_ stays put even if the tallest collider went: it is an upper
  // bound, not the exact height.
  count_ -= colliders;
  if (count_ == 0)
    top_ = -std::numeric_limits<float>::infinity();
}

void ColliderGrid::Insert(Collider* collider, const ColumnSpan& span, float top, uint32_t key) {
  top_ = std::max(top_, top);
  Cover(span);
  // Only the first column's entry carries the flag, so ForEachFiled and EraseIf count a collider
  // once however many columns it spans. The key must stay within kMaxKey, since the flag takes the
  // top bit.
  uint32_t columnKey = key | kFirstColumn;
  for (int x = span.minX; x <= span.maxX; ++x) {
    for (int z = span.minZ; z <= span.maxZ; ++z) {
      if (Column* column = MakeDenseAt(x, z)) {
        Append(*column, collider, columnKey);
      } else {
        Append(sparse_[Key(x, z)], collider, columnKey);
      }
      columnKey = key;
    }
  }
  ++count_;
}

// The span must be the one the collider was filed with: entries in columns outside it stay linked,
// and the count drops by one either way.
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
      // Find returns a map column without testing it for emptiness, so emptied ones must leave the
      // map.
      if (it->second.empty())
        sparse_.erase(it);
    }
  }
  Uncount(1);
}

}  // namespace rf
