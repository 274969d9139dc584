// Counts that the game stores or shows stop at the largest int instead of wrapping round to a
// negative number.
#pragma once

#include <limits>

namespace rf {

constexpr int SaturatingIncrement(int count) {
  return count < std::numeric_limits<int>::max() ? count + 1 : count;
}

}  // namespace rf
