// The static collider grid: columns keep their filing order, and the bulk unfiling takes out
// exactly the colliders picked.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/collider.h"
#include "platform/collider_grid.h"

namespace rf {
namespace {

// The indices (into `colliders`) of what the column at (x, z) holds, in order.
std::vector<int> ColumnAt(const ColliderGrid& grid, const std::vector<Collider>& colliders, int x,
                          int z) {
  std::vector<int> found;
  grid.ForEachIn({x, x, z, z},
                 [&](Collider* c) { found.push_back(static_cast<int>(c - colliders.data())); });
  return found;
}

TEST(ColliderGrid, EraseIfTakesOutThePickedKeysAndKeepsTheOrderOfTheRest) {
  // Five colliders over a 2 x 2 block of columns, one far out (in the map of far columns).
  const ColumnSpan spans[] = {
      {0, 1, 0, 1}, {0, 0, 0, 0}, {1, 1, 0, 1}, {0, 1, 1, 1}, {3000000, 3000000, 0, 0}};
  std::vector<Collider> colliders(std::size(spans));
  struct Case {
    const char* name;
    std::vector<uint32_t> gone;
    std::vector<int> at00, at10, at01, at11, far;
  };
  const Case cases[] = {
      {"none", {}, {0, 1}, {0, 2}, {0, 3}, {0, 2, 3}, {4}},
      {"the first", {0}, {1}, {2}, {3}, {2, 3}, {4}},
      {"middle ones", {1, 2}, {0}, {0}, {0, 3}, {0, 3}, {4}},
      {"the far one", {4}, {0, 1}, {0, 2}, {0, 3}, {0, 2, 3}, {}},
      {"all", {0, 1, 2, 3, 4}, {}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColliderGrid grid;
    for (size_t i = 0; i < colliders.size(); ++i)
      grid.Insert(&colliders[i], spans[i], static_cast<float>(i), static_cast<uint32_t>(i));
    grid.EraseIf(
        [&](uint32_t key) { return std::find(c.gone.begin(), c.gone.end(), key) != c.gone.end(); });
    EXPECT_EQ(grid.size(), colliders.size() - c.gone.size());
    EXPECT_EQ(ColumnAt(grid, colliders, 0, 0), c.at00);
    EXPECT_EQ(ColumnAt(grid, colliders, 1, 0), c.at10);
    EXPECT_EQ(ColumnAt(grid, colliders, 0, 1), c.at01);
    EXPECT_EQ(ColumnAt(grid, colliders, 1, 1), c.at11);
    EXPECT_EQ(ColumnAt(grid, colliders, 3000000, 0), c.far);
    // An emptied grid forgets how high its colliders reached.
    EXPECT_EQ(grid.top() == -std::numeric_limits<float>::infinity(), grid.size() == 0);
    // What goes is reused by the next filing instead of growing the pool.
    const size_t pooled = grid.pooledEntries();
    for (uint32_t key : c.gone)
      grid.Insert(&colliders[key], spans[key], 0.0f, key);
    EXPECT_EQ(grid.pooledEntries(), pooled);
    EXPECT_EQ(grid.size(), colliders.size());
  }
}

// A sweep frees entries in the order of the columns, all over the pool; the next filing still
// takes them lowest first, one after the other, as a first filing does.
TEST(ColliderGrid, AFilingAfterASweepTakesThePoolsEntriesInOrder) {
  struct Case {
    const char* name;
    std::vector<uint32_t> gone;  // keys swept, of colliders 0..7 filed along z, then x
  };
  const Case cases[] = {{"all", {0, 1, 2, 3, 4, 5, 6, 7}}, {"every other", {0, 2, 4, 6}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Collider> colliders(8);
    std::vector<ColumnSpan> spans;
    for (int i = 0; i < 8; ++i)
      spans.push_back({63 + i / 4, 63 + i / 4, 62 + i % 4, 62 + i % 4});  // over four tiles
    ColliderGrid grid;
    for (uint32_t i = 0; i < colliders.size(); ++i)
      grid.Insert(&colliders[i], spans[i], 0.0f, i);
    grid.EraseIf(
        [&](uint32_t key) { return std::find(c.gone.begin(), c.gone.end(), key) != c.gone.end(); });
    for (uint32_t key : c.gone)
      grid.Insert(&colliders[key], spans[key], 0.0f, key);
    // Entries lowest first: each collider back in the entry it had at the first filing.
    std::vector<Collider*> expected;
    for (Collider& each : colliders)
      expected.push_back(&each);
    std::vector<Collider*> filed;
    grid.ForEachFiled([&](Collider* each) { filed.push_back(each); });
    EXPECT_EQ(filed, expected);
  }
}

TEST(ColliderGrid, ColumnsOnEitherSideOfEveryEdgeHoldWhatWasFiledThere) {
  // Spans over the edges of the grid's tiles (which are whole multiples of a power of two wide,
  // on both sides of zero), and one far out.
  const ColumnSpan spans[] = {{-65, -64, -65, -65}, {-1, 0, -1, -1}, {63, 64, 0, 0},
                              {0, 0, 127, 128},     {-1, -1, 0, 0},  {3000000, 3000000, -5, -5}};
  std::vector<Collider> colliders(std::size(spans));
  ColliderGrid grid;
  for (size_t i = 0; i < colliders.size(); ++i)
    grid.Insert(&colliders[i], spans[i], 0.0f, static_cast<uint32_t>(i));
  for (int x = -70; x <= 130; ++x) {
    for (int z = -70; z <= 130; ++z) {
      std::vector<int> expected;
      for (size_t i = 0; i < std::size(spans); ++i) {
        if (spans[i].Holds(x, z))
          expected.push_back(static_cast<int>(i));
      }
      ASSERT_EQ(ColumnAt(grid, colliders, x, z), expected) << x << "," << z;
    }
  }
  EXPECT_EQ(ColumnAt(grid, colliders, 3000000, -5), std::vector<int>{5});
  grid.EraseIf([](uint32_t key) { return key % 2 == 0; });
  EXPECT_EQ(ColumnAt(grid, colliders, -1, -1), std::vector<int>{1});
  EXPECT_TRUE(ColumnAt(grid, colliders, -65, -65).empty());
  EXPECT_EQ(ColumnAt(grid, colliders, 3000000, -5), std::vector<int>{5});
}

// A board filed as a level files it: a piece at its far corner first, then row by row, and the
// border walls beside it. Its columns take at most twice a column's bytes a cell (growing the
// columns' rectangle by its own size each way it needs room would take four times and more).
TEST(ColliderGrid, ABoardsColumnsTakeAtMostTwiceAColumnACell) {
  constexpr int kSide = 300;
  std::vector<Collider> colliders(kSide * kSide + 2 * kSide + 1);
  ColliderGrid grid;
  size_t next = 0;
  auto file = [&](int x, int z) {
    grid.Insert(&colliders[next], {x, x, z, z}, 0.0f, static_cast<uint32_t>(next));
    ++next;
  };
  file(kSide, kSide / 2);
  for (int x = 0; x < kSide; ++x) {
    for (int z = 0; z < kSide; ++z)
      file(x, z);
  }
  for (int x = 0; x < kSide; ++x)
    file(x, -1);
  for (int z = 0; z < kSide; ++z)
    file(-1, z);
  ASSERT_EQ(next, colliders.size());
  const size_t cells = static_cast<size_t>(kSide + 2) * (kSide + 2);
  EXPECT_LE(grid.columnBytes(), cells * sizeof(ColliderGrid::Column) * 2);
}

}  // namespace
}  // namespace rf
