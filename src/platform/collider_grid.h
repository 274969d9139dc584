// Static colliders bucketed by the unit columns of the x-z plane that their bounds cover, so a
// ray or a moving body looks only at what is near it.
#pragma once

#include <cmath>
#include <cstdint>
#include <iterator>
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

// Columns live in a dense rectangle that grows to cover what is filed (a board is a compact
// block of cells); a column too far out for the rectangle goes to a map instead. Each column
// keeps its colliders in the order they were filed, as a list linked through one shared pool of
// entries, so that filing a level asks the allocator only for the pool's few regrowths; emptied
// entries are kept for the next filing.
class ColliderGrid {
 public:
  static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
  struct Entry {
    Collider* collider = nullptr;
    uint32_t next = kNone;
    uint32_t key = 0;  // the filer's key, with kFirstColumn on the collider's first column
  };
  struct Column {
    uint32_t head = kNone, tail = kNone;
    bool empty() const { return head == kNone; }
  };
  // The colliders of one column, in filing order, for a range-for.
  class ColumnView {
   public:
    class Iterator {
     public:
      Iterator(const Entry* entries, uint32_t at) : entries_(entries), at_(at) {}
      Collider* operator*() const { return entries_[at_].collider; }
      Iterator& operator++() {
        at_ = entries_[at_].next;
        return *this;
      }
      bool operator!=(const Iterator& other) const { return at_ != other.at_; }

     private:
      const Entry* entries_;
      uint32_t at_;
    };
    ColumnView(const Entry* entries, uint32_t head) : entries_(entries), head_(head) {}
    Iterator begin() const { return {entries_, head_}; }
    Iterator end() const { return {entries_, kNone}; }

   private:
    const Entry* entries_;
    uint32_t head_;
  };

  // The largest key a collider can be filed with.
  static constexpr uint32_t kMaxKey = (uint32_t{1} << 31) - 1;

  // Files the collider, whose bounds reach up to `top`, under the span's columns, with a key of
  // the filer's that EraseIf is given back.
  void Insert(Collider* collider, const ColumnSpan& span, float top, uint32_t key);
  void Erase(Collider* collider, const ColumnSpan& span);
  // Unfiles every collider whose key `gone(key)` picks, in one pass over the columns: cheaper
  // than one Erase each when a good part of what is filed goes.
  template <class Gone>
  void EraseIf(Gone&& gone) {
    size_t erased = 0;
    for (Column& column : dense_)
      erased += KeepUnless(column, gone);
    for (auto it = sparse_.begin(); it != sparse_.end();) {
      erased += KeepUnless(it->second, gone);
      it = it->second.empty() ? sparse_.erase(it) : std::next(it);
    }
    Uncount(erased);
  }
  size_t size() const { return count_; }
  // Entries the pool holds, in use or free: what the grid's filings have needed at most.
  size_t pooledEntries() const { return entries_.size(); }
  // No collider filed reaches above this height (colliders filed since the grid was last empty).
  float top() const { return top_; }

  // Calls visit(collider) for every collider filed in the span's columns (a collider spanning
  // several columns is visited once per column).
  template <class Fn>
  void ForEachIn(const ColumnSpan& span, Fn&& visit) const {
    for (int x = span.minX; x <= span.maxX; ++x) {
      for (int z = span.minZ; z <= span.maxZ; ++z) {
        const Column* column = Find(x, z);
        if (column == nullptr)
          continue;
        for (Collider* c : View(*column))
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
      const Column* column = Find(x, z);
      if (column != nullptr && !visit(View(*column), enter))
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
  ColumnView View(const Column& column) const { return {entries_.data(), column.head}; }
  // Links the collider at the end of the column, in a free entry of the pool.
  void Append(Column& column, Collider* collider, uint32_t key);
  // Unlinks every entry of the collider from the column and frees them.
  void Remove(Column& column, const Collider* collider);
  // Unlinks and frees the column's entries whose key `gone` picks, keeping the order of the
  // rest; returns how many colliders had their first column here.
  template <class Gone>
  size_t KeepUnless(Column& column, Gone& gone) {
    size_t firsts = 0;
    uint32_t previous = kNone;
    for (uint32_t at = column.head; at != kNone;) {
      Entry& entry = entries_[at];
      const uint32_t next = entry.next;
      if (!gone(entry.key & kMaxKey)) {
        previous = at;
      } else {
        firsts += (entry.key & kFirstColumn) != 0;
        Unlink(column, previous, at);
      }
      at = next;
    }
    return firsts;
  }
  // Unlinks the entry at `at`, which follows `previous` in the column, and frees it.
  void Unlink(Column& column, uint32_t previous, uint32_t at);
  // Takes `colliders` unfiled colliders off the count.
  void Uncount(size_t colliders);

  static constexpr uint32_t kFirstColumn = uint32_t{1} << 31;

  // The most columns the dense rectangle may hold.
  static constexpr int64_t kMaxDenseColumns = int64_t{1} << 20;

  static uint64_t Key(int x, int z) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
  }
  // The non-empty column at (x, z), or null.
  const Column* Find(int x, int z) const {
    const int64_t dx = static_cast<int64_t>(x) - originX_;
    const int64_t dz = static_cast<int64_t>(z) - originZ_;
    if (dx >= 0 && dx < width_ && dz >= 0 && dz < depth_) {
      const Column& column = dense_[static_cast<size_t>(dx * depth_ + dz)];
      return column.empty() ? nullptr : &column;
    }
    if (sparse_.empty())
      return nullptr;
    auto it = sparse_.find(Key(x, z));
    return it == sparse_.end() ? nullptr : &it->second;
  }
  Column* DenseAt(int x, int z) {
    const int64_t dx = static_cast<int64_t>(x) - originX_;
    const int64_t dz = static_cast<int64_t>(z) - originZ_;
    if (dx < 0 || dx >= width_ || dz < 0 || dz >= depth_)
      return nullptr;
    return &dense_[static_cast<size_t>(dx * depth_ + dz)];
  }
  // Grows the dense rectangle to cover the span, when that keeps it within its limit.
  void Cover(const ColumnSpan& span);

  std::vector<Column> dense_;  // width_ x depth_ columns, x-major
  int64_t originX_ = 0, originZ_ = 0, width_ = 0, depth_ = 0;
  std::unordered_map<uint64_t, Column> sparse_;
  std::vector<Entry> entries_;  // the pool every column links through
  uint32_t free_ = kNone;       // the first free entry of the pool, linked through `next`
  size_t count_ = 0;
  float top_ = -std::numeric_limits<float>::infinity();
};

}  // namespace rf
