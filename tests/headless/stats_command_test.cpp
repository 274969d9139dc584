// railflow --stats: the statistics of the levels a data folder's record holds, as JSON on
// standard output, read without changing the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "headless/railflow_process.h"

namespace rf {
namespace {

namespace fs = std::filesystem;

// Seed 7, 7 x 7: the first maze is won by this path, and lost by the second, which comes back
// across its own cells before it reaches the cell in front of the finish.
constexpr const char* kWinningScript =
    "1 down 1 3\n5 move 1 2\n9 move 1 1\n13 move 2 1\n17 move 3 1\n21 move 4 1\n25 move 5 1\n"
    "29 up\n";
constexpr const char* kCrossingScript =
    "1 down 1 3\n5 move 1 2\n9 move 1 1\n13 move 2 1\n17 move 3 1\n21 move 3 2\n25 move 3 3\n"
    "29 move 3 4\n33 move 3 5\n37 move 2 5\n41 move 1 5\n45 move 1 4\n49 move 1 3\n"
    "53 move 1 2\n57 move 1 1\n61 move 2 1\n65 move 3 1\n69 move 4 1\n73 move 5 1\n77 up\n";

constexpr const char* kNothingPlayed =
    "{\"levels_started\":0,\"levels_played\":0,\"levels_won\":0,\"levels_lost\":0,"
    "\"lost_by\":{\"crossed\":0,\"dead_end\":0,\"unknown\":0},\"current_streak\":0,"
    "\"best_streak\":0,\"fastest_win\":{},\"coins\":0}\n";

class StatsCommand : public RailflowProcess {
 protected:
  // Plays seed 7 headless with this script into `data`; the levels won and lost, as the state
  // says them.
  std::string Play(const char* script, int frames, const fs::path& data) {
    WriteFile("script.txt", script);
    const ProcessResult r =
        Run({"--headless", "--seed", "7", "--frames", std::to_string(frames), "--script",
             "script.txt", "--data-dir", data.string(), "--state", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    const size_t at = r.out.find("\"levels_won\"");
    return at == std::string::npos ? r.out : r.out.substr(at, r.out.find(",\"drill\"") - at);
  }
  ProcessResult Stats(const fs::path& data) {
    return Run({"--stats", "--data-dir", data.string()});
  }
};

TEST_F(StatsCommand, AScriptedWinAndAScriptedLossAreCounted) {
  const fs::path data = dir / "data";
  struct Step {
    const char* script;
    int frames;
    const char* outcomes;  // levels won and lost in the run's state
    const char* stats;     // --stats after the run
  };
  const Step steps[] = {
      {kWinningScript, 600, "\"levels_won\":1,\"levels_lost\":0",
       "{\"levels_started\":1,\"levels_played\":1,\"levels_won\":1,\"levels_lost\":0,"
       "\"lost_by\":{\"crossed\":0,\"dead_end\":0,\"unknown\":0},\"current_streak\":1,"
       "\"best_streak\":1,\"fastest_win\":{\"7x7\":7.30000038},\"coins\":3}\n"},
      {kCrossingScript, 900, "\"levels_won\":0,\"levels_lost\":1",
       "{\"levels_started\":3,\"levels_played\":2,\"levels_won\":1,\"levels_lost\":1,"
       "\"lost_by\":{\"crossed\":1,\"dead_end\":0,\"unknown\":0},\"current_streak\":0,"
       "\"best_streak\":1,\"fastest_win\":{\"7x7\":7.30000038},\"coins\":8}\n"},
      {kWinningScript, 600, "\"levels_won\":1,\"levels_lost\":0",
       "{\"levels_started\":4,\"levels_played\":3,\"levels_won\":2,\"levels_lost\":1,"
       "\"lost_by\":{\"crossed\":1,\"dead_end\":0,\"unknown\":0},\"current_streak\":1,"
       "\"best_streak\":1,\"fastest_win\":{\"7x7\":7.30000038},\"coins\":11}\n"},
  };
  for (const Step& step : steps) {
    EXPECT_NE(Play(step.script, step.frames, data).find(step.outcomes), std::string::npos)
        << step.outcomes;
    const ProcessResult r = Stats(data);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, step.stats);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(StatsCommand, WithoutADataFolderItReadsTheGamesOwn) {
  Play(kWinningScript, 600, dir / "xdg" / "railflow");
  const ProcessResult r = Run({"--stats"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"levels_won\":1,"), std::string::npos) << r.out;
}

TEST_F(StatsCommand, AnEmptyOrMissingRecordIsAllZeros) {
  for (const fs::path& data : {dir / "data", dir / "missing"}) {
    const ProcessResult r = Stats(data);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kNothingPlayed) << data;
  }
  EXPECT_FALSE(fs::exists(dir / "missing")) << "--stats writes nothing";
  WriteFile("data/railflow.db", "");  // a database not set up yet
  EXPECT_EQ(Stats(dir / "data").out, kNothingPlayed);
}

TEST_F(StatsCommand, ADamagedDatabaseIsOneLineAndExitOneAndStaysWhereItIs) {
  const std::string damaged(4096, 'x');
  WriteFile("data/railflow.db", damaged);
  const ProcessResult r = Stats(dir / "data");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("railflow: --stats: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  EXPECT_EQ(Read("data/railflow.db"), damaged);
  EXPECT_FALSE(fs::exists(dir / "data" / "railflow.db.bad"));
}

}  // namespace
}  // namespace rf
