// The level's banner: how the level ended, from the frame it ended until the next maze.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/core/hud_banner.h"
#include "support/scenario.h"

namespace rf {
namespace {

using testing::Scenario;

// Filled by PlayAndWatch. A frame number stays -1 when its event never came, which is why the test
// asserts on them before comparing them.
struct Shown {
  int firstFrame = -1;  // frames counted from the start of play
  int lastFrame = -1;
  int frameEnded = -1;  // the frame the level was won or lost
  int frameRebuilt = -1;
  std::vector<std::string> texts;
};

// The first Watch comes before any play, so the watcher has seen the level still running; a level
// already over at its first Watch gets no banner.
Shown PlayAndWatch(Scenario& s, int frames) {
  Autoplayer player(AutoplayMode::Cross);
  BannerWatcher watcher;
  Shown shown;
  watcher.Watch(s.scene());
  const auto finish = s.placer().endRail;
  for (int frame = 1; frame <= frames; ++frame) {
    s.Play(player, 1);
    const std::optional<Banner>& banner = watcher.Watch(s.scene());
    if (shown.frameEnded < 0 && s.game().levelsWon + s.game().levelsLost > 0)
      shown.frameEnded = frame;
    // A new maze is recognised by the placer holding a different end rail from the one noted
    // before play.
    if (shown.frameRebuilt < 0 && s.placer().endRail != finish)
      shown.frameRebuilt = frame;
    // Watching goes on for 30 frames after the rebuild, so a banner that lingers or returns there
    // moves lastFrame and fails the test.
    if (shown.frameRebuilt > 0 && frame > shown.frameRebuilt + 30)
      break;  // the next maze has begun, and nothing ended in it yet
    if (!banner)
      continue;
    if (shown.firstFrame < 0)
      shown.firstFrame = frame;
    shown.lastFrame = frame;
    // Only a change of text is recorded, so a steady banner leaves exactly one entry however many
    // frames it lasts.
    if (shown.texts.empty() || shown.texts.back() != banner->text)
      shown.texts.push_back(banner->text);
  }
  return shown;
}

TEST(HudBanner, NamesHowTheLevelEndedUntilTheNextMaze) {
  struct Case {
    const char* name;
    std::vector<std::string> maze;
    int finishColumn;
    std::string text;
  };
  const Case cases[] = {
      {"the water meets the crossing",
       {"#######", "#.....#", "#.....#", "#.....#", "#.....#", "#.....#", "#######"},
       2,
       "Your path crosses itself"},
      {"the drill heads into a dead end",
       {"#######", "#.....#", "#.#.#.#", "#.#.#.#", "#.###.#", "#.....#", "#######"},
       1,
       "Dead end"},
      {"the water reaches the finish",
       {"#######", "#.....#", "#.###.#", "#.#.#.#", "#.#.#.#", "#.....#", "#######"},
       3,
       "Level 1 complete"},
  };
  // The same Cross player drives each case; the maze and the finish column alone decide how the
  // level ends.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(7);
    s.UseMaze(c.maze, c.finishColumn);
    const Shown shown = PlayAndWatch(s, 60 * 16);
    ASSERT_GT(shown.frameEnded, 0);
    ASSERT_GT(shown.frameRebuilt, shown.frameEnded);
    EXPECT_EQ(shown.texts, std::vector<std::string>{c.text});
    // The banner covers the ending frame but not the rebuild frame: a level ended at frame 300 and
    // rebuilt at 540 shows it from 300 to 539.
    EXPECT_EQ(shown.firstFrame, shown.frameEnded);
    EXPECT_EQ(shown.lastFrame, shown.frameRebuilt - 1);
    // The level's 4-second wait, to the frame.
    EXPECT_NEAR(shown.frameRebuilt - shown.frameEnded, 4 * 60, 2);
  }
}

TEST(HudBanner, AWinNamesTheLevelWonAndTheLevelTextTheNextOne) {
  Scenario s(7);
  s.UseMaze({"#######", "#.....#", "#.###.#", "#.#.#.#", "#.#.#.#", "#.....#", "#######"}, 3);
  BannerWatcher watcher;
  Autoplayer player(AutoplayMode::Shortest);
  // Stops on the first frame with a banner, or after 720 frames, when the assertion below fails.
  for (int frame = 0; frame < 60 * 12 && !watcher.banner(); ++frame) {
    s.Play(player, 1);
    watcher.Watch(s.scene());
  }
  ASSERT_TRUE(watcher.banner());
  EXPECT_EQ(watcher.banner()->kind, BannerKind::Won);
  EXPECT_EQ(watcher.banner()->level, 1);
  // The level text has already moved on while the banner still names level 1.
  EXPECT_EQ(s.game().LevelNum->text, "Level 2");
}

TEST(HudBanner, RetryDuringTheWaitTakesTheBannerAwayAtOnce) {
  Scenario s(7);
  s.UseMaze({"#######", "#.....#", "#.....#", "#.....#", "#.....#", "#.....#", "#######"}, 2);
  BannerWatcher watcher;
  Autoplayer player(AutoplayMode::Cross);
  for (int frame = 0; frame < 60 * 12 && !watcher.banner(); ++frame) {
    s.Play(player, 1);
    watcher.Watch(s.scene());
  }
  ASSERT_TRUE(watcher.banner());
  s.game().Retry();
  // One step after Retry is enough to clear the banner, without sitting out the 4-second wait.
  s.Step();
  EXPECT_FALSE(watcher.Watch(s.scene()));
}

TEST(HudBanner, ALevelThatEndedBeforeTheWatchGetsNoBanner) {
  Scenario s(7);
  s.UseMaze({"#######", "#.....#", "#.....#", "#.....#", "#.....#", "#.....#", "#######"}, 2);
  Autoplayer player(AutoplayMode::Cross);
  for (int frame = 0; frame < 60 * 12 && s.game().levelsLost == 0; ++frame)
    s.Play(player, 1);
  ASSERT_EQ(s.game().levelsLost, 1);
  BannerWatcher watcher;
  // 30 frames is far below the wait of about 240, so the lost level is still on the board
  // throughout.
  for (int frame = 0; frame < 30; ++frame) {
    s.Play(player, 1);
    EXPECT_FALSE(watcher.Watch(s.scene()));
  }
}

}  // namespace
}  // namespace rf
