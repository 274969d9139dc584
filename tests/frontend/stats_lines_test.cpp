// The stats panel's lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/core/stats_lines.h"

namespace rf {
namespace {

// Compares the lines StatsLines returns, text and order alike, for an untouched record and a
// filled one.
TEST(StatsLines, ShowEveryFigureOfTheRecordARowEach) {
  PlayerStats none;
  PlayerStats some;
  some.started = 14;
  some.played = 12;
  some.won = 8;
  some.lost = 4;
  // The "unknown" loss appears as "Other", a part the fresh record's line leaves out.
  some.lostBy = {{"crossed", 2}, {"dead_end", 1}, {"unknown", 1}};
  some.currentStreak = 3;
  some.bestStreak = 5;
  // Times are rounded to one decimal, 31.26 to 31.3 and 12.44 to 12.4, and a line per size
  // replaces "none yet".
  some.fastestWin = {{"15x15", 31.26}, {"7x7", 12.44}};
  some.coins = 17;
  struct Case {
    const char* name;
    PlayerStats stats;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a fresh game",
       none,
       {"Levels played: 0", "Won: 0   Lost: 0", "Crossed: 0   Dead end: 0", "Streak: 0   Best: 0",
        "Fastest win: none yet", "Coins: 0"}},
      {"a played one",
       some,
       {"Levels played: 12", "Won: 8   Lost: 4", "Crossed: 2   Dead end: 1   Other: 1",
        "Streak: 3   Best: 5", "Fastest 15 x 15: 31.3 s", "Fastest 7 x 7: 12.4 s", "Coins: 17"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StatsLines(c.stats), c.lines) << c.name;
}

}  // namespace
}  // namespace rf
