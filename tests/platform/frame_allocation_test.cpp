// A frame at steady state asks nothing of the general allocator: every list the frame uses keeps
// its storage from one frame to the next. Counted by replacing the global operator new of this
// test program (counting only while a test asks it to).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "frontend/core/board_mesh.h"
#include "frontend/core/draw_list.h"
#include "frontend/core/view_culling.h"
#include "frontend/core/view_math.h"
#include "support/scenario.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* Allocate(std::size_t size) {
  if (counting.load(std::memory_order_relaxed))
    allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size))
    return memory;
  throw std::bad_alloc();
}

// Counts the allocations made while it lives.
class AllocationCount {
 public:
  AllocationCount() {
    allocations.store(0);
    counting.store(true);
  }
  ~AllocationCount() { counting.store(false); }
  long made() const { return allocations.load(); }
};

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}

namespace rf::testing {
namespace {

TEST(FrameAllocation, ASteadySevenBySevenFrameAllocatesNothing) {
  for (uint64_t seed : {1u, 7u, 42u, 1234u}) {
    Scenario s(seed);
    s.Step(120);  // the first maze is built, the vehicles and coins have started
    AllocationCount count;
    s.Step(100);
    EXPECT_EQ(count.made(), 0) << "seed " << seed;
  }
}

TEST(FrameAllocation, ASteadyFrameOfALargeBoardAllocatesNothing) {
  Scenario s(3, 41, 41);
  s.Step(120);
  AllocationCount count;
  s.Step(100);
  EXPECT_EQ(count.made(), 0);
}

// The window's frame, less its calls into OpenGL: the draws gathered, the board kept, the view
// culled. Once the lists have grown to the level, a frame asks the allocator for nothing.
TEST(FrameAllocation, TheWindowsDrawListOfASteadyFrameAllocatesNothing) {
  for (int size : {7, 41}) {
    Scenario s(5, size, size);
    s.Step(120);
    DrawList list;
    BoardCache board;
    auto frame = [&] {
      s.Step();
      CollectFrameDraws(s.scene(), list);
      board.Update(list.board, Detail::Fine);
      const Camera& camera = *s.scene().mainCamera();
      const Vec2 screen{720.0f, 1280.0f};
      CullDrawList(list, FrustumOf(CameraProjection(camera, screen) * CameraView(camera)), 2.0f);
    };
    for (int i = 0; i < 30; ++i)
      frame();
    long made = 0;
    for (int i = 0; i < 100; ++i) {
      AllocationCount count;
      frame();
      made += count.made();
    }
    EXPECT_EQ(made, 0) << size;
  }
}

// A level's build, with the teardown of the one before it, asks the allocator for a fixed number
// of blocks per level: the cells' objects, colliders, behaviours, child lists and records come
// from the scene's pool and the level's shared blocks, and the pool grows by doubling chunks, as do
// the lists that file the coins for their spin.
TEST(BuildAllocation, ABuildAllocatesAFixedAmountPerLevelAndAlmostNothingPerCell) {
  constexpr long kPerLevel = 150;
  constexpr long kCellsPerAllocation = 500;
  struct Case {
    int rows, cols;
  };
  const Case cases[] = {{7, 7}, {21, 21}, {51, 51}, {101, 101}, {60, 9}, {151, 151}};
  for (const Case& c : cases) {
    Scenario s(11, c.rows, c.cols);
    s.Step();
    for (int build = 0; build < 2; ++build) {
      AllocationCount count;
      s.builder().GenerateNewMaze(c.rows, c.cols);
      s.Step();  // the old level goes at the end of the frame
      const long cells = static_cast<long>(c.rows) * c.cols;
      EXPECT_LE(count.made(), kPerLevel + cells / kCellsPerAllocation)
          << c.rows << " x " << c.cols << ", build " << build;
    }
  }
}

// What a level holds in the scene's pool, per cell: its objects, their behaviours and colliders,
// once the level before it is released.
TEST(BuildMemory, ALevelHoldsAtMost235PoolBytesPerCell) {
  constexpr size_t kPerLevel = 96 * 1024;  // the game's own objects, the drill, the train
  constexpr size_t kBytesPerCell = 235;
  // A level is mostly its cells' objects: each byte of an object is a third of a megabyte at
  // 499 x 499.
  static_assert(sizeof(GameObject) <= 120);
  for (int size : {51, 101, 151}) {
    Scenario s(13, size, size);
    s.Step();
    s.builder().GenerateNewMaze(size, size);
    s.Step();  // the level before goes at the end of the frame
    const size_t cells = static_cast<size_t>(size) * static_cast<size_t>(size);
    EXPECT_LE(s.scene().pooledBytes(), kPerLevel + kBytesPerCell * cells) << size << " x " << size;
  }
}

// A block's record is its cell and nothing more: a big level keeps eight bytes a block for them
// (a tenth more where the list kept the room of an earlier level of the same size).
TEST(BuildMemory, ABlocksRecordKeepsItsCellInEightBytes) {
  for (int size : {51, 101}) {
    Scenario s(17, size, size);
    s.Step();
    const auto& walls = s.builder().wallsPlaced;
    const size_t blocks = s.scene().CountWithTag("Generated Block");
    ASSERT_EQ(walls.size(), blocks) << size << " x " << size;
    EXPECT_LE(walls.capacity() * sizeof(walls.front()), 8 * blocks * 11 / 10)
        << size << " x " << size;
  }
}

int* volatile kept = nullptr;  // keeps the allocation below from being left out

TEST(FrameAllocation, TheCounterSeesAnAllocation) {
  AllocationCount count;
  kept = new int(1);
  EXPECT_EQ(count.made(), 1);
  delete kept;
}

}  // namespace
}  // namespace rf::testing
