// The sounds a played game asks for, read from its scene after each frame.
#include <gtest/gtest.h>

#include "frontend/core/sound_watcher.h"
#include "game/ui_manager.h"
#include "session/game_state.h"
#include "support/scenario.h"

namespace rf {
namespace {

using testing::Scenario;

struct Heard {
  int coins = 0, wins = 0, losses = 0, rails = 0;
  int drillFrames = 0, waterFrames = 0;
};

Heard PlayAndListen(Scenario& s, AutoplayMode mode, int frames) {
  Autoplayer player(mode);
  SoundWatcher watcher;
  Heard heard;
  for (int i = 0; i < frames; ++i) {
    s.Play(player, 1);
    const SoundCues cues = watcher.Watch(s.scene());
    heard.coins += cues.coin;
    heard.wins += cues.win;
    heard.losses += cues.loss;
    heard.rails += cues.rail;
    heard.drillFrames += cues.drillMoving;
    heard.waterFrames += cues.waterMoving;
  }
  return heard;
}

TEST(SoundWatcher, AWonGameChimesForEveryWinCoinAndRailAndHearsTheDrillAndWater) {
  Scenario s(7);
  const Heard heard = PlayAndListen(s, AutoplayMode::Shortest, 60 * 40);
  const GameManager& game = s.game();
  ASSERT_GT(game.levelsWon, 1);
  EXPECT_EQ(heard.wins, game.levelsWon);
  EXPECT_EQ(heard.losses, game.levelsLost);
  const int coins = UIManager::Instance(s.scene())->Coins;
  ASSERT_GT(coins, 0);
  // Two coins taken in one frame chime once.
  EXPECT_GT(heard.coins, 0);
  EXPECT_LE(heard.coins, coins);
  // Every level's chain is drawn cell by cell, so there are more rail sounds than levels.
  EXPECT_GT(heard.rails, 2 * game.levelsWon);
  EXPECT_GT(heard.drillFrames, 60);
  EXPECT_GT(heard.waterFrames, 30);
  // Between levels nothing drives: the loops are not heard all the time.
  EXPECT_LT(heard.drillFrames + heard.waterFrames, 60 * 40);
}

TEST(SoundWatcher, ALostGameSoundsEveryLoss) {
  Scenario s(7);
  const Heard heard = PlayAndListen(s, AutoplayMode::Cross, 60 * 30);
  ASSERT_GT(s.game().levelsLost, 0);
  EXPECT_EQ(heard.losses, s.game().levelsLost);
  EXPECT_EQ(heard.wins, s.game().levelsWon);
}

// The game played with the watcher listening and without it ends in the same state and log.
TEST(SoundWatcher, ListeningLeavesTheGameAsItWas) {
  Scenario listened(11);
  Scenario alone(11);
  PlayAndListen(listened, AutoplayMode::Shortest, 60 * 20);
  Autoplayer player(AutoplayMode::Shortest);
  alone.Play(player, 60 * 20);
  EXPECT_EQ(GameStateJson(listened.scene(), 11), GameStateJson(alone.scene(), 11));
  EXPECT_EQ(listened.LogLines(), alone.LogLines());
}

TEST(SoundWatcher, CoinsSavedBeforeTheFirstFrameDoNotChimeButNewOnesDo) {
  Scenario s(7);
  s.Step();
  UIManager& counter = *UIManager::Instance(s.scene());
  counter.Coins = 5;
  SoundWatcher watcher;
  EXPECT_FALSE(watcher.Watch(s.scene()).coin);
  EXPECT_FALSE(watcher.Watch(s.scene()).coin);
  counter.Coins = 6;
  EXPECT_TRUE(watcher.Watch(s.scene()).coin);
  EXPECT_FALSE(watcher.Watch(s.scene()).coin);
}

// Two refused moves with the finger down, each heard once however long the finger stays.
TEST(SoundWatcher, ARefusedMoveIsHeardOnce) {
  Scenario s(7);
  s.UseMaze({"#######", "#.....#", "#.....#", "#.....#", "#.....#", "#.....#", "#######"}, 2);
  SoundWatcher watcher;
  int refused = 0;
  const auto hold = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      s.Step();
      refused += watcher.Watch(s.scene()).refused;
    }
  };
  s.Down({0, 3});
  hold(3);
  s.Move({1, 3});
  hold(3);
  EXPECT_EQ(refused, 0);
  s.Move({2, 4});  // diagonal
  hold(20);
  EXPECT_EQ(refused, 1);
  s.Move({3, 3});  // two rows on
  hold(20);
  EXPECT_EQ(refused, 2);
}

TEST(PlayCues, ARefusalPlaysItsSound) {
  const SoundBank bank;
  Mixer mixer(bank);
  SoundCues cues;
  cues.refused = true;
  PlayCues(cues, mixer);
  EXPECT_EQ(mixer.activeVoices(), 1);
}

TEST(PlayCues, StartsTheShotsAndSetsTheLoops) {
  const SoundBank bank;
  Mixer mixer(bank);
  SoundCues cues;
  cues.coin = cues.rail = true;
  cues.drillMoving = true;
  PlayCues(cues, mixer);
  EXPECT_EQ(mixer.activeVoices(), 2);
  EXPECT_TRUE(mixer.looping(Sound::DrillLoop));
  EXPECT_FALSE(mixer.looping(Sound::WaterLoop));
  PlayCues(SoundCues{}, mixer);
  EXPECT_EQ(mixer.activeVoices(), 2);  // one-shots play out; only the loops follow the cues
  EXPECT_FALSE(mixer.looping(Sound::DrillLoop));
}

}  // namespace
}  // namespace rf
