// The placer's record of the cells it turned down as the finger moved onto them.
#include <gtest/gtest.h>

#include "support/scenario.h"

namespace rf::testing {
namespace {

// A block at (2, 3); every other interior cell open.
const std::vector<std::string> kOneBlock = {"#######", "#.....#", "#..#..#", "#.....#",
                                            "#.....#", "#.....#", "#######"};

class PointerRefusalsTest : public ::testing::Test {
 protected:
  PointerRefusalsTest() {
    s.UseMaze(kOneBlock, 2);
    s.Down({0, 3});
    s.Step(3);
    for (const Cell& c : std::vector<Cell>{{1, 3}, {1, 4}, {2, 4}}) {
      s.Move(c);
      s.Step(3);
    }
  }

  const PointerRefusals& refusals() { return s.placer().refusals(); }

  Scenario s{7};
};

struct RefusedMove {
  const char* what;
  Cell onto;
};

// From the chain (0, 3), (1, 3), (1, 4), (2, 4), each of these moves is refused at its cell.
TEST_F(PointerRefusalsTest, EachRefusedMoveIsCountedOnceAtItsCell) {
  ASSERT_EQ(s.ChainCells().back(), (Cell{2, 4}));
  const RefusedMove moves[] = {
      {"a diagonal cell", {3, 5}},
      {"a cell two away (a fast flick past a neighbour)", {4, 4}},
      {"a block", {2, 3}},
      {"the cell before the last", {1, 4}},
  };
  for (const RefusedMove& move : moves) {
    const uint64_t before = refusals().count;
    const size_t chain = s.placer().placedRails.size();
    s.Move(move.onto);
    s.Step(10);  // several physics steps on the same cell
    EXPECT_EQ(refusals().count, before + 1) << move.what;
    EXPECT_EQ((Cell{refusals().row, refusals().col}), move.onto) << move.what;
    EXPECT_EQ(s.placer().placedRails.size(), chain) << move.what;
    s.Move({2, 4});  // back onto the chain's last cell, which is no refusal
    s.Step(3);
    EXPECT_EQ(refusals().count, before + 1) << move.what;
  }
}

TEST_F(PointerRefusalsTest, ABorderWallIsRefused) {
  for (const Cell& c : std::vector<Cell>{{2, 5}}) {
    s.Move(c);
    s.Step(3);
  }
  ASSERT_EQ(s.ChainCells().back(), (Cell{2, 5}));
  const uint64_t before = refusals().count;
  s.Move({2, 6});
  s.Step(3);
  EXPECT_EQ(refusals().count, before + 1);
  EXPECT_EQ((Cell{refusals().row, refusals().col}), (Cell{2, 6}));
}

TEST_F(PointerRefusalsTest, PlacedCellsAndTheLastCellAreNoRefusals) {
  const uint64_t before = refusals().count;
  for (const Cell& c : std::vector<Cell>{{3, 4}, {3, 5}, {4, 5}}) {
    s.Move(c);
    s.Step(6);
  }
  EXPECT_EQ(s.ChainCells().back(), (Cell{4, 5}));
  EXPECT_EQ(refusals().count, before);
}

TEST_F(PointerRefusalsTest, MovingOnFromOneRefusedCellOntoAnotherCountsBoth) {
  const uint64_t before = refusals().count;
  s.Move({3, 5});
  s.Step(3);
  s.Move({4, 5});
  s.Step(3);
  EXPECT_EQ(refusals().count, before + 2);
  EXPECT_EQ((Cell{refusals().row, refusals().col}), (Cell{4, 5}));
}

// Watching refusals changes no rule: a refused move writes nothing to the log.
TEST_F(PointerRefusalsTest, ARefusalWritesNothingToTheLog) {
  const std::vector<std::string> lines = s.LogLines();
  s.Move({3, 5});
  s.Step(5);
  EXPECT_EQ(s.LogLines(), lines);
  EXPECT_GT(refusals().count, 0u);
}

}  // namespace
}  // namespace rf::testing
