// The game's one shared random source: seedable, and the same sequence on every platform.
#pragma once

#include <cstdint>

namespace rf {

class Random {
 public:
  // Everything the next draws depend on: restoring it replays them exactly.
  struct State {
    uint64_t seed = 0;
    uint64_t words[4] = {};
    bool operator==(const State&) const = default;
  };

  explicit Random(uint64_t seed = 1);

  void Seed(uint64_t seed);
  uint64_t seed() const { return seed_; }
  // Uniform in [0, 1], both ends possible.
  float Value();
  // Uniform integer in [min, max); min when max <= min.
  int Range(int min, int max);
  uint64_t NextBits();

  State state() const;
  void Restore(const State& state);

  // The mappings from 64 raw bits that Value and Range use.
  static float ValueFromBits(uint64_t bits);
  static int RangeFromBits(uint64_t bits, int min, int max);

 private:
  uint64_t seed_ = 0;
  uint64_t state_[4] = {};
};

}  // namespace rf
