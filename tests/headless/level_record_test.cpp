// The level record: every level a run starts, wins or loses is a row of the data folder's
// database, and the run's log and state do not change for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "headless/runner.h"
#include "platform/sqlite_store.h"
#include "session/options.h"
#include "support/headless_run.h"

namespace rf {
namespace {

namespace fs = std::filesystem;

class LevelRecord : public ::testing::Test {
 protected:
  // Runs the game headless and returns its state JSON.
  std::string Run(std::vector<std::string> args) {
    return testing::RunHeadlessState(std::move(args), dir / "state.json");
  }

  testing::TempFolder folder{"railflow-record"};
  const fs::path& dir = folder.path();
};

int StateNumber(const std::string& state, const std::string& key) {
  const std::string name = "\"" + key + "\":";
  const size_t at = state.find(name);
  EXPECT_NE(at, std::string::npos) << key << " in " << state;
  return at == std::string::npos ? -1 : std::stoi(state.substr(at + name.size()));
}

TEST_F(LevelRecord, EveryLevelStartedWonAndLostIsOneRowInOrder) {
  struct Case {
    const char* autoplay;
    int won, lost;  // at least this many
  };
  const Case cases[] = {{"--autoplay=shortest", 3, 0}, {"--autoplay=cross", 0, 3}};
  for (const Case& c : cases) {
    const fs::path data = dir / c.autoplay;
    const std::vector<std::string> args = {"--seed",   "11",         "--rows",     "6",
                                           "--cols",   "8",          "--frames",   "2400",
                                           c.autoplay, "--data-dir", data.string()};
    const std::string state = Run(args);
    const int won = StateNumber(state, "levels_won");
    const int lost = StateNumber(state, "levels_lost");
    EXPECT_GE(won, c.won) << c.autoplay;
    EXPECT_GE(lost, c.lost) << c.autoplay;

    const std::vector<LevelEventRecord> events = ReadLevelEvents(data);
    // The next maze follows an outcome seconds later: the run may end before it starts.
    const size_t outcomes = static_cast<size_t>(won + lost);
    ASSERT_TRUE(events.size() == 2 * outcomes || events.size() == 2 * outcomes + 1)
        << c.autoplay << ": " << events.size() << " rows for " << outcomes << " outcomes";
    double lastTime = -1.0;
    for (size_t i = 0; i < events.size(); ++i) {
      const LevelEventRecord& e = events[i];
      // Started, then its outcome, then the next start.
      if (i % 2 == 0) {
        EXPECT_EQ(e.event, "started") << c.autoplay << " " << i;
      } else {
        EXPECT_EQ(e.event, won > 0 ? "won" : "lost") << c.autoplay << " " << i;
        EXPECT_GT(e.chainLength, 0) << c.autoplay << " " << i;
      }
      // A lost level says why, as the state's outcome does; the other rows have no reason.
      if (e.event == "lost") {
        ASSERT_TRUE(e.reason) << c.autoplay << " " << i;
        EXPECT_TRUE(*e.reason == "crossed" || *e.reason == "dead_end") << *e.reason;
        EXPECT_NE(state.find("\"outcome\":{\"result\":\"" + *e.reason + "\""), std::string::npos)
            << "every loss of the crossing player has the same cause: " << *e.reason;
      } else {
        EXPECT_FALSE(e.reason) << c.autoplay << " " << i;
      }
      EXPECT_EQ(e.seed, 11u);
      EXPECT_EQ(e.rows, 6);
      EXPECT_EQ(e.cols, 8);
      EXPECT_GE(e.gameTime, lastTime) << c.autoplay << " " << i;
      EXPECT_GT(e.wallTime, 1600000000) << c.autoplay << " " << i;
      lastTime = e.gameTime;
    }
    EXPECT_LE(lastTime, 2400 / 60.0);
    // A later run on the folder adds its own rows after these.
    Run(args);
    EXPECT_EQ(ReadLevelEvents(data).size(), 2 * events.size()) << c.autoplay;
  }
}

TEST_F(LevelRecord, TheRunsLogAndStateAreTheSameWithAndWithoutTheRecord) {
  const std::vector<std::string> args = {"--seed", "4", "--frames", "1800", "--autoplay"};
  std::vector<std::string> withFolder = args;
  withFolder.insert(withFolder.end(),
                    {"--data-dir", (dir / "data").string(), "--log", (dir / "with.log").string()});
  std::vector<std::string> inMemory = args;
  inMemory.insert(inMemory.end(), {"--log", (dir / "without.log").string()});
  const std::string recorded = Run(withFolder);
  EXPECT_FALSE(ReadLevelEvents(dir / "data").empty());
  EXPECT_EQ(recorded, Run(inMemory));
  auto read = [](const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  EXPECT_EQ(read(dir / "with.log"), read(dir / "without.log"));
}

}  // namespace
}  // namespace rf
