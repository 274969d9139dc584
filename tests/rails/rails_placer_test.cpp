// The rails placer: what the pointer over the board adds to the rail chain.
#include <gtest/gtest.h>

#include "support/scenario.h"

namespace rf::testing {
namespace {

// Every interior cell open.
const std::vector<std::string> kOpen = {"#######", "#.....#", "#.....#", "#.....#",
                                        "#.....#", "#.....#", "#######"};

class RailsPlacerTest : public ::testing::Test {
 protected:
  RailsPlacerTest() { s.UseMaze(kOpen, 2); }

  // Touches and holds each cell in turn (without lifting), each long enough for a physics step.
  void Trace(const std::vector<Cell>& cells) {
    for (const Cell& c : cells) {
      if (!down) {
        s.Down(c);
        down = true;
      } else {
        s.Move(c);
      }
      s.Step(3);
    }
  }

  Scenario s{7};
  bool down = false;
};

TEST_F(RailsPlacerTest, NeighboursJoinWithAimPointsInsideTheNewCell) {
  Trace({{0, 3}, {1, 3}, {1, 4}});
  const RailChain& chain = s.placer().placedRails;
  ASSERT_EQ(chain.size(), 4u);
  EXPECT_EQ(
      (std::vector<float>{chain[2]->ClickX, chain[2]->ClickZ, chain[2]->height, chain[2]->width}),
      (std::vector<float>{1, 3, 1 - 0.4f, 3}));
  EXPECT_EQ(
      (std::vector<float>{chain[3]->ClickX, chain[3]->ClickZ, chain[3]->height, chain[3]->width}),
      (std::vector<float>{1, 4, 1, 4 - 0.4f}));
  // The marker stands on the snapped grid point; the cell is retagged.
  ASSERT_TRUE(chain[3]->pointMarker.IsLive());
  EXPECT_EQ(chain[3]->pointMarker->transform().position(), (Vec3{1, 1, 4}));
  EXPECT_EQ(chain[3]->pointMarker->tag(), "PointMarker");
  EXPECT_EQ(s.scene().CountWithTag("Rail"), 2u);
  EXPECT_EQ(s.LogCount("Placed Rails"), 2);
  EXPECT_FALSE(chain[3]->placedRail.IsLive());
  EXPECT_FALSE(chain[3]->isBlock);

  Trace({{1, 3}});  // back onto the cell before the last: nothing
  EXPECT_EQ(s.placer().placedRails.size(), 4u);
  Trace({{2, 4}});
  EXPECT_EQ(s.ChainCells().back(), (Cell{2, 4}));
}

TEST_F(RailsPlacerTest, StepsTowardLowerIndicesAimFromTheOtherSide) {
  Trace({{0, 3}, {1, 3}, {2, 3}, {2, 2}, {1, 2}});
  const RailChain& chain = s.placer().placedRails;
  ASSERT_EQ(chain.size(), 6u);
  EXPECT_EQ(chain[4]->width, 2 + 0.4f);   // toward -z
  EXPECT_EQ(chain[5]->height, 1 + 0.4f);  // toward -x
}

TEST_F(RailsPlacerTest, DiagonalAndDistantCellsAndSkippedNeighboursPlaceNothing) {
  Trace({{0, 3}, {1, 3}, {2, 3}, {2, 4}, {2, 5}});
  ASSERT_EQ(s.ChainCells().back(), (Cell{2, 5}));
  const size_t length = s.placer().placedRails.size();
  Trace({{3, 4}, {4, 5}, {3, 4}});  // diagonal, two away, diagonal again
  EXPECT_EQ(s.placer().placedRails.size(), length);
  // Holding still on the last cell re-tests it every step and adds nothing.
  Trace({{2, 5}});
  s.Step(20);
  EXPECT_EQ(s.placer().placedRails.size(), length);
  Trace({{3, 5}});
  EXPECT_EQ(s.ChainCells().back(), (Cell{3, 5}));
}

TEST_F(RailsPlacerTest, ALoopComesBackOntoItsFirstCell) {
  Trace({{0, 3}, {1, 3}, {2, 3}, {2, 4}, {1, 4}, {1, 3}});
  const std::vector<Cell> expected = {{0, 3}, {0, 3}, {1, 3}, {2, 3}, {2, 4}, {1, 4}, {1, 3}};
  EXPECT_EQ(s.ChainCells(), expected);
}

TEST_F(RailsPlacerTest, RefusedTagsPlaceNothingEvenWithTheMarker) {
  Trace({{0, 3}, {1, 3}});
  // A fake neighbour cell at (2, 3) carrying the marker but a refused tag.
  for (const char* tag : {"Wall Block", "Generated Block", "Bonus", "Drill", "train"}) {
    GameObject& fake = *s.scene().CreateObject("fake").Get();
    fake.AddBehaviour<Way>();
    fake.transform().SetPosition({2, 0, 3});
    fake.SetTag(tag);
    RaycastHit hit;
    hit.point = {2.1f, 0.5f, 3.2f};
    s.placer().CheckPlacament(fake, hit);
    EXPECT_EQ(s.placer().placedRails.size(), 3u) << tag;
    s.scene().Remove(fake.ref());
  }
  // The same fake tagged as ground (or already "Rail") joins.
  GameObject& ground = *s.scene().CreateObject("fake").Get();
  ground.transform().SetPosition({2, 0, 3});
  ground.SetTag("Rail");
  RaycastHit hit;
  hit.point = {2.1f, 0.5f, 3.2f};
  s.placer().CheckPlacament(ground, hit);
  EXPECT_EQ(s.placer().placedRails.size(), 4u);
}

TEST_F(RailsPlacerTest, AHitThatSnapsToAnotherCellIsIgnored) {
  Trace({{0, 3}, {1, 3}});
  GameObject& cell = *s.scene().CreateObject("fake").Get();
  cell.transform().SetPosition({3, 0, 3});
  RaycastHit hit;
  // Snaps to (2, 3), a neighbour of the chain's last cell (1, 3), but not to the object's cell.
  hit.point = {2.4f, 0.5f, 3.1f};
  s.placer().CheckPlacament(cell, hit);
  EXPECT_EQ(s.placer().placedRails.size(), 3u);
  // The same hit on the object that stands on (2, 3) joins.
  cell.transform().SetPosition({2, 0, 3});
  s.placer().CheckPlacament(cell, hit);
  EXPECT_EQ(s.ChainCells().back(), (Cell{2, 3}));
}

TEST_F(RailsPlacerTest, FingerUpOnlyLogs) {
  s.placer().FingerUp();
  EXPECT_EQ(s.LogCount("MouseUp"), 1);
  EXPECT_EQ(s.placer().placedRails.size(), 2u);
}

}  // namespace
}  // namespace rf::testing
