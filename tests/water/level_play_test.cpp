// Whole levels on fixed mazes: the finger draws, the drill lays the track, the water follows it,
// and the level is won or lost; then the next maze comes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "content/shapes.h"
#include "drill/drill_cone_controller.h"
#include "support/scenario.h"
#include "water/water_controller.h"

namespace rf::testing {
namespace {

// Every inner cell open: only the border walls.
const std::vector<std::string> kOpenMaze = {
    "#######", "#.....#", "#.....#", "#.....#", "#.....#", "#.....#", "#######",
};

constexpr int kLevelEndFrames = 240;  // the 4 seconds between the outcome and the next maze

constexpr int kLevelFrames = 3000;  // more than any level here takes

// The index of the first line equal to `line` at or after `from`, or -1.
long FindLine(const std::vector<std::string>& lines, const std::string& line, long from) {
  for (long i = std::max(from, 0L); i < static_cast<long>(lines.size()); ++i) {
    if (lines[static_cast<size_t>(i)] == line)
      return i;
  }
  return -1;
}

WaterController& Water(Scenario& s) {
  return *s.game().TrainSpawned->GetBehaviour<WaterController>();
}

TEST(LevelPlay, AWonLevelRunsDrillThenWaterThenCountsAndBuildsTheNextMaze) {
  Scenario s(3);
  s.UseMaze(kOpenMaze, 3);
  s.Draw({{0, 3}, {1, 3}, {2, 3}, {2, 2}, {3, 2}, {4, 2}, {4, 3}, {5, 3}});
  ASSERT_EQ(s.ChainCells().size(), 9u);
  const ObjectRef train = s.game().TrainSpawned;
  const PlacedRail* finish = s.placer().endRail.get();

  ASSERT_GT(StepUntil(
                s, [&] { return s.LogCount("Win") > 0; }, kLevelFrames),
            0);
  EXPECT_EQ(s.game().levelnum, 2);
  EXPECT_EQ(s.game().LevelNum->text, "Level 2");
  EXPECT_EQ(s.game().OnWin.raisedCount(), 1u);
  EXPECT_EQ(s.game().OnLoose.raisedCount(), 0u);
  EXPECT_EQ(s.LogCount("We Lost bec of water"), 0);

  // The drill's run, then the water's, then the win.
  const std::vector<std::string>& log = s.LogLines();
  const long drew = FindLine(log, "Placed Rails", 0);
  const long drillStraight = FindLine(log, "Stopped turn", drew);
  const long drillGoal = FindLine(log, "(6.00, 1.00, 3.00)", drillStraight);
  const long drillEnd = FindLine(log, "End Rail placed on", drillGoal);
  const long waterEnd = FindLine(log, "End Rail placed on", drillEnd + 1);
  const long won = FindLine(log, "Win", waterEnd);
  EXPECT_GE(drew, 0);
  EXPECT_GT(drillStraight, drew);
  EXPECT_GT(drillGoal, drillStraight);
  EXPECT_GT(drillEnd, drillGoal);
  EXPECT_GT(waterEnd, drillEnd);
  EXPECT_GT(won, waterEnd);

  // The mill turns and sprays.
  ObjectRef mill = s.scene().FindWithTag("WaterMill");
  ASSERT_TRUE(mill.IsLive());
  const DrillConeController* wheel = mill->GetBehaviour<DrillConeController>();
  EXPECT_TRUE(wheel->check);
  EXPECT_TRUE(wheel->temp->activeSelf());
  EXPECT_NE(mill->transform().rotation(), Quat::Identity());

  // Water on every laid cell once; none on the start or the finish cell.
  std::vector<Vec3> pieces = WaterPieces(s.scene());
  EXPECT_EQ(pieces.size(), 7u);
  for (Cell c : std::vector<Cell>{{1, 3}, {2, 3}, {2, 2}, {3, 2}, {4, 2}, {4, 3}, {5, 3}}) {
    const Vec3 at{static_cast<float>(c.row), 0.9f, static_cast<float>(c.col)};
    EXPECT_EQ(std::count(pieces.begin(), pieces.end(), at), 1) << c.row << "," << c.col;
  }

  // Four seconds later: a new maze, a new train, and the old water gone with the old level.
  s.Step(kLevelEndFrames - 1);
  EXPECT_EQ(s.placer().endRail.get(), finish);
  s.Step();
  EXPECT_NE(s.placer().endRail.get(), finish);
  EXPECT_FALSE(train.IsLive());
  EXPECT_TRUE(s.game().TrainSpawned.IsLive());
  EXPECT_TRUE(WaterPieces(s.scene()).empty());
  EXPECT_EQ(s.placer().placedRails.size(), 2u);
  EXPECT_EQ(s.game().levelnum, 2);
}

TEST(LevelPlay, AChainThatCrossesItselfIsLostWhenTheWaterReachesTheCrossing) {
  Scenario s(3);
  s.UseMaze(kOpenMaze, 3);
  // Round a square and back onto (1, 3), then on to the finish.
  s.Draw({{0, 3},
          {1, 3},
          {1, 2},
          {2, 2},
          {2, 3},
          {1, 3},
          {1, 4},
          {2, 4},
          {3, 4},
          {4, 4},
          {5, 4},
          {5, 3}});
  ASSERT_EQ(s.ChainCells().size(), 13u);
  const ObjectRef train = s.game().TrainSpawned;
  const PlacedRail* finish = s.placer().endRail.get();

  ASSERT_GT(StepUntil(
                s, [&] { return s.LogCount("We Lost bec of water") > 0; }, kLevelFrames),
            0);
  // The drill flagged the first (1, 3); the water loses as it heads into it, and the lifecycle
  // hides the train at once.
  EXPECT_TRUE(s.placer().placedRails[2]->isBlock);
  EXPECT_TRUE(Water(s).stop);
  EXPECT_EQ(s.LogCount("Loose"), s.LogCount("We Lost bec of water"));
  EXPECT_FALSE(train->activeSelf());
  EXPECT_TRUE(WaterPieces(s.scene()).empty());  // nothing poured past the start cell

  s.Step(kLevelEndFrames - 1);
  EXPECT_EQ(s.placer().endRail.get(), finish);
  s.Step();
  EXPECT_NE(s.placer().endRail.get(), finish);
  EXPECT_FALSE(train.IsLive());
  EXPECT_EQ(s.LogCount("Win"), 0);
  EXPECT_EQ(s.game().levelnum, 1);
  EXPECT_EQ(s.game().LevelNum->text, "Level 1");
}

// The three ways into the cell in front of the finish (5, 3), and the rail the drill lays there.
TEST(LevelPlay, TheWaterReachesTheFinishWhicheverWayTheChainComesIn) {
  struct Case {
    const char* name;
    std::vector<Cell> path;
    Shape::Kind approachRail;
    float approachYaw;  // of a curved piece
    bool waterTurns;    // into the finish cell
  };
  const Case cases[] = {
      {"straight through",
       {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}},
       Shape::StraightRail,
       0,
       false},
      {"turning in it from -z",
       {{0, 3}, {1, 3}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {5, 3}},
       Shape::CurvedRail,
       225,
       true},
      {"turning in it from +z",
       {{0, 3}, {1, 3}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {5, 3}},
       Shape::CurvedRail,
       135,
       true},
      {"straight in right after a turn",
       {{0, 3}, {1, 3}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {4, 3}, {5, 3}},
       Shape::StraightRail,
       0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(5);
    s.UseMaze(kOpenMaze, 3);
    s.Draw(c.path);
    ASSERT_EQ(s.ChainCells().size(), c.path.size() + 1);
    ASSERT_GT(StepUntil(
                  s, [&] { return Water(s).stop; }, kLevelFrames),
              0);
    EXPECT_EQ(Water(s).isTurn, c.waterTurns);

    const GameObject* rail = s.placer().placedRails.back()->placedRail.Get();
    ASSERT_NE(rail, nullptr);
    const ShapeId shape = rail->appearance().shape != Shape::None || rail->children().empty()
                              ? rail->appearance().shape
                              : rail->children()[0]->appearance().shape;
    EXPECT_EQ(shape, c.approachRail);
    if (c.approachRail == Shape::CurvedRail) {
      EXPECT_NEAR(YawDegrees(rail->transform().rotation()), c.approachYaw, 0.01);
    }

    ASSERT_GT(StepUntil(
                  s, [&] { return s.LogCount("Win") > 0; }, 120),
              0);
    EXPECT_EQ(s.LogCount("Loose"), 0);
    EXPECT_EQ(s.game().LevelNum->text, "Level 2");
    const std::vector<Vec3> pieces = WaterPieces(s.scene());
    EXPECT_EQ(pieces.size(), c.path.size() - 1);
    for (size_t i = 1; i < c.path.size(); ++i) {
      const Vec3 at{static_cast<float>(c.path[i].row), 0.9f, static_cast<float>(c.path[i].col)};
      EXPECT_EQ(std::count(pieces.begin(), pieces.end(), at), 1) << i;
    }
  }
}

TEST(LevelPlay, ADrillLossAlsoEndsTheWaterlessLevel) {
  // (3, 3) is walled in by blocks on three sides: the drill loses as it heads in.
  const std::vector<std::string> maze = {
      "#######", "#.....#", "#.....#", "#.#.#.#", "#..#..#", "#.....#", "#######",
  };
  Scenario s(3);
  s.UseMaze(maze, 3);
  s.Draw({{0, 3}, {1, 3}, {2, 3}, {3, 3}});
  ASSERT_GT(StepUntil(
                s, [&] { return s.LogCount("Loose") > 0; }, kLevelFrames),
            0);
  EXPECT_EQ(Water(s).speed, 0);
  EXPECT_EQ(s.LogCount("We Lost bec of water"), 0);
  EXPECT_FALSE(s.game().TrainSpawned->activeSelf());
}

// The crossing player's plans, on mazes where its loop can hang off the shortest path, where the
// only loop lies away from it, where no loop avoids the goal but a dead end exists, and where
// neither exists (every loop runs through the cell in front of the finish: such a maze cannot
// be lost, and the plan is the shortest path).
TEST(LevelPlay, CrossingPlansCrossWhereverALoopAvoidsTheGoal) {
  enum class Plan { Crossing, DeadEnd, Shortest };
  struct Case {
    const char* name;
    std::vector<std::string> maze;
    int finishColumn;
    Plan plan;
  };
  const Case cases[] = {
      {"loop on the way", kOpenMaze, 3, Plan::Crossing},
      {"loop off the way",
       {"#######", "#.....#", "#.###.#", "#.#...#", "#.#.#.#", "#.....#", "#######"},
       2,
       Plan::Crossing},
      {"dead end only",
       {"#######", "#.....#", "#.###.#", "#.#...#", "#.###.#", "#.....#", "#######"},
       4,
       Plan::DeadEnd},
      {"no way to lose",
       {"#######", "#.....#", "#.###.#", "#...#.#", "#.#.#.#", "#.....#", "#######"},
       3,
       Plan::Shortest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(3);
    s.UseMaze(c.maze, c.finishColumn);
    const Cell start{0, 3};
    const Cell goal{5, c.finishColumn};
    const std::vector<Cell> plan = CrossingPath(s.builder(), start, goal);
    ASSERT_GE(plan.size(), 2u);
    EXPECT_EQ(plan.front(), start);
    bool revisits = false;
    for (size_t i = 0; i < plan.size(); ++i) {
      if (i > 0) {
        EXPECT_EQ(std::abs(plan[i].row - plan[i - 1].row) + std::abs(plan[i].col - plan[i - 1].col),
                  1)
            << i;
      }
      if (i > 1) {
        EXPECT_FALSE(plan[i] == plan[i - 2]) << "steps back at " << i;
      }
      if (i + 1 < plan.size()) {
        EXPECT_FALSE(plan[i] == goal) << "reaches the goal early at " << i;
      }
      for (size_t j = 0; j < i; ++j)
        revisits |= plan[j] == plan[i];
    }
    switch (c.plan) {
      case Plan::Crossing:
        EXPECT_EQ(plan.back(), goal);
        EXPECT_TRUE(revisits);
        break;
      case Plan::DeadEnd:
        EXPECT_EQ(plan.back(), (Cell{3, 3}));
        break;
      case Plan::Shortest:
        EXPECT_EQ(plan, ShortestPath(s.builder(), start, goal));
        break;
    }
  }
}

}  // namespace
}  // namespace rf::testing
