// The level lifecycle: the first frame, wins, losses, rebuilds.
#include <gtest/gtest.h>

#include "support/scenario.h"

namespace rf::testing {
namespace {

TEST(Lifecycle, FirstFrameLeavesOneMazeAndTwoStartRecords) {
  Scenario s(7);
  s.Step();
  Scene& scene = s.scene();
  EXPECT_EQ(scene.CountWithTag("Wall Block"), 22u);
  EXPECT_EQ(scene.CountWithTag("Start Pos"), 1u);
  EXPECT_EQ(scene.CountWithTag("Finish Pos"), 1u);
  EXPECT_EQ(scene.CountWithTag("Generated Ground") + scene.CountWithTag("Generated Block"), 25u);
  EXPECT_EQ(scene.CountWithTag("Drill"), 1u);
  EXPECT_EQ(scene.CountWithTag("train"), 1u);
  EXPECT_EQ(s.game().OnStart.raisedCount(), 2u);
  ASSERT_EQ(s.placer().placedRails.size(), 2u);
  for (const PlacedRailPtr& e : s.placer().placedRails) {
    EXPECT_EQ((std::vector<float>{e->height, e->width, e->ClickX, e->ClickZ}),
              (std::vector<float>{0, 3, 0, 3}));
  }
}

}  // namespace
}  // namespace rf::testing
