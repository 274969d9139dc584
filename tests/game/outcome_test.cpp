// The last finished level's outcome: won, or lost by a crossing or a dead end, with the cell
// where it happened and the level number.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "session/game_state.h"
#include "support/scenario.h"
#include "support/scripted_losses.h"

namespace rf::testing {
namespace {

constexpr int kLevelFrames = 3000;

std::string StateOf(Scenario& s) {
  return GameStateJson(s.scene(), 3);
}

TEST(LevelOutcome, NamesTheResultTheCellAndTheLevel) {
  struct Case {
    const char* name;
    const std::vector<std::string>& maze;
    std::vector<Cell> chain;
    LevelResult result;
    std::optional<Cell> cell;
    const char* json;
  };
  const Case cases[] = {
      {"won",
       kOpenMaze,
       {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}},
       LevelResult::Won,
       std::nullopt,
       R"("outcome":{"result":"won","cell":null,"level":1})"},
      {"crossed", kOpenMaze, kCrossingChain, LevelResult::Crossed, kCrossingCell,
       R"("outcome":{"result":"crossed","cell":[2,3],"level":1})"},
      {"dead end", kDeadEndMaze, kDeadEndChain, LevelResult::DeadEnd, kDeadEndCell,
       R"("outcome":{"result":"dead_end","cell":[3,3],"level":1})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(3);
    s.UseMaze(c.maze, 3);
    EXPECT_FALSE(s.game().outcome());
    EXPECT_FALSE(s.game().levelEnded());
    EXPECT_NE(StateOf(s).find(R"("outcome":null)"), std::string::npos);
    s.Draw(c.chain);
    ASSERT_GT(StepUntil(
                  s, [&] { return s.game().outcome().has_value(); }, kLevelFrames),
              0);
    EXPECT_EQ(*s.game().outcome(), (LevelOutcome{c.result, c.cell, 1}));
    EXPECT_TRUE(s.game().levelEnded());
    EXPECT_NE(StateOf(s).find(c.json), std::string::npos) << StateOf(s);
    // It stays through the next level, until another one ends.
    s.Step(300);
    EXPECT_EQ(s.game().OnStart.raisedCount(), 3u);
    EXPECT_FALSE(s.game().levelEnded());
    EXPECT_EQ(*s.game().outcome(), (LevelOutcome{c.result, c.cell, 1}));
  }
}

TEST(LevelOutcome, OnlyTheFirstEndOfALevelCounts) {
  Scenario s(3);
  s.UseMaze(kDeadEndMaze, 3);
  s.Draw(kDeadEndChain);
  ASSERT_GT(StepUntil(
                s, [&] { return s.game().outcome().has_value(); }, kLevelFrames),
            0);
  // A win raised during the wait does not turn the lost level into a won one.
  s.game().OnWin.Invoke();
  EXPECT_EQ(s.game().outcome()->result, LevelResult::DeadEnd);
}

TEST(LevelOutcome, ALossNobodyExplainedIsTheDrillsBeforeTheWaterSetsOffAndTheWatersAfter) {
  Scenario s(3);
  s.UseMaze(kOpenMaze, 3);
  s.game().OnLoose.Invoke();
  EXPECT_EQ(*s.game().outcome(), (LevelOutcome{LevelResult::DeadEnd, std::nullopt, 1}));
  s.Step(240);  // the next level
  s.game().StartTrain.Invoke();
  s.game().OnLoose.Invoke();
  EXPECT_EQ(*s.game().outcome(), (LevelOutcome{LevelResult::Crossed, std::nullopt, 1}));
}

}  // namespace
}  // namespace rf::testing
