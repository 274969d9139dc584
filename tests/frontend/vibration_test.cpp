// The page's vibrations for what happened in a frame.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/core/vibration.h"

namespace rf {
namespace {

// Hands VibrationFor hand-set cues with a volume and compares the whole returned pattern, so one
// changed number or extra pulse fails. Two cues in a frame must give one pattern, not a mix: the
// refusal's {30} beats the coin's {15}, and the win's pattern beats the coin's.
TEST(Vibration, ARefusedMoveACoinAWinAndALossAreFeltUnlessMuted) {
  SoundCues coin, win, loss, refused, drive, coinAndWin, coinAndRefused;
  coin.coin = true;
  refused.refused = true;
  coinAndRefused.coin = coinAndRefused.refused = true;
  win.win = true;
  loss.loss = true;
  drive.rail = drive.drillMoving = drive.waterMoving = true;
  coinAndWin.coin = coinAndWin.win = true;
  struct Case {
    const char* name;
    SoundCues cues;
    // Only zero mutes: the loss at volume 1 still expects its full {160}.
    int volume;
    std::vector<int> pattern;
  };
  const Case cases[] = {
      {"a coin", coin, 80, {15}},
      {"a win", win, 80, {40, 60, 40, 60, 80}},
      {"a loss", loss, 1, {160}},
      {"a refused move", refused, 80, {30}},
      {"a refused move in the frame of a coin", coinAndRefused, 80, {30}},
      {"a coin in the frame of the win", coinAndWin, 100, {40, 60, 40, 60, 80}},
      {"rails and driving are heard, not felt", drive, 80, {}},
      {"muted", coinAndWin, 0, {}},
      {"nothing", SoundCues{}, 80, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VibrationFor(c.cues, c.volume), c.pattern) << c.name;
}

}  // namespace
}  // namespace rf
