// The level lifecycle: the first frame, wins, losses, rebuilds.
#include <gtest/gtest.h>

#include "session/game_state.h"
#include "support/scenario.h"

namespace rf::testing {
namespace {

// OnStart is raised twice in the first frame because the maze is built twice. Counts of one show
// that the second build leaves nothing of the first behind.
TEST(Lifecycle, FirstFrameLeavesOneMazeAndTwoStartRecords) {
  Scenario s(7);
  s.Step();
  Scene& scene = s.scene();
  EXPECT_EQ(scene.CountWithTag("Wall Block"), 22u);
  EXPECT_EQ(scene.CountWithTag("Start Pos"), 1u);
  EXPECT_EQ(scene.CountWithTag("Finish Pos"), 1u);
  EXPECT_EQ(scene.CountWithTag("Generated Ground") + scene.CountWithTag("Generated Block"), 25u);
  EXPECT_EQ(scene.CountWithTag("Drill"), 1u);
  EXPECT_EQ(scene.CountWithTag("train"), 1u);
  EXPECT_EQ(s.game().OnStart.raisedCount(), 2u);
  ASSERT_EQ(s.placer().placedRails.size(), 2u);
  for (const PlacedRailPtr& e : s.placer().placedRails) {
    EXPECT_EQ((std::vector<float>{e->height, e->width, e->ClickX, e->ClickZ}),
              (std::vector<float>{0, 3, 0, 3}));
  }
}

// The rate is read before any step, so it has to be set while the scene is being created, and read
// again after the first builds, which must leave it alone.
TEST(Lifecycle, AsksForSixtyFramesASecondAtCreation) {
  Scenario s(7);
  EXPECT_EQ(s.scene().time().targetFrameRate, 60);
  s.Step();
  EXPECT_EQ(s.scene().time().targetFrameRate, 60);
}

}  // namespace
}  // namespace rf::testing

namespace rf::testing {
namespace {

// What a test compares across a rebuild. The finish pointer is only compared, never followed, so
// it may outlive the record it points to.
struct LevelSnapshot {
  const void* finish;
  uint64_t starts;
};

LevelSnapshot Snap(Scenario& s) {
  return {s.placer().endRail.get(), s.game().OnStart.raisedCount()};
}

// The start cell (0, 3) stands twice in a chain nobody has drawn on yet. A wrong length leaves
// only this helper, and the caller's later checks still run.
void ExpectFreshChain(Scenario& s) {
  ASSERT_EQ(s.placer().placedRails.size(), 2u);
  for (const PlacedRailPtr& e : s.placer().placedRails) {
    EXPECT_EQ((std::vector<float>{e->height, e->width, e->ClickX, e->ClickZ}),
              (std::vector<float>{0, 3, 0, 3}));
  }
}

TEST(Lifecycle, AWinCountsShowsTheLevelAndBuildsAgainFourSecondsLater) {
  Scenario s(7);
  s.Step();
  EXPECT_EQ(s.game().LevelNum->text, "Level 1")
      << "the scene's text, untouched before the first win";
  EXPECT_NE(GameStateJson(s.scene(), 7).find("\"level_text\":\"Level 1\""), std::string::npos);
  const LevelSnapshot before = Snap(s);
  s.game().OnWin.Invoke();
  EXPECT_EQ(s.game().LevelNum->text, "Level 2");
  EXPECT_EQ(s.LogCount("Win"), 1);
  // Four seconds at 60 frames a second are 240 frames: after 239 steps the old finish record is
  // still there, and the next step replaces it.
  s.Step(239);
  EXPECT_EQ(s.placer().endRail.get(), before.finish) << "the old level stays during the wait";
  s.Step();
  EXPECT_NE(s.placer().endRail.get(), before.finish);
  EXPECT_EQ(s.game().OnStart.raisedCount(), before.starts + 1);
  ExpectFreshChain(s);
  EXPECT_EQ(s.scene().CountWithTag("Drill"), 1u);
  EXPECT_EQ(s.scene().CountWithTag("train"), 1u);
  // This win is raised on the rebuilt level, so the number has to survive the build: 1, 2, then 3.
  s.game().OnWin.Invoke();
  EXPECT_EQ(s.game().LevelNum->text, "Level 3");
}

TEST(Lifecycle, ALossHidesTheTrainAtOnceAndKeepsTheLevelNumber) {
  Scenario s(8);
  s.Step();
  // This raw pointer is used only until the rebuild; the last check asks TrainSpawned again.
  GameObject* train = s.game().TrainSpawned.Get();
  ASSERT_NE(train, nullptr);
  s.game().OnLoose.Invoke();
  EXPECT_FALSE(train->activeSelf());
  EXPECT_EQ(s.LogCount("Loose"), 1);
  const LevelSnapshot before = Snap(s);
  s.Step(240);
  EXPECT_NE(s.placer().endRail.get(), before.finish);
  EXPECT_EQ(s.game().levelnum, 1);
  EXPECT_EQ(s.game().LevelNum->text, "Level 1");
  ExpectFreshChain(s);
  EXPECT_TRUE(s.game().TrainSpawned->activeSelf());
}

TEST(Lifecycle, RestartRebuildsTheSameBlocksNextFrameWithoutOnStart) {
  Scenario s(9);
  s.Step();
  const auto blocks = s.builder().wallsPlaced.size();
  // A copy, so that the check after the rebuild compares old cells with new ones and not the
  // builder's grid with itself.
  const MazeGrid grid = s.builder().data;
  const LevelSnapshot before = Snap(s);
  s.game().Restart();
  // Restart logs the same "Win" line as a won level, yet neither raises OnStart nor moves the
  // level number.
  EXPECT_EQ(s.LogCount("Win"), 1);
  EXPECT_EQ(s.placer().endRail.get(), before.finish);
  s.Step();
  EXPECT_NE(s.placer().endRail.get(), before.finish);
  EXPECT_EQ(s.game().OnStart.raisedCount(), before.starts);
  EXPECT_EQ(s.builder().data.cells, grid.cells);
  EXPECT_EQ(s.builder().wallsPlaced.size(), blocks);
  ExpectFreshChain(s);
  EXPECT_EQ(s.game().levelnum, 1);
}

TEST(Lifecycle, TwoWinsWithinTheWaitBuildTwiceAndCountTwice) {
  Scenario s(10);
  s.Step();
  const uint64_t starts = s.game().OnStart.raisedCount();
  s.game().OnWin.Invoke();
  s.Step(30);
  s.game().OnWin.Invoke();
  // Each win runs its own wait: the first build comes at frame 240 and the second at 270, which is
  // 30 + 240.
  s.Step(240);
  EXPECT_EQ(s.game().OnStart.raisedCount(), starts + 2);
  EXPECT_EQ(s.game().levelnum, 3);
  EXPECT_EQ(s.scene().CountWithTag("Start Pos"), 1u);
  EXPECT_EQ(s.scene().CountWithTag("Drill"), 1u);
}

TEST(Lifecycle, WinWithZeroSecondsBuildsNextFrameWithoutCounting) {
  Scenario s(11);
  s.Step();
  const LevelSnapshot before = Snap(s);
  // The level number moves on OnWin, so a direct call of Win ends the level without counting it
  // there.
  s.game().Win(0);
  s.Step();
  EXPECT_NE(s.placer().endRail.get(), before.finish);
  EXPECT_EQ(s.game().OnStart.raisedCount(), before.starts + 1);
  EXPECT_EQ(s.game().levelnum, 1);
}

TEST(Lifecycle, TheLevelEndDropsRunTimeCollisionListenersOnly) {
  Scenario s(12);
  s.Step();
  int runtimeCalls = 0, boundCalls = 0;
  s.game().CollideMesh.AddListener(ObjectRef{}, [&](Vec3, float) { ++runtimeCalls; });
  s.game().CollideMesh.BindWithScene(ObjectRef{}, [&](Vec3, float) { ++boundCalls; });
  s.game().Win(0);
  s.Step();
  // The event is raised only after the level end, so zero calls means that the listener was
  // dropped, not that it was never reached.
  s.game().CollideMesh.Invoke({}, 1.0f);
  EXPECT_EQ(runtimeCalls, 0);
  EXPECT_EQ(boundCalls, 1);
}

TEST(Lifecycle, AMissingDrillDoesNotStopTheLevelEnd) {
  Scenario s(13);
  s.Step();
  // The level end has to cope with finding no drill to clear away, and the next build still makes
  // exactly one.
  s.scene().Remove(s.scene().FindWithTag("Drill"));
  s.game().Win(0);
  s.Step();
  EXPECT_EQ(s.scene().CountWithTag("Drill"), 1u);
  ExpectFreshChain(s);
}

}  // namespace
}  // namespace rf::testing
