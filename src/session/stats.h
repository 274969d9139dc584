// The player's statistics, worked out from the level record (the rows the analytics client
// writes for every level started, won and lost) and the stored coins. No drawing, no files:
// `railflow --stats` and the menu's stats panel both call these.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/services.h"

namespace rf {

struct PlayerStats {
  long started = 0;  // levels begun
  long played = 0;   // levels that ended: won + lost
  long won = 0;
  long lost = 0;
  // Losses by reason: "crossed", "dead_end", and "unknown" for rows that name none (written
  // before the record kept reasons).
  std::map<std::string, long> lostBy{{"crossed", 0}, {"dead_end", 0}, {"unknown", 0}};
  long currentStreak = 0;  // wins since the last loss
  long bestStreak = 0;
  // The fewest seconds of game time from a level's start to its win, per maze size "RxC" (rows
  // x columns). A win is timed from the last start of the same seed and size before it.
  std::map<std::string, double> fastestWin;
  // The coins stored now, as the game shows them. The level record keeps no coins, so this is
  // the one exact count: coins collected, less any the player spent.
  int coins = 0;
};

// The statistics of `events`, oldest first; coins stay 0 (the caller sets them).
PlayerStats ComputeStats(const std::vector<LevelEventRecord>& events);

// One JSON object:
// {"levels_started":N,"levels_played":N,"levels_won":N,"levels_lost":N,
//  "lost_by":{"crossed":N,"dead_end":N,"unknown":N},"current_streak":N,"best_streak":N,
//  "fastest_win":{"7x7":SECONDS,...},"coins":N}
std::string StatsJson(const PlayerStats& stats);

}  // namespace rf
