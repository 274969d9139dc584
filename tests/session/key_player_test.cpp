// The board played by keys: which cell each arrow points at on the screen, steps the rails placer
// takes or refuses as it would a finger's, presses quicker than the physics steps, and Enter
// letting the drill go.
#include "session/key_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drill/drill_controller.h"
#include "session/cell_pointer.h"
#include "support/scenario.h"

namespace rf::testing {
namespace {

// Blocks at (2, 3) and (3, 5); the border is wall whatever the rows say.
const std::vector<std::string> kMaze = {
    ".......",  //
    ".......",  //
    "...#...",  //
    ".....#.",  //
    ".......",  //
    ".......",  //
    ".......",  //
};

DrillController& TheDrill(Scenario& s) {
  return *s.scene().FindWithTag("Drill")->GetBehaviour<DrillController>();
}

TEST(KeyboardPlay, ArrowsPointAtTheNeighbourTheScreenShowsThatWay) {
  Scenario s;
  s.UseMaze(kMaze, 3);
  // The finish is at the top of the screen: rows run up it, and columns to the left.
  EXPECT_EQ(NeighbourOnScreen(s.scene(), {2, 2}, Key::Up), (Cell{3, 2}));
  EXPECT_EQ(NeighbourOnScreen(s.scene(), {2, 2}, Key::Down), (Cell{1, 2}));
  EXPECT_EQ(NeighbourOnScreen(s.scene(), {2, 2}, Key::Left), (Cell{2, 3}));
  EXPECT_EQ(NeighbourOnScreen(s.scene(), {2, 2}, Key::Right), (Cell{2, 1}));
  const Vec2 centre = CellScreenPoint(s.scene(), 2, 2);
  EXPECT_LT(CellScreenPoint(s.scene(), 3, 2).y, centre.y);
  EXPECT_LT(CellScreenPoint(s.scene(), 2, 3).x, centre.x);
  EXPECT_EQ(NeighbourOnScreen(s.scene(), {2, 2}, Key::Enter), std::nullopt);
}

struct StepCase {
  const char* name;
  std::vector<Key> presses;  // one at a time, three frames apart
  std::vector<Cell> drawn;   // the chain after its two start entries
};

TEST(KeyboardPlay, StepsAreTakenAndRefusedAsAFingersAre) {
  const StepCase cases[] = {
      {"toward the border wall", {Key::Right}, {}},
      {"off the board", {Key::Down}, {}},
      {"into a block", {Key::Up, Key::Up}, {{1, 3}}},
      {"round the block",
       {Key::Up, Key::Right, Key::Up, Key::Up},
       {{1, 3}, {1, 2}, {2, 2}, {3, 2}}},
      {"back onto the cell before the head", {Key::Up, Key::Left, Key::Right}, {{1, 3}, {1, 4}}},
      {"into the border from inside",
       {Key::Up, Key::Right, Key::Right, Key::Right},
       {{1, 3}, {1, 2}, {1, 1}}},
      {"on after a refused step", {Key::Up, Key::Up, Key::Left}, {{1, 3}, {1, 4}}},
  };
  for (const StepCase& c : cases) {
    Scenario s;
    s.UseMaze(kMaze, 3);
    KeyboardPlayer keys;
    for (Key key : c.presses)
      s.PlayKeys(keys, {key});
    std::vector<Cell> expected{{0, 3}, {0, 3}};
    expected.insert(expected.end(), c.drawn.begin(), c.drawn.end());
    EXPECT_EQ(s.ChainCells(), expected) << c.name;
    EXPECT_TRUE(s.touches().IsDown(TouchDriver::kPrimary)) << c.name;
  }
}

TEST(KeyboardPlay, PressesQuickerThanThePhysicsStepsAreAllPlayed) {
  Scenario s;
  s.UseMaze(kMaze, 3);
  KeyboardPlayer keys;
  s.PlayKeys(keys, {Key::Up, Key::Right, Key::Up, Key::Enter}, 12);
  EXPECT_EQ(s.ChainCells(), (std::vector<Cell>{{0, 3}, {0, 3}, {1, 3}, {1, 2}, {2, 2}}));
  EXPECT_TRUE(TheDrill(s).fingerUp);
  EXPECT_FALSE(keys.holdsFinger());
}

TEST(KeyboardPlay, EnterLetsTheDrillGoAsALiftedFingerDoes) {
  Scenario s;
  s.UseMaze(kMaze, 3);
  KeyboardPlayer keys;
  DrillController& drill = TheDrill(s);
  const Vec3 spawn = drill.transform().position();
  s.PlayKeys(keys, {Key::Up});
  s.PlayKeys(keys, {Key::Left}, 60);
  // The keys hold their finger down while drawing: the drill waits, as under a finger.
  EXPECT_TRUE(keys.holdsFinger());
  EXPECT_FALSE(drill.fingerUp);
  EXPECT_EQ(drill.transform().position(), spawn);

  s.PlayKeys(keys, {Key::Enter}, 60);
  EXPECT_FALSE(keys.holdsFinger());
  EXPECT_FALSE(s.touches().IsDown(TouchDriver::kPrimary));
  EXPECT_TRUE(drill.fingerUp);
  EXPECT_NE(drill.transform().position(), spawn);
  EXPECT_GE(drill.count, 2);

  // Drawing on by keys puts the finger down again, and the drill waits at once.
  s.PlayKeys(keys, {Key::Left}, 3);
  EXPECT_FALSE(drill.fingerUp);
  EXPECT_EQ(s.ChainCells().back(), (Cell{1, 5}));
}

TEST(KeyboardPlay, AFingerAlreadyOnTheBoardKeepsIt) {
  Scenario s;
  s.UseMaze(kMaze, 3);
  KeyboardPlayer keys;
  s.Down({0, 3});
  s.PlayKeys(keys, {Key::Up, Key::Up});
  EXPECT_EQ(s.ChainCells(), (std::vector<Cell>{{0, 3}, {0, 3}}));
  EXPECT_FALSE(keys.holdsFinger());
  // Enter lifts only the keys' own finger.
  s.PlayKeys(keys, {Key::Enter});
  EXPECT_TRUE(s.touches().IsDown(TouchDriver::kPrimary));
}

TEST(KeyboardPlay, TheFingerStaysOnItsCellWhenTheViewChanges) {
  Scenario s;
  s.UseMaze(kMaze, 3);
  KeyboardPlayer keys;
  s.PlayKeys(keys, {Key::Up});
  const Vec2 before = CellScreenPoint(s.scene(), 1, 3);
  // A landscape screen frames the board afresh: every cell shows somewhere else.
  s.scene().SetScreenSize({1280.0f, 720.0f});
  s.PlayKeys(keys, {}, 3);
  ASSERT_NE(CellScreenPoint(s.scene(), 1, 3), before);
  EXPECT_EQ(s.scene().input().pointer, CellScreenPoint(s.scene(), 1, 3));
  s.PlayKeys(keys, {Key::Right});
  EXPECT_EQ(s.ChainCells().back(), (Cell{1, 2}));
}

}  // namespace
}  // namespace rf::testing
