// The maze of the day: its seed comes from the date alone, and --daily is checked like every
// other option.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include "session/daily.h"
#include "session/options.h"
#include "session/run_session.h"

namespace rf {
namespace {

// The tests follow the daily maze from a date to a seed: ParseDate reads a date from text, UtcDate
// takes one from a point in time, DailySeed turns it into a number, and ChooseSeed does so for
// parsed options. Parse returns either the options or an error, so a test has to check which one
// it holds before reading it. Only the bare --daily depends on when the test runs.
std::variant<RunOptions, OptionError> Parse(std::vector<std::string> args) {
  return ParseOptions(args);
}

// Pinned: a change here changes every day's maze for every player.
TEST(DailyMaze, TheSeedOfAFixedDateNeverChanges) {
  EXPECT_EQ(DailySeed({2026, 12, 24}), 1756867075810662394ULL);
  EXPECT_EQ(DailySeed({2025, 1, 1}), 17360951466034994662ULL);
  EXPECT_NE(DailySeed({2026, 12, 24}), DailySeed({2026, 12, 25}));
}

TEST(DailyMaze, DatesParseOnlyWhenTheyExist) {
  struct Case {
    const char* text;
    bool valid;
  };
  // 2000 is a leap year because 400 divides it, while 1900 is not, as only 100 does. The form is
  // strict as well: "+026-12-24" has the right length but a sign where a digit belongs.
  const Case cases[] = {
      {"2026-12-24", true},  {"2024-02-29", true},  {"2000-02-29", true},   {"0001-01-01", true},
      {"9999-12-31", true},  {"2026-02-29", false}, {"1900-02-29", false},  {"2026-13-01", false},
      {"2026-00-10", false}, {"2026-04-31", false}, {"2026-12-00", false},  {"0000-01-01", false},
      {"2026-1-01", false},  {"2026/12/24", false}, {"2026-12-24 ", false}, {"", false},
      {"+026-12-24", false}, {"2026-12-2x", false},
  };
  for (const Case& c : cases) {
    const auto date = ParseDate(c.text);
    EXPECT_EQ(date.has_value(), c.valid) << c.text;
    if (date) {
      EXPECT_EQ(DateText(*date), c.text);
    }
  }
}

TEST(DailyMaze, TheDayIsTheUtcDate) {
  using std::chrono::seconds;
  using std::chrono::system_clock;
  struct Case {
    long long secondsSince1970;
    const char* date;
  };
  // 86399 is the last second of the first day. One second before 1970 has to round down to the day
  // before; rounding toward zero would give 1970-01-01. The last case is the final second of
  // February in 2100, which has no 29th.
  const Case cases[] = {
      {0, "1970-01-01"},          {86399, "1970-01-01"},      {86400, "1970-01-02"},
      {-1, "1969-12-31"},         {951782400, "2000-02-29"},  {1798070399, "2026-12-23"},
      {1798070400, "2026-12-24"}, {4107542399, "2100-02-28"},
  };
  for (const Case& c : cases) {
    const system_clock::time_point when{seconds(c.secondsSince1970)};
    EXPECT_EQ(DateText(UtcDate(when)), c.date) << c.secondsSince1970;
  }
}

TEST(DailyMaze, TheOptionPicksTheDaysSeed) {
  auto parsed = Parse({"--daily=2026-12-24"});
  ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed));
  const RunOptions& given = std::get<RunOptions>(parsed);
  EXPECT_TRUE(given.daily);
  EXPECT_EQ(given.dailyDate, (CalendarDate{2026, 12, 24}));
  EXPECT_EQ(ChooseSeed(given), 1756867075810662394ULL);

  // Without a date the day comes from the clock when the seed is chosen, so there is no fixed
  // number to expect.
  auto today = Parse({"--daily"});
  ASSERT_TRUE(std::holds_alternative<RunOptions>(today));
  const uint64_t before = DailySeed(UtcDate(std::chrono::system_clock::now()));
  const uint64_t seed = ChooseSeed(std::get<RunOptions>(today));
  const uint64_t after = DailySeed(UtcDate(std::chrono::system_clock::now()));
  // Midnight may pass between the reads.
  EXPECT_TRUE(seed == before || seed == after) << seed;
}

TEST(DailyMaze, BadUsesOfTheOptionAreOneLineNamingIt) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;  // the whole message
  };
  // The clash with --seed is tried in both orders and gives the same message, whichever option
  // comes first.
  const Case cases[] = {
      {{"--daily=2026-02-30"}, "railflow: --daily: not a date written YYYY-MM-DD: '2026-02-30'"},
      {{"--daily="}, "railflow: --daily: not a date written YYYY-MM-DD: ''"},
      {{"--daily=tomorrow"}, "railflow: --daily: not a date written YYYY-MM-DD: 'tomorrow'"},
      {{"--daily", "--seed", "5"},
       "railflow: --daily/--seed: give one of them: the daily maze has its own seed"},
      {{"--seed=5", "--daily=2026-12-24"},
       "railflow: --daily/--seed: give one of them: the daily maze has its own seed"},
      {{"--stats=yes"}, "railflow: --stats: takes no value"},
  };
  for (const Case& c : cases) {
    auto parsed = Parse(c.args);
    ASSERT_TRUE(std::holds_alternative<OptionError>(parsed)) << c.expected;
    EXPECT_EQ(std::get<OptionError>(parsed).message, c.expected);
  }
}

}  // namespace
}  // namespace rf
