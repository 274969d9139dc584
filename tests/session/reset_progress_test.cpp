// Resetting the player's progress: the coins and the level record are gone, on the board at once
// and in the data folder for the next start; the other settings stay.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/ui_manager.h"
#include "platform/sqlite_store.h"
#include "session/run_session.h"
#include "support/started_run.h"
#include "support/temp_folder.h"

namespace rf {
namespace {

using testing::PlayFrames;
using testing::StartedRun;

// Seed 7, 7 x 7: the first maze won, collecting coins on the way.
constexpr const char* kWinningScript =
    "1 down 1 3\n5 move 1 2\n9 move 1 1\n13 move 2 1\n17 move 3 1\n21 move 4 1\n25 move 5 1\n"
    "29 up\n";

std::string CoinText(RunSession& run) {
  const UIManager* counter = UIManager::Instance(run.scene());
  return counter != nullptr && counter->CoinsText ? counter->CoinsText->text : "(none)";
}

TEST(ResetProgress, CoinsAndTheLevelRecordAreGoneAndStayGoneAfterARestart) {
  testing::TempFolder folder{"railflow-reset"};
  const std::string data = (folder.path() / "data").string();
  std::ofstream(folder.path() / "win.txt") << kWinningScript;
  {
    auto run = StartedRun({"--seed", "7", "--data-dir", data, "--set", "Volume=40", "--script",
                           (folder.path() / "win.txt").string()});
    PlayFrames(*run, 600);
    ASSERT_GT(run->scene().settings().GetInt(kCoinsKey), 0);
    ASSERT_NE(CoinText(*run), "0");
    ASSERT_EQ(ReadLevelEvents(data).size(), 2u) << "started and won";

    run->ResetProgress();
    EXPECT_EQ(run->scene().settings().GetInt(kCoinsKey, -1), 0);
    EXPECT_EQ(UIManager::Instance(run->scene())->Coins, 0);
    EXPECT_EQ(CoinText(*run), "0");
    EXPECT_TRUE(ReadLevelEvents(data).empty());
    EXPECT_EQ(run->Finish(), 0);
  }
  auto restarted = StartedRun({"--seed", "9", "--data-dir", data});
  PlayFrames(*restarted, 1);
  EXPECT_EQ(restarted->scene().settings().GetInt(kCoinsKey, -1), 0);
  EXPECT_EQ(CoinText(*restarted), "0");
  EXPECT_EQ(restarted->scene().settings().GetInt("Volume"), 40) << "other settings stay";
  const std::vector<LevelEventRecord> events = ReadLevelEvents(data);
  ASSERT_EQ(events.size(), 1u) << "only the new run's start";
  EXPECT_EQ(events[0].seed, 9u);
}

}  // namespace
}  // namespace rf
