// The maze of the day: one seed per calendar day (UTC), the same on every platform, so that
// everyone who plays a given day's maze plays the same one.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rf {

struct CalendarDate {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to the month's last day
  bool operator==(const CalendarDate&) const = default;
};

// A date written YYYY-MM-DD (years 0001 to 9999, a day that exists in that month); nothing for
// any other text.
std::optional<CalendarDate> ParseDate(std::string_view text);
// The date as YYYY-MM-DD.
std::string DateText(CalendarDate date);
// The UTC calendar date at `when`.
CalendarDate UtcDate(std::chrono::system_clock::time_point when);

// The seed of a day's maze: the 64-bit FNV-1a hash of the date's text "YYYY-MM-DD" (offset
// basis 0xcbf29ce484222325, prime 0x100000001b3, one byte at a time). Fixed for good: changing
// it would change every day's maze.
uint64_t DailySeed(CalendarDate date);

}  // namespace rf
