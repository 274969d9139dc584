// The scene's block pool and the small inline list: where blocks come from, and lists that keep
// their first elements in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/block_pool.h"
#include "platform/object_ref.h"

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

constexpr size_t Rounded(size_t size) {
  return (size + BlockPool::kGranule - 1) / BlockPool::kGranule * BlockPool::kGranule;
}

TEST(BlockPool, ThePeakIsTheMostBytesHandedOutAtOnce) {
  struct Step {
    bool free;  // frees the block of step `value`, else allocates `value` bytes
    size_t value;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    size_t inUse;
    size_t peak;
  };
  const Case cases[] = {
      {"nothing", {}, 0, 0},
      {"one block, rounded to the granule", {{false, 21}}, Rounded(21), Rounded(21)},
      {"freed before the next", {{false, 48}, {true, 0}, {false, 48}}, 48, 48},
      {"two at once, then one freed", {{false, 48}, {false, 64}, {true, 1}}, 48, 112},
      {"a large block is not counted", {{false, 4096}, {false, 16}}, 16, 16},
  };
  for (const Case& c : cases) {
    BlockPool pool;
    std::vector<void*> blocks;
    for (const Step& step : c.steps) {
      if (step.free) {
        pool.Free(blocks[step.value], c.steps[step.value].value);
        blocks[step.value] = nullptr;
        blocks.push_back(nullptr);
      } else {
        blocks.push_back(pool.Allocate(step.value));
      }
    }
    EXPECT_EQ(pool.bytesInUse(), c.inUse) << c.name;
    EXPECT_EQ(pool.peakBytesInUse(), c.peak) << c.name;
    for (size_t i = 0; i < blocks.size(); ++i) {
      if (blocks[i] != nullptr)
        pool.Free(blocks[i], c.steps[i].value);
    }
    EXPECT_EQ(pool.bytesInUse(), 0u) << c.name;
    EXPECT_EQ(pool.peakBytesInUse(), c.peak) << c.name;
  }
}

// Whatever the order of allocations and frees, a block is handed out again from the blocks freed
// while there are any (the pool grows only when none is left), and never while it is in use.
TEST(BlockPool, FreedBlocksAreHandedOutAgainBeforeAnyNewOne) {
  struct Case {
    const char* name;
    std::string steps;  // 'a' allocates a block, 'f' frees the oldest block in use
  };
  const Case cases[] = {
      {"one freed, one taken", "afa"},
      {"three freed, three taken", "aaafffaaa"},
      {"freed and taken in turns", "aaafafafaaffaffa"},
      {"more taken than freed", "aafffaaaa"},
      {"an odd number freed", "aaaaafffffaaa"},
  };
  constexpr size_t kSize = 144;
  for (const Case& c : cases) {
    BlockPool pool;
    std::vector<void*> inUse;
    std::set<void*> freed;
    for (char step : c.steps) {
      if (step == 'f') {
        if (inUse.empty())
          continue;
        freed.insert(inUse.front());
        pool.Free(inUse.front(), kSize);
        inUse.erase(inUse.begin());
        continue;
      }
      void* block = pool.Allocate(kSize);
      EXPECT_EQ(std::count(inUse.begin(), inUse.end(), block), 0) << c.name;
      if (!freed.empty()) {
        EXPECT_EQ(freed.erase(block), 1u) << c.name << ": a new block while freed ones wait";
      }
      inUse.push_back(block);
    }
    for (void* block : inUse)
      pool.Free(block, kSize);
  }
}

// Under the address sanitizer a freed block reads as freed until it is handed out again.
TEST(BlockPool, AFreedBlockIsMarkedForTheAddressSanitizer) {
#if defined(RF_POOL_POISONS)
  BlockPool pool;
  void* block = pool.Allocate(64);
  EXPECT_FALSE(__asan_address_is_poisoned(block));
  pool.Free(block, 64);
  EXPECT_TRUE(__asan_address_is_poisoned(block));
  EXPECT_TRUE(__asan_address_is_poisoned(static_cast<char*>(block) + 63));
  void* again = pool.Allocate(64);
  EXPECT_EQ(again, block);
  EXPECT_FALSE(__asan_address_is_poisoned(again));
  EXPECT_TRUE(__asan_address_is_poisoned(static_cast<char*>(again) + 64));  // not carved yet
#else
  GTEST_SKIP() << "built without the address sanitizer";
#endif
}

// Lists of strings grown past their inline room, erased from and dropped: every element is
// moved, kept and destroyed once (the sanitizers and the leak checker see any slip).
TEST(InlineVector, GrowsPastItsInlineRoomKeepingEveryElement) {
  struct Case {
    int count;
    std::string erased;
  };
  const Case cases[] = {{1, "1"}, {2, "0"}, {3, "2"}, {9, "4"}, {40, "39"}};
  for (const Case& c : cases) {
    InlineVector<std::string, 2> list;
    std::vector<std::string> expected;
    for (int i = 0; i < c.count; ++i) {
      // Long enough to live on the heap: a slip in the moves would show.
      std::string item = std::to_string(i) + std::string(40, 'x');
      expected.push_back(item);
      list.push_back(std::move(item));
    }
    EXPECT_EQ(list, expected) << c.count;
    const std::string erased = c.erased + std::string(40, 'x');
    list.erase(erased);
    std::erase(expected, erased);
    EXPECT_EQ(list, expected) << c.count;
    EXPECT_EQ(list.size(), expected.size());
  }
  EXPECT_LE(sizeof(InlineVector<void*, 1>), 2 * sizeof(void*));  // the element and the counts
}

// A list grown onto the heap and erased from comes back in place once N or fewer are left, and
// grows again from wherever it stands: every element is kept, moved and destroyed once.
TEST(InlineVector, ErasedBackToItsInlineRoomItComesHomeAndGrowsAgain) {
  struct Case {
    int grown;  // elements 0 .. grown - 1 pushed
    int kept;   // then all from `kept` on erased
    int more;   // then this many pushed again
  };
  const Case cases[] = {{9, 1, 20}, {9, 0, 3}, {9, 5, 20}, {17, 9, 40}, {2, 1, 1}, {40, 2, 7}};
  for (const Case& c : cases) {
    InlineVector<std::string, 2> list;
    std::vector<std::string> expected;
    auto item = [](int i) { return std::to_string(i) + std::string(40, 'x'); };
    for (int i = 0; i < c.grown; ++i) {
      list.push_back(item(i));
      expected.push_back(item(i));
    }
    for (int i = c.kept; i < c.grown; ++i)
      list.erase(item(i));
    expected.resize(static_cast<size_t>(c.kept));
    EXPECT_EQ(list, expected) << c.grown << " down to " << c.kept;
    for (int i = 0; i < c.more; ++i) {
      list.push_back(item(100 + i));
      expected.push_back(item(100 + i));
    }
    EXPECT_EQ(list, expected) << c.grown << " down to " << c.kept << " and " << c.more << " more";
  }
}

// Beside its elements a list keeps one count: a scene object's child list of handles is twelve
// bytes.
TEST(InlineVector, KeepsOneCountBesideItsElements) {
  EXPECT_EQ(sizeof(InlineVector<ObjectId, 1>), sizeof(ObjectId) + sizeof(uint32_t));
  EXPECT_EQ(sizeof(InlineVector<uint32_t, 3>), 3 * sizeof(uint32_t) + sizeof(uint32_t));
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
