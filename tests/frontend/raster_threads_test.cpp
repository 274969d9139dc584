// The software renderer's thread count: at most four of the machine's cores, and never against
// the player's own choice.
#include <gtest/gtest.h>

#include "frontend/core/raster_threads.h"

namespace rf {
namespace {

TEST(SoftwareRasterThreads, AsksForFourOnBiggerMachinesAndLeavesChoicesAlone) {
  struct Case {
    const char* chosen;
    unsigned cores;
    std::optional<int> asked;
  };
  const Case cases[] = {
      {nullptr, 0, std::nullopt},  // the core count is unknown: the renderer's own default
      {nullptr, 1, std::nullopt}, {nullptr, 4, std::nullopt}, {nullptr, 5, 4},
      {nullptr, 15, 4},           {nullptr, 128, 4},          {"12", 15, std::nullopt},
      {"", 15, std::nullopt},  // set, even if empty: the player's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.chosen ? c.chosen : "(unset)") << ", " << c.cores);
    EXPECT_EQ(SoftwareRasterThreads(c.chosen, c.cores), c.asked);
  }
}

}  // namespace
}  // namespace rf
