// The player's statistics from the level record.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "session/stats.h"

namespace rf {
namespace {

// Builds level records by hand and checks the statistics that ComputeStats derives from them, and
// their JSON form. The order of the rows matters, because streaks and win times depend on what
// came before. The helper leaves the reason unset, so a loss made with it counts as unknown unless
// a test fills the reason in.
LevelEventRecord Row(const char* event, uint64_t seed, int rows, int cols, double gameTime) {
  LevelEventRecord e;
  e.event = event;
  e.seed = seed;
  e.rows = rows;
  e.cols = cols;
  e.gameTime = gameTime;
  return e;
}

TEST(Stats, StreaksCountWinsSinceTheLastLoss) {
  struct Case {
    std::string outcomes;  // w won, l lost, in order
    long current, best;
  };
  // In "wwwlwwlw" the runs of wins are 3, 2 and 1: the best stays 3, while the current one
  // restarts after each loss and ends at 1.
  const Case cases[] = {
      {"", 0, 0},     {"w", 1, 1},    {"l", 0, 0},        {"wwl", 0, 2},
      {"wwlw", 1, 2}, {"lwww", 3, 3}, {"wwwlwwlw", 1, 3}, {"wlwlwl", 0, 1},
  };
  for (const Case& c : cases) {
    std::vector<LevelEventRecord> events;
    for (const char outcome : c.outcomes) {
      events.push_back(Row("started", 1, 7, 7, 0.0));
      events.push_back(Row(outcome == 'w' ? "won" : "lost", 1, 7, 7, 10.0));
    }
    const PlayerStats stats = ComputeStats(events);
    EXPECT_EQ(stats.currentStreak, c.current) << c.outcomes;
    EXPECT_EQ(stats.bestStreak, c.best) << c.outcomes;
    EXPECT_EQ(stats.won + stats.lost, static_cast<long>(c.outcomes.size())) << c.outcomes;
    EXPECT_EQ(stats.played, stats.won + stats.lost);
    EXPECT_EQ(stats.started, static_cast<long>(c.outcomes.size()));
  }
}

// Two games sharing a folder write their rows between each other's: a win is timed from the
// start of its own level, and one with no start before it is counted but not timed.
TEST(Stats, AWinIsTimedFromItsOwnLevelsStartPerMazeSize) {
  // Seed 1 wins in 20.5 - 0.5 = 20 and then in 37 - 25 = 12, so 7x7 keeps 12; seed 2 takes 33 - 3
  // = 30. Seed 3 has no start. Seed 4's loss uses up its start, or the win at 62 would count as 2
  // seconds. Seed 5's win is stamped before its start, and -1 must not become the fastest.
  const std::vector<LevelEventRecord> events = {
      Row("started", 1, 7, 7, 0.5),  Row("started", 2, 9, 11, 3.0),  Row("won", 1, 7, 7, 20.5),
      Row("started", 1, 7, 7, 25.0), Row("won", 2, 9, 11, 33.0),     Row("won", 1, 7, 7, 37.0),
      Row("won", 3, 15, 15, 50.0),   Row("started", 4, 7, 7, 60.0),  Row("lost", 4, 7, 7, 61.0),
      Row("won", 4, 7, 7, 62.0),     Row("started", 5, 7, 7, 100.0), Row("won", 5, 7, 7, 99.0),
  };
  const PlayerStats stats = ComputeStats(events);
  // Exact comparison of doubles works here because these times and their differences have exact
  // binary values.
  EXPECT_EQ(stats.fastestWin, (std::map<std::string, double>{{"7x7", 12.0}, {"9x11", 30.0}}));
  EXPECT_EQ(stats.won, 6);
  EXPECT_EQ(stats.lost, 1);
  EXPECT_EQ(stats.started, 5);
  EXPECT_EQ(stats.lostBy.at("unknown"), 1);
}

TEST(Stats, LossesCountByTheirReasonAndOlderRowsAsUnknown) {
  auto lost = [](std::optional<std::string> reason) {
    LevelEventRecord e = Row("lost", 1, 7, 7, 5.0);
    e.reason = std::move(reason);
    return e;
  };
  const PlayerStats stats =
      ComputeStats({lost("crossed"), lost(std::nullopt), lost("dead_end"), lost("crossed"),
                    lost("something new"), lost(std::nullopt)});
  // Unknown is 3: two rows without a reason and one with a reason that is not recognised.
  EXPECT_EQ(stats.lostBy,
            (std::map<std::string, long>{{"crossed", 2}, {"dead_end", 1}, {"unknown", 3}}));
  EXPECT_EQ(stats.lost, 6);
}

TEST(Stats, TheJsonNamesEveryCount) {
  // The loss resets the current streak but leaves the best at 1, and the "bogus" row adds to no
  // count.
  PlayerStats stats = ComputeStats({Row("started", 1, 7, 7, 0.0), Row("won", 1, 7, 7, 12.25),
                                    Row("started", 1, 7, 7, 16.25), Row("lost", 1, 7, 7, 30.0),
                                    Row("bogus", 1, 7, 7, 31.0)});
  stats.coins = 12;
  // Known reasons appear even at zero, so a reader of the JSON finds the same "lost_by" keys
  // before any such loss.
  EXPECT_EQ(StatsJson(stats),
            "{\"levels_started\":2,\"levels_played\":2,\"levels_won\":1,\"levels_lost\":1,"
            "\"lost_by\":{\"crossed\":0,\"dead_end\":0,\"unknown\":1},\"current_streak\":0,"
            "\"best_streak\":1,\"fastest_win\":{\"7x7\":12.25},\"coins\":12}");
}

}  // namespace
}  // namespace rf
