// The stats panel's lines.
#include "frontend/core/stats_lines.h"

#include <cstdio>

namespace rf {
namespace {

// Turns a PlayerStats into the panel's text rows, built from top to bottom with one row for each
// maze size that has a fastest win; the helpers format single values, and a loss reason absent
// from the map counts as 0.
long LostBy(const PlayerStats& stats, const char* reason) {
  const auto found = stats.lostBy.find(reason);
  return found != stats.lostBy.end() ? found->second : 0;
}

// "7x7" as "7 x 7".
std::string SizeText(const std::string& size) {
  // Splits at the first 'x' only; text without one is returned as it is.
  const size_t by = size.find('x');
  return by == std::string::npos ? size : size.substr(0, by) + " x " + size.substr(by + 1);
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

}  // namespace

std::vector<std::string> StatsLines(const PlayerStats& stats) {
  std::vector<std::string> lines;
  lines.push_back("Levels played: " + std::to_string(stats.played));
  lines.push_back("Won: " + std::to_string(stats.won) + "   Lost: " + std::to_string(stats.lost));
  std::string reasons = "Crossed: " + std::to_string(LostBy(stats, "crossed")) +
                        "   Dead end: " + std::to_string(LostBy(stats, "dead_end"));
  // Shown only when there are such losses, so the row normally stays short.
  if (const long unknown = LostBy(stats, "unknown"); unknown > 0)
    reasons += "   Other: " + std::to_string(unknown);
  lines.push_back(reasons);
  lines.push_back("Streak: " + std::to_string(stats.currentStreak) +
                  "   Best: " + std::to_string(stats.bestStreak));
  // With no wins recorded the loop below adds nothing, so this row takes its place.
  if (stats.fastestWin.empty())
    lines.push_back("Fastest win: none yet");
  for (const auto& [size, seconds] : stats.fastestWin)
    lines.push_back("Fastest " + SizeText(size) + ": " + Seconds(seconds));
  lines.push_back("Coins: " + std::to_string(stats.coins));
  return lines;
}

}  // namespace rf
