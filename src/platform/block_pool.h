// Memory for the many small pieces of a scene (objects, behaviours, colliders):
// blocks carved from large chunks and handed back to per-size free lists, so that building and
// tearing down a level costs no trip to the general allocator once a level of that size has been
// built before.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define RF_POOL_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RF_POOL_POISONS 1
#endif
#endif
#if defined(RF_POOL_POISONS)
#include <sanitizer/asan_interface.h>
#endif

namespace rf {

// Asks for every cache line of `bytes` bytes from `start`, to be written (a null start asks for
// nothing): for a piece of memory that spans several lines, of which a plain prefetch of its
// start would bring one.
inline void PrefetchLines(const void* start, size_t bytes) {
  if (start == nullptr)
    return;
  constexpr uintptr_t kLine = 64;
  const auto first = reinterpret_cast<uintptr_t>(start);
  for (uintptr_t line = first / kLine; line <= (first + bytes - 1) / kLine; ++line)
    __builtin_prefetch(reinterpret_cast<const void*>(line * kLine), 1);
}

class BlockPool {
 public:
  // Block sizes and alignment: 8, as nothing kept in a scene's pool needs more, and every
  // object saves what a coarser step would round up.
  static constexpr size_t kGranule = 8;
  static constexpr size_t kLargest = 1024;  // larger blocks come from the general allocator

  BlockPool() = default;
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  ~BlockPool() {
    for (const Chunk& chunk : chunks_)
      Unpoison(chunk.memory.get(), chunk.size);
  }

  // Bytes of the blocks handed out and not freed yet (larger blocks not counted), and the most
  // there have been at once.
  size_t bytesInUse() const { return bytesInUse_; }
  size_t peakBytesInUse() const { return peakBytesInUse_; }

  void* Allocate(size_t size) {
    if (size > kLargest)
      return ::operator new(size);
    const size_t sizeClass = ClassOf(size);
    bytesInUse_ += sizeClass * kGranule;
    peakBytesInUse_ = std::max(peakBytesInUse_, bytesInUse_);
    FreeLists& lists = free_[sizeClass];
    if (FreeBlock* block = lists.heads[lists.take]) {
      Unpoison(block, sizeClass * kGranule);
      lists.heads[lists.take] = block->next;
      lists.take ^= 1;
      // The block this list gives next is fetched now, every cache line of it: it is read to pop
      // it and written all over right after, while a level is built from the blocks its
      // predecessor freed (megabytes gone cold). With two lists taken in turn, it has the time of
      // two allocations to arrive.
      PrefetchLines(block->next, sizeClass * kGranule);
      return block;
    }
    void* block = Carve(sizeClass * kGranule);
    Unpoison(block, sizeClass * kGranule);
    return block;
  }
  // `size` is the size given to Allocate.
  void Free(void* memory, size_t size) noexcept {
    if (memory == nullptr)
      return;
    if (size > kLargest) {
      ::operator delete(memory);
      return;
    }
    const size_t sizeClass = ClassOf(size);
    bytesInUse_ -= sizeClass * kGranule;
    auto* block = static_cast<FreeBlock*>(memory);
    FreeLists& lists = free_[sizeClass];
    block->next = lists.heads[lists.put];
    lists.heads[lists.put] = block;
    lists.put ^= 1;
    // Under the address sanitizer a freed block reads as freed until it is handed out again.
    Poison(block, sizeClass * kGranule);
  }

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  // The free blocks of one size, in two lists that blocks go to in turn and are taken from in
  // turn: a block is fetched two allocations before it is handed out. The list whose turn it is
  // to give is empty only when both are, as both lists take and give in the same order.
  struct FreeLists {
    std::array<FreeBlock*, 2> heads{};
    uint8_t put = 0;
    uint8_t take = 0;
  };
  // Chunks grow from the first size to the last by doubling: a small scene stays small, and a big
  // level asks the allocator for a few dozen chunks.
  static constexpr size_t kFirstChunk = 64 * 1024;
  static constexpr size_t kLastChunk = 8 * 1024 * 1024;
  static size_t ClassOf(size_t size) { return size == 0 ? 1 : (size + kGranule - 1) / kGranule; }
  static void Poison([[maybe_unused]] void* memory, [[maybe_unused]] size_t bytes) {
#if defined(RF_POOL_POISONS)
    ASAN_POISON_MEMORY_REGION(memory, bytes);
#endif
  }
  static void Unpoison([[maybe_unused]] void* memory, [[maybe_unused]] size_t bytes) {
#if defined(RF_POOL_POISONS)
    ASAN_UNPOISON_MEMORY_REGION(memory, bytes);
#endif
  }

  void* Carve(size_t bytes) {
    if (left_ < bytes)
      NewChunk();
    void* block = cursor_;
    cursor_ += bytes;
    left_ -= bytes;
    return block;
  }

  void NewChunk() {
    const size_t size = nextChunk_;
    nextChunk_ = std::min(nextChunk_ * 2, kLastChunk);
    // Default-initialised, so not zeroed: every block is constructed in place before it is
    // read. (std::make_unique_for_overwrite says the same, but the web build's library lacks it.)
    // The slack lets the first block start on a granule whatever the allocator's alignment.
    chunks_.push_back(
        {std::unique_ptr<std::byte[]>(new std::byte[size + kGranule]), size + kGranule});
    const auto start = reinterpret_cast<uintptr_t>(chunks_.back().memory.get());
    cursor_ = chunks_.back().memory.get() + ((kGranule - start % kGranule) % kGranule);
    left_ = size;
    Poison(chunks_.back().memory.get(), chunks_.back().size);  // nothing carved yet
  }

  struct Chunk {
    std::unique_ptr<std::byte[]> memory;
    size_t size;
  };
  std::array<FreeLists, kLargest / kGranule + 1> free_{};
  std::vector<Chunk> chunks_;
  size_t nextChunk_ = kFirstChunk;
  size_t bytesInUse_ = 0;
  size_t peakBytesInUse_ = 0;
  std::byte* cursor_ = nullptr;
  size_t left_ = 0;
};

}  // namespace rf

namespace rf {

// A list that keeps its first N elements inside itself and moves to the heap past that: most
// objects have at most one behaviour and one collider, and then need no memory of their
// own for the list. On the heap, the place of the first elements holds the heap block's address,
// and the room is the least N times a power of two that holds the elements (it doubles as the
// list grows, and a list that shrinks back to N comes home), so the list costs its N elements and
// one count. Elements are destroyed first to last, like std::vector's. Not movable.
template <class T, size_t N>
class InlineVector {
  static_assert(N > 0);
  static constexpr size_t kInlineBytes = std::max(N * sizeof(T), sizeof(T*));

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  InlineVector() = default;
  InlineVector(const InlineVector&) = delete;
  InlineVector& operator=(const InlineVector&) = delete;
  ~InlineVector() { clear(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  const T& at(size_t i) const {
    if (i >= size_)
      throw std::out_of_range("InlineVector::at");
    return data()[i];
  }
  T& front() { return data()[0]; }
  const T& front() const { return data()[0]; }
  T& back() { return data()[size_ - 1]; }
  const T& back() const { return data()[size_ - 1]; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }

  void push_back(T&& value) {
    T* items = Full() ? Grow() : data();
    new (items + size_) T(std::move(value));
    ++size_;
  }
  // Removes every element equal to `value`, keeping the order of the rest.
  void erase(const T& value) {
    T* items = data();
    size_t kept = 0;
    for (size_t i = 0; i < size_; ++i) {
      if (!(items[i] == value)) {
        if (kept != i)
          items[kept] = std::move(items[i]);
        ++kept;
      }
    }
    for (size_t i = kept; i < size_; ++i)
      items[i].~T();
    if (OnHeap() && kept <= N)
      ComeHome(items, kept);
    size_ = static_cast<uint32_t>(kept);
  }
  void clear() {
    T* items = data();
    for (size_t i = 0; i < size_; ++i)
      items[i].~T();
    if (OnHeap())
      ::operator delete(items);
    size_ = 0;
  }

  // Equal to any list with the same elements in the same order.
  template <class Range>
  friend bool operator==(const InlineVector& list, const Range& other) {
    return std::equal(list.begin(), list.end(), std::begin(other), std::end(other));
  }

 private:
  bool OnHeap() const { return size_ > N; }
  // The room is used up: N elements in place, or N times a power of two on the heap.
  bool Full() const {
    const size_t multiple = size_ / N;
    return size_ % N == 0 && multiple != 0 && (multiple & (multiple - 1)) == 0;
  }
  T* Inline() const {
    return std::launder(reinterpret_cast<T*>(const_cast<unsigned char*>(storage_)));
  }
  T* Heap() const {
    T* heap = nullptr;
    std::memcpy(&heap, storage_, sizeof(heap));
    return heap;
  }
  T* data() const { return OnHeap() ? Heap() : Inline(); }
  // Doubles the room, on the heap; returns the elements' new place.
  T* Grow() {
    const size_t capacity = static_cast<size_t>(size_) * 2;
    T* grown = static_cast<T*>(::operator new(capacity * sizeof(T)));
    T* items = data();
    for (size_t i = 0; i < size_; ++i) {
      new (grown + i) T(std::move(items[i]));
      items[i].~T();
    }
    if (OnHeap())
      ::operator delete(items);
    std::memcpy(storage_, &grown, sizeof(grown));  // the first elements are gone by now
    return grown;
  }
  // Moves the `count` elements left on the heap back in place, and frees the heap block.
  void ComeHome(T* heap, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      new (Inline() + i) T(std::move(heap[i]));
      heap[i].~T();
    }
    ::operator delete(heap);
  }

  // The heap block's address is read and written by copying, so the place needs only the
  // elements' alignment: a list of small elements fits in fewer bytes.
  alignas(T) unsigned char storage_[kInlineBytes] = {};
  uint32_t size_ = 0;
};

}  // namespace rf
