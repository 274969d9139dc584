// Fast-forward: held while the drill and the water drive, each frame plays three of the game's
// frames; drawing is never sped up, and the level ends exactly as it would without.
#include "session/fast_forward.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "drill/drill_controller.h"
#include "game/game_manager.h"
#include "session/run_session.h"
#include "support/temp_folder.h"

namespace rf::testing {
namespace {

enum class Hold { Nothing, SpaceBar, Button };

// What a run went through, frame by frame of the run (not of the game).
struct Played {
  long liftFrame = 0;  // the built-in player lifted its finger: the drill drives
  int64_t gameFramesBeforeLift = 0;
  long trainFrame = 0;    // the drill reached the cell in front of the finish
  long outcomeFrame = 0;  // the level was won or lost
  std::string outcomeState;
};

const DrillController* Drill(Scene& scene) {
  ObjectRef object = scene.FindWithTag("Drill");
  return object ? object->GetBehaviour<DrillController>() : nullptr;
}

Played PlayOneLevel(const std::string& autoplay, Hold hold, const TempFolder& folder) {
  std::vector<std::string> args = {"--seed", "5", "--frames", "3000", autoplay};
  if (hold == Hold::SpaceBar) {
    const auto script = folder.path() / "space.txt";
    std::ofstream(script) << "1 key SPACE down\n";
    args.insert(args.end(), {"--script", script.string()});
  }
  auto parsed = ParseOptions(args);
  EXPECT_TRUE(std::holds_alternative<RunOptions>(parsed));
  RunSession run(std::get<RunOptions>(parsed), RunDriver{});
  EXPECT_EQ(run.Prepare(), std::nullopt);
  run.Start();
  run.HoldFastForward(hold == Hold::Button);
  Played played;
  while (played.outcomeFrame == 0 && run.frame() < 3000) {
    const int64_t gameFrameBefore = run.scene().time().frameCount;
    run.BeginFrame();
    run.Step(0.0);
    const GameManager& lifecycle = *GameManager::Instance(run.scene());
    const DrillController* drill = Drill(run.scene());
    if (played.liftFrame == 0 && drill != nullptr && drill->fingerUp) {
      played.liftFrame = run.frame();
      played.gameFramesBeforeLift = gameFrameBefore;
    }
    if (played.trainFrame == 0 && lifecycle.StartTrain.raisedCount() > 0)
      played.trainFrame = run.frame();
    if (lifecycle.levelsWon + lifecycle.levelsLost > 0) {
      played.outcomeFrame = run.frame();
      played.outcomeState = run.StateJson();
    }
  }
  return played;
}

struct Case {
  const char* autoplay;
  Hold hold;
};

TEST(FastForward, TheDrillArrivesInAThirdOfTheFramesAndTheLevelEndsTheSame) {
  const Case cases[] = {
      {"--autoplay", Hold::SpaceBar},
      {"--autoplay", Hold::Button},
      {"--autoplay=cross", Hold::SpaceBar},
  };
  for (const Case& c : cases) {
    TempFolder folder("railflow-fast-forward");
    const Played normal = PlayOneLevel(c.autoplay, Hold::Nothing, folder);
    const Played fast = PlayOneLevel(c.autoplay, c.hold, folder);
    ASSERT_GT(normal.outcomeFrame, 0) << c.autoplay;
    ASSERT_GT(fast.outcomeFrame, 0) << c.autoplay;
    // Drawing takes as long, in the run's frames and in the game's.
    EXPECT_EQ(fast.liftFrame, normal.liftFrame) << c.autoplay;
    EXPECT_EQ(fast.gameFramesBeforeLift, normal.gameFramesBeforeLift) << c.autoplay;
    ASSERT_GT(normal.trainFrame, normal.liftFrame + 30) << c.autoplay;
    const long normalDrive = normal.trainFrame - normal.liftFrame;
    const long fastDrive = fast.trainFrame - fast.liftFrame;
    EXPECT_NEAR(static_cast<double>(fastDrive), normalDrive / 3.0, 1.0) << c.autoplay;
    EXPECT_LT(fast.outcomeFrame, normal.outcomeFrame) << c.autoplay;
    // The same game frames ran: the level ends in the very same state.
    EXPECT_EQ(fast.outcomeState, normal.outcomeState) << c.autoplay;
  }
}

TEST(FastForward, ADrillWaitingAtTheEndOfAShortPathIsNotSpedUp) {
  TempFolder folder("railflow-fast-forward");
  const auto script = folder.path() / "keys.txt";
  std::ofstream(script) << "5 key UP down\n6 key UP up\n10 key ENTER down\n11 key ENTER up\n"
                           "12 key SPACE down\n";
  auto parsed = ParseOptions({"--seed", "5", "--script", script.string()});
  RunSession run(std::get<RunOptions>(parsed), RunDriver{});
  ASSERT_EQ(run.Prepare(), std::nullopt);
  run.Start();
  const auto play = [&run](int frames) {
    const int64_t before = run.scene().time().frameCount;
    for (int i = 0; i < frames; ++i) {
      run.BeginFrame();
      run.Step(0.0);
    }
    return run.scene().time().frameCount - before;
  };
  play(12);
  // On its way to the one cell drawn, three game frames a frame; once there, one.
  EXPECT_EQ(play(5), 15);
  play(120);
  const DrillController* drill = Drill(run.scene());
  ASSERT_NE(drill, nullptr);
  EXPECT_TRUE(drill->fingerUp);
  EXPECT_EQ(drill->count, 2);
  EXPECT_EQ(play(10), 10);
}

}  // namespace
}  // namespace rf::testing
