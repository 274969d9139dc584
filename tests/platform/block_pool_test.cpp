// The scene's block pool and the small inline list: where blocks come from, in what order they
// come back, and lists that keep their first elements in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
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

// After blocks are freed in any order, sorting the free lists hands them out again from the
// lowest address up, and hands out each exactly once.
TEST(BlockPool, SortedFreeListsHandBlocksOutInAddressOrder) {
  BlockPool pool;
  std::vector<void*> blocks;
  for (int i = 0; i < 5000; ++i)
    blocks.push_back(pool.Allocate(64));
  std::vector<void*> freed = blocks;
  std::shuffle(freed.begin(), freed.end(), std::mt19937(7));
  for (void* block : freed)
    pool.Free(block, 64);
  pool.SortFreeLists();
  std::vector<uintptr_t> again;
  for (size_t i = 0; i < blocks.size(); ++i)
    again.push_back(Address(pool.Allocate(64)));
  std::vector<uintptr_t> expected;
  for (void* block : blocks)
    expected.push_back(Address(block));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(again, expected);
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
