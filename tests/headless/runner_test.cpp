// The headless runner end to end: determinism, the first frame's state, bad input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "headless/runner.h"
#include "support/temp_folder.h"

namespace rf {
namespace {

namespace fs = std::filesystem;

// Run gives back the runner's exit status, 0 or 2 in these tests, or -1 when the options
// themselves did not parse, so a parse failure cannot pass for the status 2 that a refused script
// gives.
class RunnerTest : public ::testing::Test {
 protected:
  static std::string Read(const fs::path& path) { return testing::ReadFile(path); }

  // Runs the headless game with these options, its log and state going to files in `dir`.
  int Run(const std::string& name, std::vector<std::string> args) {
    // The name picks the log and state files, while the data folder is the same for all runs of a
    // test: what one run stores there is found by the next unless the test removes the folder.
    args.insert(args.end(),
                {"--headless", "--data-dir", (dir / "data").string(), "--log",
                 (dir / (name + ".log")).string(), "--state", (dir / (name + ".json")).string()});
    auto parsed = ParseOptions(args);
    if (auto* error = std::get_if<OptionError>(&parsed)) {
      ADD_FAILURE() << error->message;
      return -1;
    }
    return RunHeadless(std::get<RunOptions>(parsed));
  }

  // Must stay declared before `dir`, which is a reference into it: members are initialised in the
  // order they are declared.
  testing::TempFolder folder{"railflow-runner"};
  const fs::path& dir = folder.path();
};

TEST_F(RunnerTest, SameSeedSameBytesOtherSeedOtherMaze) {
  ASSERT_EQ(Run("a", {"--seed", "7", "--frames", "120", "--autoplay"}), 0);
  // The second run has to start from the same empty data folder as the first, or stored values
  // could change its output. a.log and a.json lie beside that folder, not in it, and so survive
  // the removal.
  fs::remove_all(dir / "data");
  ASSERT_EQ(Run("b", {"--seed", "7", "--frames", "120", "--autoplay"}), 0);
  fs::remove_all(dir / "data");
  ASSERT_EQ(Run("c", {"--seed", "8", "--frames", "120", "--autoplay"}), 0);
  EXPECT_EQ(Read(dir / "a.log"), Read(dir / "b.log"));
  EXPECT_EQ(Read(dir / "a.json"), Read(dir / "b.json"));
  EXPECT_NE(Read(dir / "a.log"), Read(dir / "c.log"));
}

TEST_F(RunnerTest, FirstFrameStateShowsOneMazeAndTwoStartRecords) {
  ASSERT_EQ(Run("first", {"--seed", "7", "--frames", "1"}), 0);
  const std::string state = Read(dir / "first.json");
  // Each part is looked for on its own, so their order in the state does not matter. The 22 walls
  // are the 24 border cells of a 7 x 7 maze less the corner (0, 0) and the start cell (0, 3). The
  // last part stops after the second record's aim, leaving the rest of that record unchecked.
  for (const char* part :
       {"\"frame\":1", "\"Wall Block\":22", "\"Start Pos\":1", "\"Finish Pos\":1", "\"Drill\":1",
        "\"train\":1", "\"OnStart\":2",
        "\"chain\":[{\"cell\":[0,3],\"aim\":[0,3],\"is_block\":false,\"has_marker\":false,"
        "\"has_rail\":false},{\"cell\":[0,3],\"aim\":[0,3],"}) {
    EXPECT_NE(state.find(part), std::string::npos) << part << "\n" << state;
  }
  const std::string log = Read(dir / "first.log");
  EXPECT_EQ(log.rfind("Seed 7\n", 0), 0u);
}

TEST_F(RunnerTest, ABadScriptStopsBeforeAnythingRuns) {
  std::ofstream(dir / "bad.txt") << "1 down 0 3\n2 fly\n";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run("bad", {"--seed", "1", "--script", (dir / "bad.txt").string()}), 2);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("bad.txt:2: unknown event 'fly'"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir / "bad.log"));
  EXPECT_FALSE(fs::exists(dir / "bad.json"));

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run("missing", {"--script", (dir / "nope.txt").string()}), 2);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("--script: cannot read"),
            std::string::npos);
}

}  // namespace
}  // namespace rf
