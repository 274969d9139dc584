// Maze grid generation: candidates, neighbours, the log, thresholds and small grids.
#include <gtest/gtest.h>

#include "maze/maze_data_generator.h"
#include "support/log_capture.h"

namespace rf {
namespace {

struct Generated {
  MazeGrid grid;
  std::vector<std::string> log;
};

Generated Generate(int rows, int cols, uint64_t seed, float threshold = 0.1f) {
  Random random(seed);
  Log log;
  testing::LogCapture capture(log);
  MazeDataGenerator generator(random, log);
  generator.placementThreshold = threshold;
  Generated out{generator.FromDimensions(rows, cols), {}};
  out.log = capture.lines();
  return out;
}

TEST(MazeGenerator, SevenBySevenBlocksAreBarsOnEvenSeeds) {
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    const Generated g = Generate(7, 7, seed);
    ASSERT_EQ(g.log.size(), 25u) << "one line per interior cell";
    for (int r = 0; r < 7; ++r) {
      for (int c = 0; c < 7; ++c) {
        if (g.grid.at(r, c) != 1)
          continue;
        const bool seedCell = r % 2 == 0 && c % 2 == 0;
        bool besideSeed = false;
        for (auto [dr, dc] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int sr = r + dr, sc = c + dc;
          if (g.grid.Contains(sr, sc) && sr % 2 == 0 && sc % 2 == 0 && sr > 0 && sc > 0 && sr < 6 &&
              sc < 6 && g.grid.at(sr, sc) == 1) {
            besideSeed = true;
          }
        }
        EXPECT_TRUE(seedCell || besideSeed) << "seed " << seed << " cell " << r << "," << c;
        EXPECT_GT(r, 0);
        EXPECT_GT(c, 0);
      }
    }
  }
}

TEST(MazeGenerator, LogShowsEachInteriorCellInRowMajorOrderAfterItsDraw) {
  const Generated g = Generate(7, 7, 11);
  size_t line = 0;
  for (int i = 1; i < 6; ++i) {
    for (int j = 1; j < 6; ++j) {
      // A later seed may still turn the cell into a block, so the logged value is the value
      // the cell had when it was visited: never more than its final value.
      ASSERT_LT(line, g.log.size());
      const std::string& text = g.log[line++];
      ASSERT_TRUE(text == "maze 0" || text == "maze 1") << text;
      EXPECT_LE(text.back() - '0', g.grid.at(i, j));
    }
  }
}

TEST(MazeGenerator, ThresholdOfOneOrMorePlacesNothing) {
  for (float threshold : {1.0f, 2.0f}) {
    const Generated g = Generate(9, 9, 3, threshold);
    for (int32_t v : g.grid.cells)
      EXPECT_EQ(v, 0);
  }
}

TEST(MazeGenerator, TinyGridsAreOpenAndSilent) {
  for (auto [rows, cols] : {std::pair{2, 7}, {7, 2}, {1, 1}, {2, 2}}) {
    const Generated g = Generate(rows, cols, 5);
    EXPECT_TRUE(g.log.empty());
    for (int32_t v : g.grid.cells)
      EXPECT_EQ(v, 0);
  }
}

TEST(MazeGenerator, EvenRowCountLetsASeedReachTheLastRow) {
  bool reached = false;
  for (uint64_t seed = 1; seed <= 400 && !reached; ++seed) {
    const Generated g = Generate(8, 7, seed);
    for (int c = 0; c < 7; ++c)
      reached = reached || g.grid.at(7, c) == 1;
    for (int c = 0; c < 7; ++c)
      EXPECT_EQ(g.grid.at(0, c), 0);
  }
  EXPECT_TRUE(reached);
}

TEST(MazeGenerator, SameSeedSameGrid) {
  EXPECT_EQ(Generate(15, 21, 99).grid.cells, Generate(15, 21, 99).grid.cells);
  EXPECT_NE(Generate(15, 21, 99).grid.cells, Generate(15, 21, 100).grid.cells);
}

}  // namespace
}  // namespace rf

namespace rf {
namespace {

// Feeds the generator a fixed list of draws and counts how many it took.
struct ScriptedDraws {
  std::vector<float> values;
  size_t taken = 0;
  float Next() { return taken < values.size() ? values[taken++] : 0.0f; }
};

struct Cell {
  int row, col;
};

// A 7 x 7 grid in which the seed (2, 2) becomes a block with draws a and b while the other three
// candidates draw exactly the threshold (no block: the test is strictly greater).
TEST(MazeGenerator, FixedDrawsPickTheSeedsNeighbour) {
  struct Case {
    float u, a, b;
    std::vector<Cell> blocks;
  };
  const Case cases[] = {
      {0.5f, 0.0f, 0.0f, {{2, 2}, {2, 1}}},    // a < 0.5: same row; b < 0.5: lower column
      {0.5f, 0.0f, 0.5f, {{2, 2}, {2, 3}}},    // b = 0.5: higher column
      {0.5f, 0.49f, 0.49f, {{2, 2}, {2, 1}}},  // just below one half
      {0.5f, 0.5f, 0.0f, {{2, 2}, {1, 2}}},    // a = 0.5: same column; b < 0.5: lower row
      {0.5f, 0.5f, 0.5f, {{2, 2}, {3, 2}}},    // b = 0.5: higher row
      {0.9f, 0.9f, 0.2f, {{2, 2}, {1, 2}}},    // a drawn before b
      {0.9f, 0.2f, 0.9f, {{2, 2}, {2, 3}}},
      {0.1f, 0.0f, 0.0f, {}},  // u equal to the threshold: no block, and no a or b drawn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "u " << c.u << ", a " << c.a << ", b " << c.b);
    const float rest = 0.1f;
    ScriptedDraws draws;
    draws.values = c.blocks.empty() ? std::vector<float>{c.u, rest, rest, rest}
                                    : std::vector<float>{c.u, c.a, c.b, rest, rest, rest};
    Log log;
    MazeDataGenerator generator([&] { return draws.Next(); }, log);
    const MazeGrid grid = generator.FromDimensions(7, 7);
    MazeGrid expected(7, 7);
    for (Cell b : c.blocks)
      expected.at(b.row, b.col) = 1;
    EXPECT_EQ(grid.cells, expected.cells);
    EXPECT_EQ(draws.taken, draws.values.size()) << "one draw per candidate, a and b per block";
  }
}

}  // namespace
}  // namespace rf
