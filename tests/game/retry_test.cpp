// Retry: the same maze again, built from the random source as it stood when the level began,
// without the coins already taken in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/scenario.h"

namespace rf::testing {
namespace {

struct Board {
  std::vector<int32_t> grid;
  std::vector<Cell> blocks;
  Cell finish;
  std::vector<Vec3> coins;  // the shown ones, where they stand
  bool operator==(const Board&) const = default;
};

Board BoardOf(Scenario& s) {
  Board board;
  board.grid = s.builder().data.cells;
  for (const BlockCell& block : s.builder().wallsPlaced)
    board.blocks.push_back({static_cast<int>(block.ClickX), static_cast<int>(block.ClickZ)});
  board.finish = {static_cast<int>(s.placer().endRail->ClickX),
                  static_cast<int>(s.placer().endRail->ClickZ)};
  for (ObjectRef coin : s.scene().FindAllWithTag("Bonus")) {
    if (coin->activeInHierarchy())
      board.coins.push_back(coin->transform().position());
  }
  return board;
}

// Enough frames for at least one physics step.
void StepPhysics(Scenario& s) {
  const int64_t before = s.scene().time().fixedStepCount;
  while (s.scene().time().fixedStepCount == before)
    s.Step();
}

void ExpectFreshChain(Scenario& s) {
  EXPECT_EQ(s.ChainCells(), (std::vector<Cell>{{0, 3}, {0, 3}}));
  EXPECT_EQ(s.scene().CountWithTag("Drill"), 1u);
  EXPECT_EQ(s.scene().CountWithTag("train"), 1u);
  EXPECT_TRUE(s.game().TrainSpawned->activeSelf());
}

TEST(Retry, BuildsTheSameBlocksFinishAndCoinsAsTheLevelBegan) {
  enum class Before { Drawing, Restart, Loss };
  struct Case {
    const char* name;
    Before before;
  };
  const Case cases[] = {
      {"while drawing", Before::Drawing},
      // A restart draws a new finish column: a retry then replays the restarted maze.
      {"after a restart", Before::Restart},
      // The level end that the loss started is called off.
      {"after a loss", Before::Loss},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(11);
    // A listener of the maze start that draws from the random source draws again on a retry.
    s.game().OnStart.BindWithScene(ObjectRef{}, [&s] { s.scene().random().Value(); });
    s.Step();
    if (c.before == Before::Restart) {
      s.game().Restart();
      s.Step();
    }
    const Board began = BoardOf(s);
    s.Draw({{0, 3}, {1, 3}});
    // Draws of the shared source since the level began, which the retry undoes.
    s.scene().random().Range(0, 100);
    if (c.before == Before::Loss)
      s.game().OnLoose.Invoke();
    const uint64_t starts = s.game().OnStart.raisedCount();
    s.game().Retry();
    EXPECT_EQ(BoardOf(s), began);
    ExpectFreshChain(s);
    EXPECT_EQ(s.LogCount("Retry"), 1);
    // A fresh level raises OnStart again; a restarted one is rebuilt without it, as it began.
    EXPECT_EQ(s.game().OnStart.raisedCount(), starts + (c.before == Before::Restart ? 0u : 1u));
    s.Step(300);
    EXPECT_EQ(BoardOf(s), began) << "no level end comes after the retry";
  }
}

TEST(Retry, ACoinTakenIsNotDealtAgainAndCountsOnce) {
  Scenario s(11);
  s.Step();
  const Board began = BoardOf(s);
  ASSERT_GE(began.coins.size(), 2u);
  const Vec3 taken = began.coins[0];
  ObjectRef drill = s.scene().FindWithTag("Drill");
  drill->transform().SetPosition(taken);
  StepPhysics(s);
  ASSERT_EQ(s.scene().settings().GetInt("Coins", 0), 1);

  for (int retry = 1; retry <= 2; ++retry) {
    SCOPED_TRACE(retry);
    s.game().Retry();
    const Board again = BoardOf(s);
    EXPECT_EQ(again.grid, began.grid);
    EXPECT_EQ(again.finish, began.finish);
    EXPECT_EQ(again.coins, std::vector<Vec3>(began.coins.begin() + 1, began.coins.end()));
    // Where the coin stood there is nothing to take.
    s.scene().FindWithTag("Drill")->transform().SetPosition(taken);
    StepPhysics(s);
    EXPECT_EQ(s.scene().settings().GetInt("Coins", 0), 1);
  }
  // A new level deals its coins afresh.
  s.game().OnWin.Invoke();
  s.Step(241);
  EXPECT_NE(BoardOf(s), began);
}

TEST(Retry, DoesNothingBeforeTheFirstMaze) {
  Scenario s(11);
  s.game().Retry();
  EXPECT_EQ(s.LogCount("Retry"), 0);
  EXPECT_EQ(s.scene().CountWithTag("Start Pos"), 0u);
}

}  // namespace
}  // namespace rf::testing
