// The player's statistics.
#include "session/stats.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "session/json_writer.h"

namespace rf {
namespace {

using LevelKey = std::tuple<std::uint64_t, int, int>;  // seed, rows, columns

LevelKey KeyOf(const LevelEventRecord& e) {
  return {e.seed, e.rows, e.cols};
}

std::string SizeName(const LevelEventRecord& e) {
  return std::to_string(e.rows) + "x" + std::to_string(e.cols);
}

// The record's reason when it is one the statistics know; rows from before the record kept
// reasons have none.
std::string LossReason(const LevelEventRecord& e) {
  // A missing reason compares unequal to both names and so falls through to "unknown".
  if (e.reason == "crossed" || e.reason == "dead_end")
    return *e.reason;
  return "unknown";
}

void CountWin(PlayerStats& stats) {
  ++stats.won;
  ++stats.currentStreak;
  // The best streak is raised on each win, so it survives when a loss sets the current one to
  // zero.
  stats.bestStreak = std::max(stats.bestStreak, stats.currentStreak);
}

void TimeWin(PlayerStats& stats, const LevelEventRecord& won, double startedAt) {
  const double seconds = won.gameTime - startedAt;
  if (seconds < 0.0)
    return;
  // emplace leaves an existing time alone, so a later win at that size still has to be compared. A
  // start at 12.0 and a win at 40.5 give 28.5 seconds.
  const auto [at, added] = stats.fastestWin.emplace(SizeName(won), seconds);
  if (!added)
    at->second = std::min(at->second, seconds);
}

}  // namespace

// One pass in the order given, so the records must run from oldest to newest for streaks and times
// to come out right. Other event names are ignored, and the coins are left for the caller.
PlayerStats ComputeStats(const std::vector<LevelEventRecord>& events) {
  PlayerStats stats;
  std::map<LevelKey, double> lastStart;  // game time of the last start, per level
  for (const LevelEventRecord& e : events) {
    if (e.event == "started") {
      ++stats.started;
      // Starting the same level again replaces the earlier time, so a win is timed from the latest
      // start.
      lastStart[KeyOf(e)] = e.gameTime;
    } else if (e.event == "won") {
      CountWin(stats);
      if (const auto start = lastStart.find(KeyOf(e)); start != lastStart.end()) {
        TimeWin(stats, e, start->second);
        // Once used, the start is removed, so a second win without a new start is counted but not
        // timed.
        lastStart.erase(start);
      }
    } else if (e.event == "lost") {
      ++stats.lost;
      ++stats.lostBy[LossReason(e)];
      stats.currentStreak = 0;
      lastStart.erase(KeyOf(e));
    }
  }
  // Levels started but neither won nor lost are not in this sum.
  stats.played = stats.won + stats.lost;
  return stats;
}

std::string StatsJson(const PlayerStats& stats) {
  JsonWriter json;
  json.BeginObject();
  auto count = [&json](const char* key, long value) {
    json.Key(key);
    json.Integer(value);
  };
  count("levels_started", stats.started);
  count("levels_played", stats.played);
  count("levels_won", stats.won);
  count("levels_lost", stats.lost);
  // Holds only the reasons that occurred, so readers must take a missing one as zero.
  json.Key("lost_by");
  json.BeginObject();
  for (const auto& [reason, n] : stats.lostBy)
    count(reason.c_str(), n);
  json.EndObject();
  count("current_streak", stats.currentStreak);
  count("best_streak", stats.bestStreak);
  json.Key("fastest_win");
  json.BeginObject();
  for (const auto& [size, seconds] : stats.fastestWin) {
    json.Key(size);
    json.Number(seconds);
  }
  json.EndObject();
  count("coins", stats.coins);
  json.EndObject();
  return json.text();
}

}  // namespace rf
