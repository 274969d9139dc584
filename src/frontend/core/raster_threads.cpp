/*
 * Asks for four threads above four cores, unless `chosen` is non-null, even if empty.
 */
#include "frontend/core/raster_threads.h"

namespace rf {

std::optional<int> SoftwareRasterThreads(const char* chosen, unsigned cores) {
  if (chosen != nullptr || cores <= static_cast<unsigned>(kMostSoftwareRasterThreads))
    return std::nullopt;
  return kMostSoftwareRasterThreads;
}

}  // namespace rf
