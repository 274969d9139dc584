// Bit-for-bit equality of two arrays of words: what the scene's small tables (looks, colliders'
// shapes) compare their entries by.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace rf {

// Word by word without a branch: cheaper than a call to memcmp for the handful of words an entry
// has.
template <size_t N>
bool SameWords(const std::array<uint32_t, N>& a, const std::array<uint32_t, N>& b) {
  uint32_t differ = 0;
  for (size_t i = 0; i < N; ++i)
    differ |= a[i] ^ b[i];
  return differ == 0;
}

}  // namespace rf
