// Static colliders bucketed by the unit columns of the x-z plane that their bounds reach into, so
// a ray or a moving body looks only at what is near it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/math.h"

namespace rf {

struct Collider;

// Unit columns of the x-z plane whose edges lie at whole numbers plus `offset`: column k holds
// x (or z) in [k + offset, k + 1 + offset).
struct ColumnLines {
  float offset = 0.0f;
  float Lower(int k) const { return static_cast<float>(k) + offset; }
  float Upper(int k) const { return static_cast<float>(k + 1) + offset; }
  // The column holding v.
  int Of(float v) const {
    // Rounded down; a truncation and a compare cost less than a call of floor.
    const float shifted = v - offset;
    int k = static_cast<int>(shifted);
    if (static_cast<float>(k) > shifted && k != std::numeric_limits<int>::min())
      --k;
    if (Lower(k) > v)
      --k;  // v - offset rounded up onto the next edge
    else if (Upper(k) <= v)
      ++k;
    return k;
  }
};

// The grid's columns: centred on whole numbers, so that a cell's unit box at a whole-number
// position fills exactly one.
inline constexpr ColumnLines kGridColumns{-0.5f};

// The columns [minX, maxX] x [minZ, maxZ] of a box.
struct ColumnSpan {
  int minX = 0, maxX = -1, minZ = 0, maxZ = -1;
  // The grid columns whose inside the box [min, max] reaches into (at least the one holding
  // min): a box that ends on an edge is not filed beyond it.
  static ColumnSpan Of(Vec3 min, Vec3 max);
  // Every column of `lines` that the closed box [min, max] touches.
  static ColumnSpan Touched(ColumnLines lines, Vec3 min, Vec3 max);
  bool Holds(int x, int z) const { return x >= minX && x <= maxX && z >= minZ && z <= maxZ; }
};

// Steps along a ray's shadow on the x-z plane through the columns it crosses, nearest first:
// (x, z) is the column it is in from `enter` on.
struct ColumnWalk {
  ColumnWalk(ColumnLines lines, Vec3 origin, Vec3 direction);
  // Into the next column; where the ray leaves through a corner, z first.
  void Step();
  // Most columns a ray can cross within `distance`.
  int Limit(float distance) const { return static_cast<int>((ax + az) * distance) + 3; }
  // The ray leaves its column through a corner, or within rounding of one.
  bool NearCorner() const;

  int x = 0, z = 0;
  int stepX = 1, stepZ = 1;
  float ax = 0.0f, az = 0.0f;
  float nextX = 0.0f, nextZ = 0.0f, deltaX = 0.0f, deltaZ = 0.0f;
  float enter = 0.0f;
};

// How close counts as "on" an edge or a corner, for positions and distances up to |v|: well
// above the rounding of the ray and box arithmetic.
inline float EdgeSlack(float v) {
  return 1e-4f * (1.0f + std::abs(v));
}

// Columns live in square tiles, made as what is filed reaches into them and listed in a dense
// rectangle of tiles that grows to cover what is filed (a board is a compact block of cells); a
// column too far out for the rectangle goes to a map instead. The rectangle only grows, and one
// that could not take a column's tile in can never take it later, so no column is in both. Each
// column keeps its colliders in the order they were filed, as a list linked through one shared pool
// of entries, so that filing a level asks the allocator only for the pool's few regrowths; emptied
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
  // Makes room in the pool for filing this many colliders more (when they are many, and its
  // free entries fall short).
  void ReserveFor(size_t colliders);
  static constexpr size_t kManyColliders = 1024;
  // Unfiles every collider whose key `gone(key)` picks, in one pass over the columns: cheaper
  // than one Erase each when a good part of what is filed goes.
  template <class Gone>
  void EraseIf(Gone&& gone) {
    size_t erased = 0;
    for (const std::unique_ptr<Tile>& tile : tiles_) {
      for (Column& column : tile->columns)
        erased += KeepUnless(column, gone);
    }
    for (auto it = sparse_.begin(); it != sparse_.end();) {
      erased += KeepUnless(it->second, gone);
      it = it->second.empty() ? sparse_.erase(it) : std::next(it);
    }
    Uncount(erased);
    if (erased != 0)
      RelinkFreeInOrder();
  }
  size_t size() const { return count_; }
  // Entries the pool holds, in use or free: what the grid's filings have needed at most; and the
  // most it holds without growing.
  size_t pooledEntries() const { return entries_.size(); }
  size_t pooledCapacity() const { return entries_.capacity(); }
  // Bytes the columns take, in use or not: what filing has needed at most.
  size_t columnBytes() const {
    return tiles_.size() * sizeof(Tile) + tileList_.capacity() * sizeof(uint32_t) +
           sparse_.size() * (sizeof(uint64_t) + sizeof(Column));
  }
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

  // Calls visit(collider) once for every collider filed.
  template <class Fn>
  void ForEachFiled(Fn&& visit) const {
    for (const Entry& entry : entries_) {
      if (entry.collider != nullptr && (entry.key & kFirstColumn) != 0)
        visit(entry.collider);
    }
  }

  // Walks the columns a ray crosses, nearest first, up to maxDistance. visit(colliders,
  // enterDistance) returns false to stop. Boxes end on column edges and are filed only in the
  // columns their inside reaches, so where the ray runs on an edge, starts on one or passes a
  // corner (or comes within rounding of one), the columns beyond are visited as well.
  template <class Fn>
  void WalkRay(Vec3 origin, Vec3 direction, float maxDistance, Fn&& visit) const {
    ColumnWalk walk(kGridColumns, origin, direction);
    const int besideX = Beside(origin.x, walk.x), besideZ = Beside(origin.z, walk.z);
    const bool alongX = std::isinf(walk.deltaX), alongZ = std::isinf(walk.deltaZ);
    const float reach = maxDistance + EdgeSlack(maxDistance);
    auto look = [&](int x, int z) {
      const Column* column = Find(x, z);
      return column == nullptr || visit(View(*column), walk.enter);
    };
    const int limit = walk.Limit(reach) + 1;
    for (int i = 0; i < limit && walk.enter <= reach; ++i) {
      const int sideX = i == 0 || alongX ? besideX : 0;
      const int sideZ = i == 0 || alongZ ? besideZ : 0;
      if (!look(walk.x, walk.z) || (sideX != 0 && !look(walk.x + sideX, walk.z)) ||
          (sideZ != 0 && !look(walk.x, walk.z + sideZ)) ||
          (sideX != 0 && sideZ != 0 && !look(walk.x + sideX, walk.z + sideZ)))
        return;
      if (walk.NearCorner()) {
        // Both columns beside the corner: the walk enters one of them next.
        const int x = walk.x, z = walk.z;
        walk.enter = std::min(walk.nextX, walk.nextZ);
        if (!look(x + walk.stepX, z) || !look(x, z + walk.stepZ))
          return;
      }
      walk.Step();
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
  // Links the free entries lowest first: a sweep frees them in the columns' order, all over the
  // pool, and the next level's filing would chase them from one cache miss to the next.
  void RelinkFreeInOrder();

  static constexpr uint32_t kFirstColumn = uint32_t{1} << 31;

  // A tile's columns: kTileSide x kTileSide of them, x-major.
  static constexpr int kTileBits = 6;
  static constexpr int kTileSide = 1 << kTileBits;
  struct Tile {
    Column columns[kTileSide * kTileSide];
  };
  // The most columns the rectangle may cover, in tiles.
  static constexpr int64_t kMaxDenseColumns = int64_t{1} << 20;
  static constexpr int64_t kMaxListedTiles = kMaxDenseColumns / (kTileSide * kTileSide);
  static int TileOf(int k) { return k >> kTileBits; }  // rounds down for negative k too
  static size_t InTile(int x, int z) {
    return static_cast<size_t>((x & (kTileSide - 1)) * kTileSide + (z & (kTileSide - 1)));
  }
  // The number of the tile holding (x, z) in tiles_, or kNone when it has none.
  uint32_t TileAt(int x, int z) const {
    const int64_t dx = static_cast<int64_t>(TileOf(x)) - originX_;
    const int64_t dz = static_cast<int64_t>(TileOf(z)) - originZ_;
    if (dx < 0 || dx >= width_ || dz < 0 || dz >= depth_)
      return kNone;
    return tileList_[static_cast<size_t>(dx * depth_ + dz)];
  }

  static uint64_t Key(int x, int z) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
  }
  // The non-empty column at (x, z), or null.
  const Column* Find(int x, int z) const {
    if (const uint32_t tile = TileAt(x, z); tile != kNone) {
      const Column& column = tiles_[tile]->columns[InTile(x, z)];
      return column.empty() ? nullptr : &column;
    }
    if (sparse_.empty())
      return nullptr;
    auto it = sparse_.find(Key(x, z));
    return it == sparse_.end() ? nullptr : &it->second;
  }
  // The column at (x, z) in its tile, or null when it has none.
  Column* DenseAt(int x, int z) {
    const uint32_t tile = TileAt(x, z);
    return tile == kNone ? nullptr : &tiles_[tile]->columns[InTile(x, z)];
  }
  // The same, making the tile when the rectangle lists its place.
  Column* MakeDenseAt(int x, int z);
  // -1 or 1 when v lies on (or within rounding of) the lower or upper edge of column k, else 0.
  static int Beside(float v, int k) {
    if (v - kGridColumns.Lower(k) <= EdgeSlack(v))
      return -1;
    return kGridColumns.Upper(k) - v <= EdgeSlack(v) ? 1 : 0;
  }
  // Grows the rectangle of tiles to cover the span's, when that keeps it within its limit.
  void Cover(const ColumnSpan& span);

  std::vector<std::unique_ptr<Tile>> tiles_;
  // The rectangle: width_ x depth_ tiles from tile (originX_, originZ_), x-major, each the number
  // of its tile in tiles_ or kNone.
  std::vector<uint32_t> tileList_;
  int64_t originX_ = 0, originZ_ = 0, width_ = 0, depth_ = 0;
  std::unordered_map<uint64_t, Column> sparse_;
  std::vector<Entry> entries_;  // the pool every column links through
  uint32_t free_ = kNone;       // the first free entry of the pool, linked through `next`
  size_t freeEntries_ = 0;
  size_t count_ = 0;
  float top_ = -std::numeric_limits<float>::infinity();
};

}  // namespace rf
