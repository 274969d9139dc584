// Blocks beside each cell, as the drill counts them.
#include <gtest/gtest.h>

#include "game/blocks_beside.h"
#include "support/scenario.h"

namespace rf {
namespace {

// Blocks at (2, 2), (2, 4) and (3, 3).
const std::vector<std::string> kThreeBlocks = {"#######", "#.....#", "#.#.#.#", "#..#..#",
                                               "#.....#", "#.....#", "#######"};

TEST(BlocksBeside, CountsTheLevelsBlocksOnTheFourSidesButNotTheBorder) {
  testing::Scenario s(7);
  s.UseMaze(kThreeBlocks, 2);
  s.Step();
  const BlocksBeside blocks(s.builder());
  const struct {
    Cell cell;
    int expected;
  } cases[] = {
      {{2, 3}, 3},   // walled in on three sides: a dead end
      {{3, 2}, 2},   // (2, 2) above and (3, 3) beside
      {{1, 2}, 1},   // (2, 2) below; the border wall above is no block
      {{1, 1}, 0},   // the border on two sides
      {{3, 3}, 0},   // a block itself, with none beside it
      {{-1, 3}, 0},  // outside the maze
      {{3, 7}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(blocks.At(c.cell), c.expected) << c.cell.row << ", " << c.cell.col;
}

}  // namespace
}  // namespace rf
