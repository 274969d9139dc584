// The hint: a shortest way on from the chain's head that neither crosses the chain nor heads
// into a dead end, shown for three seconds for three coins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/game_flow_fixture.h"
#include "game/hint.h"
#include "session/game_state.h"
#include "support/losing_chain.h"
#include "support/scenario.h"

namespace rf::testing {
namespace {

const std::vector<std::string> kOpenMaze = {
    "#######", "#.....#", "#.....#", "#.....#", "#.....#", "#.....#", "#######",
};

constexpr Cell kApproach{5, 3};  // in front of the finish in column 3 of a 7 x 7 maze

// The chain as the placer lays it, without drawing: the start records, then the cells.
void LayChain(Scenario& s, const std::vector<Cell>& cells) {
  for (Cell c : cells) {
    auto record = std::make_shared<PlacedRail>();
    record->ClickX = static_cast<float>(c.row);
    record->ClickZ = static_cast<float>(c.col);
    s.placer().placedRails.push_back(std::move(record));
  }
}

// A way on from the chain's last cell: neighbour to neighbour, off the chain, to the approach.
void ExpectSafeWay(Scenario& s, const std::vector<Cell>& way, Cell goal) {
  ASSERT_FALSE(way.empty());
  const std::vector<Cell> chain = s.ChainCells();
  Cell at = chain.back();
  for (Cell c : way) {
    EXPECT_EQ(std::abs(c.row - at.row) + std::abs(c.col - at.col), 1);
    EXPECT_EQ(std::find(chain.begin(), chain.end(), c), chain.end())
        << "(" << c.row << ", " << c.col << ") is on the chain";
    EXPECT_LE(InnerBlocksBeside(s.builder(), c), 2);
    at = c;
  }
  EXPECT_EQ(way.back(), goal);
}

TEST(HintWay, IsAShortestWayAroundTheChain) {
  struct Case {
    const char* name;
    std::vector<std::string> maze;
    std::vector<Cell> chain;  // after the two start records
    size_t length;            // 0: no way
  };
  const Case cases[] = {
      {"straight down from the start", kOpenMaze, {}, 5},
      // The chain has turned back up beside itself: the way goes round it, not down through (3, 4).
      {"round the chain", kOpenMaze, {{1, 3}, {2, 3}, {3, 3}, {3, 4}, {2, 4}}, 6},
      // The middle is blocked: round by the corridor along the border.
      {"round the blocks",
       {"#######", "#.....#", "#.###.#", "#.###.#", "#.###.#", "#.....#", "#######"},
       {},
       9},
      {"the chain is there", kOpenMaze, {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}, 0},
      // The chain's head is shut in by the chain itself.
      {"no way left",
       kOpenMaze,
       {{1, 3}, {1, 2}, {1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {2, 2}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(3);
    s.UseMaze(c.maze, 3);
    LayChain(s, c.chain);
    const std::vector<Cell> way = SafeWayOn(s.builder(), s.placer().placedRails, kApproach);
    EXPECT_EQ(way.size(), c.length);
    if (c.length > 0)
      ExpectSafeWay(s, way, kApproach);
  }
  Scenario s(3);
  s.UseMaze(kOpenMaze, 3);
  EXPECT_EQ(SafeWayOn(s.builder(), s.placer().placedRails, kApproach),
            (std::vector<Cell>{{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}));
}

// On generated mazes, part-way along a shortest chain: every way found steps from cell to
// neighbouring cell, keeps off the chain and off dead ends, and is as short as a plain search.
TEST(HintWay, OnGeneratedMazesStepsOnSafeCellsAndIsShortest) {
  int found = 0;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    Scenario s(seed, 11, 11);
    s.Step();
    const Cell approach{static_cast<int>(s.placer().endRail->ClickX) - 1,
                        static_cast<int>(s.placer().endRail->ClickZ)};
    const std::vector<Cell> path = ShortestPath(s.builder(), {0, 3}, approach);
    ASSERT_GE(path.size(), 4u);
    LayChain(s, {path.begin() + 1, path.begin() + 3});
    const std::vector<Cell> way = SafeWayOn(s.builder(), s.placer().placedRails, approach);
    const std::vector<Cell> rest = ShortestPath(s.builder(), path[2], approach, path[1]);
    ASSERT_EQ(way.size() + 1, rest.size());
    ExpectSafeWay(s, way, approach);
    found += way.empty() ? 0 : 1;
  }
  EXPECT_EQ(found, 40);
}

TEST(Hint, CostsThreeCoinsAndShowsTheWayForThreeSeconds) {
  struct Case {
    int coins;
    bool shown;
    int left;
  };
  const Case cases[] = {{5, true, 2}, {3, true, 0}, {2, false, 2}, {0, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coins);
    Scenario s(3);
    s.scene().settings().SetInt("Coins", c.coins);
    s.UseMaze(kOpenMaze, 3);
    EXPECT_EQ(s.game().HintAffordable(), c.coins >= kHintPrice);
    EXPECT_EQ(s.game().ShowHint(), c.shown);
    EXPECT_EQ(s.scene().settings().GetInt("Coins", -1), c.left);
    const std::string state = GameStateJson(s.scene(), 3);
    if (!c.shown) {
      EXPECT_TRUE(s.game().ShownHint().empty());
      EXPECT_NE(state.find(R"("hint":null)"), std::string::npos);
      continue;
    }
    const std::vector<Cell> way{{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}};
    EXPECT_EQ(s.game().ShownHint(), way);
    EXPECT_NE(state.find(R"("hint":[[1,3],[2,3],[3,3],[4,3],[5,3]])"), std::string::npos);
    EXPECT_EQ(CoinText(s.scene()), std::to_string(c.left));
    s.Step(179);
    EXPECT_EQ(s.game().ShownHint(), way);
    s.Step();
    EXPECT_TRUE(s.game().ShownHint().empty());
  }
}

TEST(Hint, NothingIsSpentWhenNoWayIsLeftOrTheLevelHasEnded) {
  Scenario s(3);
  s.scene().settings().SetInt("Coins", 9);
  s.UseMaze(kOpenMaze, 3);
  LayChain(s, {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}});
  EXPECT_FALSE(s.game().ShowHint());
  EXPECT_EQ(s.scene().settings().GetInt("Coins", 0), 9);
  s.game().Retry();
  s.game().OnLoose.Invoke();
  EXPECT_FALSE(s.game().ShowHint());
  EXPECT_EQ(s.scene().settings().GetInt("Coins", 0), 9);
}

}  // namespace
}  // namespace rf::testing
