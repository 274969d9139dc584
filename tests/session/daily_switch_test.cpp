// The menu's daily maze: switching a run to the day's maze builds exactly the first maze that a
// run started with --daily shows, and never lets a level's pending end replace it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/game_manager.h"
#include "session/daily.h"
#include "session/run_session.h"
#include "support/started_run.h"

namespace rf {
namespace {

using testing::PlayFrames;
using testing::StartedRun;

constexpr CalendarDate kDay{2026, 12, 24};

// The level as the state shows it: the maze, the chain, the blocks and the objects by tag.
std::string Level(RunSession& run) {
  const std::string state = run.StateJson();
  const size_t from = state.find("\"maze\":");
  const size_t to = state.find("\"events\":");
  EXPECT_NE(from, std::string::npos);
  EXPECT_NE(to, std::string::npos);
  return state.substr(from, to - from);
}

int Outcomes(RunSession& run) {
  const GameManager* lifecycle = GameManager::Instance(run.scene());
  return lifecycle->levelsWon + lifecycle->levelsLost;
}

TEST(DailySwitch, TheSwitchedMazeIsTheFirstMazeOfTheDailyRun) {
  auto daily = StartedRun({"--daily=2026-12-24", "--rows", "9", "--cols", "7"});
  PlayFrames(*daily, 1);
  for (const char* seed : {"3", "9001"}) {
    auto run = StartedRun({"--seed", seed, "--rows", "9", "--cols", "7"});
    PlayFrames(*run, 40);
    ASSERT_NE(Level(*run), Level(*daily)) << seed;
    run->PlayDaily(kDay);
    EXPECT_EQ(run->seed(), DailySeed(kDay));
    EXPECT_EQ(Level(*run), Level(*daily)) << seed;
  }
}

TEST(DailySwitch, ALevelsPendingEndIsPlayedOutBeforeTheSwitch) {
  auto daily = StartedRun({"--daily=2026-12-24"});
  PlayFrames(*daily, 1);
  auto run = StartedRun({"--seed", "5", "--autoplay"});
  int frames = 0;
  while (Outcomes(*run) == 0 && frames++ < 3000)
    PlayFrames(*run, 1);
  ASSERT_EQ(Outcomes(*run), 1);
  run->PlayDaily(kDay);
  EXPECT_EQ(run->seed(), 5u) << "not while the level's end is pending";
  frames = 0;
  while (run->seed() == 5u && frames++ < 600)
    PlayFrames(*run, 1);
  EXPECT_EQ(run->seed(), DailySeed(kDay));
  EXPECT_EQ(Level(*run), Level(*daily));
  // The wait that was pending is over: nothing replaces the day's maze.
  const std::string maze = Level(*run).substr(0, Level(*run).find("\"chain\":"));
  PlayFrames(*run, 270);  // longer than the 4-second wait of a level's end
  const std::string later = Level(*run);
  EXPECT_EQ(later.substr(0, later.find("\"chain\":")), maze);
}

}  // namespace
}  // namespace rf
