// xoshiro256** seeded through splitmix64; floats and ranges mapped from the raw bits by hand
// so that no standard library's distribution decides a maze.
#include "platform/random.h"

#include <algorithm>
#include <iterator>

namespace rf {
namespace {

// One seed is stretched into four state words, which NextBits steps on with each draw. Value and
// Range take one draw and pass it to static mappings that hold no state, so a saved State replays
// the same results.
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

uint64_t RotateLeft(uint64_t x, int k) {
  // Needs k from 1 to 63: at 0 the right shift would be by 64, which is undefined.
  return (x << k) | (x >> (64 - k));
}

}  // namespace

Random::Random(uint64_t seed) {
  Seed(seed);
}

void Random::Seed(uint64_t seed) {
  seed_ = seed;
  uint64_t x = seed;
  for (uint64_t& word : state_)
    word = SplitMix(x);
}

Random::State Random::state() const {
  State saved;
  saved.seed = seed_;
  std::copy(std::begin(state_), std::end(state_), std::begin(saved.words));
  return saved;
}

void Random::Restore(const State& saved) {
  seed_ = saved.seed;
  std::copy(std::begin(saved.words), std::end(saved.words), std::begin(state_));
}

uint64_t Random::NextBits() {
  // Taken from the state before the steps below change it.
  const uint64_t result = RotateLeft(state_[1] * 5, 7) * 9;
  const uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = RotateLeft(state_[3], 45);
  return result;
}

float Random::ValueFromBits(uint64_t bits) {
  // 24 bits map exactly onto floats in [0, 1]; dividing by 2^24 - 1 makes 1 reachable.
  const uint32_t top = static_cast<uint32_t>(bits >> 40);
  return static_cast<float>(top) / 16777215.0f;
}

int Random::RangeFromBits(uint64_t bits, int min, int max) {
  if (max <= min)
    return min;
  // Widened first, since max - min can overflow an int.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // The high half of the product stays below span: for [3, 7) and upper bits 0x80000000, span 4
  // gives draw 2, hence 5.
  const uint64_t draw = ((bits >> 32) * span) >> 32;
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(draw));
}

float Random::Value() {
  return ValueFromBits(NextBits());
}

int Random::Range(int min, int max) {
  // An empty range returns without using up a draw.
  if (max <= min)
    return min;
  return RangeFromBits(NextBits(), min, max);
}

}  // namespace rf
