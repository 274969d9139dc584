// The crossing player: it loses every maze that some chain loses, and draws the shortest path
// where none does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/losing_chain.h"
#include "support/scenario.h"

namespace rf::testing {
namespace {

Cell Goal(Scenario& s) {
  const PlacedRail& finish = *s.placer().endRail;
  return {static_cast<int>(finish.ClickX) - 1, static_cast<int>(finish.ClickZ)};
}

TEST(CrossingPlayer, LosesByTheWayTheMazeAllowsAndWinsOnlyWhereNothingLoses) {
  enum class Outcome { WaterLoses, DrillLoses, Wins };
  struct Case {
    const char* name;
    std::vector<std::string> maze;
    int finishColumn;
    Outcome outcome;
  };
  const Case cases[] = {
      {"a loop off the ring",
       {"#######", "#.....#", "#.....#", "#.....#", "#.....#", "#.....#", "#######"},
       2,
       Outcome::WaterLoses},
      // The ring is the only loop and runs through the goal; a spur off it ends walled in.
      {"only a dead end",
       {"#######", "#.....#", "#.#.#.#", "#.#.#.#", "#.###.#", "#.....#", "#######"},
       1,
       Outcome::DrillLoses},
      // The same ring; the spur's end is reached only through the goal.
      {"nothing to lose by",
       {"#######", "#.....#", "#.###.#", "#.#.#.#", "#.#.#.#", "#.....#", "#######"},
       3,
       Outcome::Wins},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(7);
    s.UseMaze(c.maze, c.finishColumn);
    const LosingChainOracle oracle(s.builder(), Goal(s));
    EXPECT_EQ(oracle.SomeChainLoses(), c.outcome != Outcome::Wins);
    EXPECT_EQ(oracle.CrossingThenGoal(), c.outcome == Outcome::WaterLoses);
    Autoplayer player(AutoplayMode::Cross);
    s.Play(player, 60);  // drawn and lifted
    if (c.outcome == Outcome::Wins) {
      std::vector<Cell> shortest = ShortestPath(s.builder(), {0, 3}, Goal(s));
      shortest.insert(shortest.begin(), Cell{0, 3});  // the chain's two start records
      EXPECT_EQ(s.ChainCells(), shortest);
    }
    s.Play(player, 60 * 13);
    EXPECT_EQ(s.game().levelsWon, c.outcome == Outcome::Wins ? 1 : 0);
    EXPECT_EQ(s.game().levelsLost, c.outcome == Outcome::Wins ? 0 : 1);
    EXPECT_EQ(s.LogCount("We Lost bec of water") > 0, c.outcome == Outcome::WaterLoses);
  }
}

// Level after level of generated mazes: the crossing player loses exactly the mazes that some
// chain loses, judged from the rules alone.
TEST(CrossingPlayer, LosesEveryGeneratedMazeThatCanBeLost) {
  int losable = 0;
  int unlosable = 0;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    Scenario s(seed);
    s.Step();
    for (int level = 0; level < 3; ++level) {
      const bool loses = LosingChainOracle(s.builder(), Goal(s)).SomeChainLoses();
      (loses ? losable : unlosable) += 1;
      const int won = s.game().levelsWon;
      const int lost = s.game().levelsLost;
      Autoplayer player(AutoplayMode::Cross);
      const void* finish = s.placer().endRail.get();
      for (int frame = 0; frame < 60 * 20 && s.placer().endRail.get() == finish; ++frame)
        s.Play(player, 1);
      ASSERT_NE(s.placer().endRail.get(), finish) << "level " << level + 1 << " never ended";
      EXPECT_EQ(s.game().levelsLost - lost, loses ? 1 : 0) << "level " << level + 1;
      EXPECT_EQ(s.game().levelsWon - won, loses ? 0 : 1) << "level " << level + 1;
    }
  }
  EXPECT_GT(unlosable, 0) << "some mazes cannot be lost";
  EXPECT_GT(losable, 5 * unlosable);  // most can
}

}  // namespace
}  // namespace rf::testing
