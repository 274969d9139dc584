// One run as every driver plays it: how long it plays, how far each frame steps, the operations
// the front ends call, and where a run's log and state go.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_manager.h"
#include "maze/map_generator.h"
#include "session/frame_step.h"
#include "session/run_session.h"

namespace rf {
namespace {

namespace fs = std::filesystem;

// A refused command line is first recorded with its message. Taking the options out of the variant
// then throws, so no test goes on with options it did not ask for.
RunOptions Parsed(std::vector<std::string> args) {
  auto parsed = ParseOptions(args);
  if (auto* error = std::get_if<OptionError>(&parsed))
    ADD_FAILURE() << error->message;
  return std::get<RunOptions>(parsed);
}

RunDriver WithClock(bool hasClock) {
  RunDriver driver;
  driver.hasClock = hasClock;
  return driver;
}

// Gives each test a folder of its own, named after the test, for the scripts, logs and states it
// uses.
class RunSessionTest : public ::testing::Test {
 protected:
  RunSessionTest() {
    dir = fs::temp_directory_path() /
          ("railflow-run-session-" +
           std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run of the same name may have left if it ended before its destructor.
    // A folder that isn't there is no error.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // The runs are locals of the test bodies, so they are destroyed before their folder is removed.
  ~RunSessionTest() override { fs::remove_all(dir); }

  // A prepared and started run of these options on this driver.
  std::unique_ptr<RunSession> Started(std::vector<std::string> args, RunDriver driver = {}) {
    auto run = std::make_unique<RunSession>(Parsed(std::move(args)), std::move(driver));
    // An EXPECT, because an ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(run->Prepare(), std::nullopt);
    run->Start();
    return run;
  }

  // The elapsed time counts only for a run that is not recorded; a recorded one takes the fixed
  // step, so zero is good enough there.
  static void Play(RunSession& run, int frames, double elapsedSeconds = 0.0) {
    for (int i = 0; i < frames; ++i) {
      run.BeginFrame();
      run.Step(elapsedSeconds);
    }
  }

  // Returns the generator's own flag, looked up afresh on each call. The tests play a frame before
  // they ask for it.
  static bool& MazeDebugShown(RunSession& run) {
    return GameManager::Instance(run.scene())->generator->showDebug;
  }

  fs::path dir;
};

TEST_F(RunSessionTest, PlaysTheFramesAskedForAndOnlyADriverWithoutAClockPlaysTheDefault) {
  struct Case {
    std::vector<std::string> args;
    bool hasClock;
    long framesPlayed;  // -1: still playing after 700 frames
  };
  const Case cases[] = {
      {{}, false, 600},
      {{"--frames", "5"}, false, 5},
      {{"--frames", "5"}, true, 5},
      {{}, true, -1},
  };
  for (const Case& c : cases) {
    auto run = Started(c.args, WithClock(c.hasClock));
    // The limit of 700 ends the loop for a run that never finishes, and lies above the default of
    // 600 so that the default can be seen to end a run.
    while (!run->FramesDone() && run->frame() < 700)
      Play(*run, 1);
    EXPECT_EQ(run->FramesDone() ? run->frame() : -1, c.framesPlayed)
        << "clock " << c.hasClock << ", " << c.args.size() << " arguments";
  }
}

TEST_F(RunSessionTest, OnlyARunWithAClockThatIsNotRecordedStepsTheTimeThatPassed) {
  std::ofstream(dir / "script.txt") << "1 down 1 3\n";
  const std::string script = (dir / "script.txt").string();
  struct Case {
    std::vector<std::string> args;
    bool hasClock;
    double elapsed;
    float step;
  };
  // A run is recorded when it has no clock, a frame count or a script, and any one of these is
  // enough. With a clock alone, 0.05 passes unchanged and 2.5 is cut to the longest step.
  const Case cases[] = {
      {{}, false, 0.05, kFixedFrameStep},
      {{}, true, 0.05, 0.05f},
      {{}, true, 2.5, kMaxFrameStep},
      {{"--frames", "10"}, true, 0.05, kFixedFrameStep},
      {{"--script", script}, true, 0.05, kFixedFrameStep},
  };
  for (const Case& c : cases) {
    auto run = Started(c.args, WithClock(c.hasClock));
    // The expected flag is read off the step column, which works because no unrecorded case
    // expects the fixed step.
    EXPECT_EQ(run->recorded(), c.step == kFixedFrameStep) << c.elapsed;
    Play(*run, 2, c.elapsed);
    // Measured as a difference over one frame, so the time already played doesn't matter.
    const double before = run->scene().time().time;
    Play(*run, 1, c.elapsed);
    EXPECT_FLOAT_EQ(static_cast<float>(run->scene().time().time - before), c.step)
        << "clock " << c.hasClock << ", elapsed " << c.elapsed;
  }
}

TEST_F(RunSessionTest, RestartRebuildsTheLevelAsTheLifecycleDoes) {
  const std::vector<std::string> args = {"--seed", "7", "--autoplay"};
  auto restarted = Started(args);
  auto byLifecycle = Started(args);
  // The control: if neither restart did anything, the other two runs would still agree with each
  // other, but they would also equal this one.
  auto untouched = Started(args);
  for (RunSession* run : {restarted.get(), byLifecycle.get(), untouched.get()})
    Play(*run, 100);
  restarted->Restart();
  GameManager::Instance(byLifecycle->scene())->Restart();
  // All three play the same number of frames, so only the restart can set their states apart.
  for (RunSession* run : {restarted.get(), byLifecycle.get(), untouched.get()})
    Play(*run, 30);
  EXPECT_EQ(restarted->StateJson(), byLifecycle->StateJson());
  EXPECT_NE(restarted->StateJson(), untouched->StateJson());
}

TEST_F(RunSessionTest, ToggleMazeDebugShowsAndHidesTheGrid) {
  auto run = Started({"--seed", "3"});
  Play(*run, 1);
  ASSERT_FALSE(MazeDebugShown(*run));
  run->ToggleMazeDebug();
  EXPECT_TRUE(MazeDebugShown(*run));
  run->ToggleMazeDebug();
  EXPECT_FALSE(MazeDebugShown(*run));
}

TEST_F(RunSessionTest, MazeSizeIsThatOfTheMazeBeingPlayed) {
  auto run = Started({"--rows", "9", "--cols", "11"});
  Play(*run, 1);
  // Rows and columns differ, so a swapped pair would fail.
  EXPECT_EQ(run->MazeSize(), (std::pair<int, int>{9, 11}));
}

TEST_F(RunSessionTest, OnStandardOutputTheLogAndTheStateAreWrittenThereAndNoFileIsMade) {
  RunDriver driver;
  driver.outputs = RunOutputPlace::StandardOutput;
  // Both paths are given to the run, so a file would appear if the driver's choice of output were
  // ignored.
  const fs::path log = dir / "log.txt", state = dir / "state.json";
  ::testing::internal::CaptureStdout();
  auto run = Started(
      {"--seed", "7", "--frames", "3", "--log", log.string(), "--state", state.string()}, driver);
  Play(*run, 3);
  const int status = run->Finish();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  // The capture began before the run was made, so the seed line must be the very first output.
  EXPECT_EQ(out.find("Seed 7\n"), 0u) << out.substr(0, 200);
  EXPECT_NE(out.find(run->StateJson() + "\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(log));
  EXPECT_FALSE(fs::exists(state));
}

TEST_F(RunSessionTest, TheDriversAddressOpenerWritesToTheGamesLog) {
  RunDriver driver;
  // The session hands its log to the factory, and the opener made here writes its refusals to it.
  driver.makeUrlOpener = [](LogSink log) {
    return std::make_shared<RecordingUrlOpener>(std::move(log));
  };
  const fs::path log = dir / "log.txt";
  auto run = Started({"--seed", "7", "--log", log.string()}, driver);
  EXPECT_FALSE(run->scene().services().urlOpener->Open("file:///etc/passwd"));
  // The run is finished before its log file is read back.
  EXPECT_EQ(run->Finish(), 0);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Refused to open address: not an http or https address\n"),
            std::string::npos)
      << text.str();
}

}  // namespace
}  // namespace rf
