// The scene's block pool and the small inline list: where blocks come from, and lists that keep
// their first elements in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/block_pool.h"

namespace rf {
namespace {

uintptr_t Address(const void* block) {
  return reinterpret_cast<uintptr_t>(block);
}

// Blocks taken across many chunks (the pool's chunks grow from 64 KB to 8 MB) are aligned and
// never overlap.
TEST(BlockPool, BlocksFromGrowingChunksAreAlignedAndApart) {
  BlockPool pool;
  struct Case {
    size_t size;
    int count;
  };
  const Case cases[] = {{48, 200000}, {160, 60000}, {1024, 20000}, {8, 1000}};
  for (const Case& c : cases) {
    std::vector<uintptr_t> blocks;
    for (int i = 0; i < c.count; ++i)
      blocks.push_back(Address(pool.Allocate(c.size)));
    std::sort(blocks.begin(), blocks.end());
    for (size_t i = 0; i < blocks.size(); ++i) {
      ASSERT_EQ(blocks[i] % BlockPool::kGranule, 0u) << c.size;
      if (i > 0) {
        ASSERT_GE(blocks[i] - blocks[i - 1], c.size) << c.size;
      }
    }
  }
}

TEST(InlineVector, EraseKeepsTheOrderOfTheRestInPlaceAndOnTheHeap) {
  struct Case {
    std::vector<int> items;
    int erased;
    std::vector<int> left;
  };
  const Case cases[] = {
      {{5}, 5, {}},
      {{5}, 6, {5}},
      {{1, 2, 3}, 2, {1, 3}},
      {{2, 1, 2, 3, 2}, 2, {1, 3}},
      {{1, 2, 3, 4}, 4, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    InlineVector<int, 1> list;
    for (int item : c.items)
      list.push_back(int{item});
    list.erase(c.erased);
    EXPECT_EQ(list, c.left) << "erasing " << c.erased;
    EXPECT_EQ(list.size(), c.left.size());
    list.push_back(9);  // still usable after the erase
    EXPECT_EQ(list.back(), 9);
  }
}

TEST(InlineVector, AtChecksItsIndex) {
  InlineVector<int, 1> list;
  list.push_back(4);
  list.push_back(8);
  EXPECT_EQ(list.at(1), 8);
  EXPECT_THROW((void)list.at(2), std::out_of_range);
}

}  // namespace
}  // namespace rf
