// What the game costs: frames, whole levels, builds, ray casts, finds and level events.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>

#include "platform/camera.h"
#include "session/autoplayer.h"
#include "support/scenario.h"

// Every allocation of the program is counted, with the bytes it holds, so that the benchmarks can
// report allocations per frame or per build and the heap a game needs.
namespace {

std::atomic<long> allocationCount{0};
std::atomic<long> heapBytes{0};
std::atomic<long> heapPeak{0};

void* CountedAllocate(std::size_t size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr)
    throw std::bad_alloc();
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  const long now = heapBytes.fetch_add(static_cast<long>(malloc_usable_size(memory)),
                                       std::memory_order_relaxed) +
                   static_cast<long>(malloc_usable_size(memory));
  long peak = heapPeak.load(std::memory_order_relaxed);
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  return memory;
}

void CountedFree(void* memory) {
  if (memory == nullptr)
    return;
  heapBytes.fetch_sub(static_cast<long>(malloc_usable_size(memory)), std::memory_order_relaxed);
  std::free(memory);
}

}  // namespace

void* operator new(std::size_t size) {
  return CountedAllocate(size);
}
void* operator new[](std::size_t size) {
  return CountedAllocate(size);
}
void operator delete(void* memory) noexcept {
  CountedFree(memory);
}
void operator delete[](void* memory) noexcept {
  CountedFree(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  CountedFree(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  CountedFree(memory);
}

namespace rf::testing {
namespace {

std::vector<std::string> OpenMaze(int rows, int cols) {
  std::vector<std::string> maze(static_cast<size_t>(rows),
                                std::string(static_cast<size_t>(cols), '.'));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (r == 0 || c == 0 || r == rows - 1 || c == cols - 1)
        maze[r][c] = '#';
    }
  }
  return maze;
}

// Lays a serpentine chain of `length` cells through the open interior, as the placer would.
void LayChain(Scenario& s, int length) {
  RailsPlacer& placer = s.placer();
  const int rows = s.game().length, cols = s.game().height;
  std::vector<Cell> cells = {{1, 3}};
  int row = 1, col = 3, dir = 1;
  while (static_cast<int>(cells.size()) < length) {
    const int next = col + dir;
    if (next < 1 || next > cols - 2) {
      if (row + 1 > rows - 3)
        break;
      ++row;
      dir = -dir;
    } else {
      col = next;
    }
    cells.push_back({row, col});
  }
  std::map<std::pair<int, int>, GameObject*> grounds;
  for (const ObjectRef& ground : s.scene().FindAllWithTag("Generated Ground")) {
    const Vec3 p = ground->transform().position();
    grounds[{static_cast<int>(p.x), static_cast<int>(p.z)}] = ground.Get();
  }
  for (const Cell& c : cells) {
    auto it = grounds.find({c.row, c.col});
    if (it == grounds.end())
      continue;
    RaycastHit hit;
    hit.point = {static_cast<float>(c.row), 0.5f, static_cast<float>(c.col)};
    placer.CheckPlacament(*it->second, hit);
  }
}

void BM_SteadyFrame(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const int chain = static_cast<int>(state.range(1));
  Scenario s(7, size, size);
  s.UseMaze(OpenMaze(size, size), 1);
  if (chain > 0)
    LayChain(s, chain);
  s.Step(120);
  const long before = allocationCount.load();
  for (auto _ : state)
    s.Step();
  state.counters["allocs/frame"] = benchmark::Counter(
      static_cast<double>(allocationCount.load() - before), benchmark::Counter::kAvgIterations);
  state.counters["chain"] = static_cast<double>(s.placer().placedRails.size());
  state.counters["objects"] = static_cast<double>(s.scene().liveObjectCount());
}
BENCHMARK(BM_SteadyFrame)->Args({7, 0})->Args({101, 2000})->Unit(benchmark::kMicrosecond);

// A whole 7 x 7 level by the built-in player, from the first touch to the next maze.
void BM_WholeLevel(benchmark::State& state) {
  Scenario s(7);
  Autoplayer player(AutoplayMode::Shortest, 2);
  s.Step();
  int64_t frames = 0;
  for (auto _ : state) {
    const int won = s.game().levelsWon + s.game().levelsLost;
    const void* finish = s.placer().endRail.get();
    // Play until the level has ended and the next maze is built.
    for (int i = 0; i < 3000; ++i) {
      s.touches().BeginFrame();
      player.BeforeFrame(s.scene(), s.touches());
      s.scene().Step(kFrame);
      ++frames;
      if (s.game().levelsWon + s.game().levelsLost > won && s.placer().endRail.get() != finish &&
          s.placer().placedRails.size() == 2) {
        break;
      }
    }
  }
  state.counters["frames/level"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WholeLevel)->Unit(benchmark::kMillisecond);

// A fresh build with the teardown of the level before it.
void BM_Build(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Scenario s(7, size, size);
  s.Step();
  // The scenario's capture keeps every log line for tests to read: a build writes a line a
  // cell, and the copies would pile up over the iterations, timing the capture's growth (its
  // copies and fresh pages) instead of the build. The game logs each line all the same.
  s.scene().log().SetSink({});
  const long before = allocationCount.load();
  for (auto _ : state) {
    s.builder().GenerateNewMaze(size, size);
    s.Step();  // the old level's memory goes at the end of the frame
  }
  state.counters["allocs/build"] = benchmark::Counter(
      static_cast<double>(allocationCount.load() - before), benchmark::Counter::kAvgIterations);
  state.counters["objects"] = static_cast<double>(s.scene().liveObjectCount());
}
BENCHMARK(BM_Build)->Arg(7)->Arg(51)->Arg(101)->Arg(201)->Unit(benchmark::kMicrosecond);

void BM_PointerRaycast(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Scenario s(7, size, size);
  s.Step();
  const Ray ray = s.scene().mainCamera()->ScreenPointToRay({360, 640}, s.scene().screenSize());
  RaycastHit hit;
  for (auto _ : state)
    benchmark::DoNotOptimize(s.scene().Raycast(ray, 50.0f, hit));
}
BENCHMARK(BM_PointerRaycast)->Arg(7)->Arg(101)->Unit(benchmark::kMicrosecond);

void BM_FindWithTag(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Scenario s(7, size, size);
  s.Step();
  for (auto _ : state)
    benchmark::DoNotOptimize(s.scene().FindWithTag("Drill"));
}
BENCHMARK(BM_FindWithTag)->Arg(7)->Arg(101);

void BM_RaiseEvent(benchmark::State& state) {
  Scene scene;
  GameEvent event;
  int calls = 0;
  std::vector<ObjectRef> owners;
  for (int64_t i = 0; i < state.range(0); ++i) {
    owners.push_back(scene.CreateObject("listener"));
    event.AddListener(owners.back(), [&calls] { ++calls; });
  }
  const long before = allocationCount.load();
  for (auto _ : state)
    event.Invoke();
  state.counters["allocs/raise"] = benchmark::Counter(
      static_cast<double>(allocationCount.load() - before), benchmark::Counter::kAvgIterations);
  benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_RaiseEvent)->Arg(1)->Arg(1000);

// The heap a 7 x 7 game needs: a minute of play (3,600 frames) by the built-in player, from the
// scene's creation on. Reports the largest heap held at any moment (bytes the allocator handed
// out, not counting its own overhead) and what is still held at the end. The resident size of the
// whole headless program is measured outside, with /usr/bin/time -v.
void BM_GameMemory(benchmark::State& state) {
  for (auto _ : state) {
    const long base = heapBytes.load();
    heapPeak.store(base);
    long end = 0;
    {
      Scenario s(7);
      Autoplayer player(AutoplayMode::Shortest, 2);
      for (int i = 0; i < 3600; ++i) {
        s.touches().BeginFrame();
        player.BeforeFrame(s.scene(), s.touches());
        s.scene().Step(kFrame);
      }
      end = heapBytes.load() - base;
    }
    state.counters["heap_peak_MB"] = static_cast<double>(heapPeak.load() - base) / (1 << 20);
    state.counters["heap_end_MB"] = static_cast<double>(end) / (1 << 20);
  }
}
BENCHMARK(BM_GameMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rf::testing
