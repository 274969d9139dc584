// Boards larger than the screen at a fingertip's cell size, played by drag through the camera
// that follows the play: the built-in player and a script address cells by row and column, and
// no cell a finger draws on is ever smaller than a fingertip.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "game/game_manager.h"
#include "platform/camera.h"
#include "rails/rails_placer.h"
#include "scenery/board_camera.h"
#include "session/cell_pointer.h"
#include "session/run_session.h"
#include "support/temp_folder.h"

namespace rf {
namespace {

using testing::TempFolder;

RunOptions Options(std::vector<std::string> args) {
  auto parsed = ParseOptions(args);
  EXPECT_TRUE(std::holds_alternative<RunOptions>(parsed));
  return std::get<RunOptions>(parsed);
}

bool FingerDown(const Scene& scene) {
  for (const Touch& touch : scene.input().touches) {
    if (touch.phase != TouchPhase::Ended && touch.phase != TouchPhase::Cancelled)
      return true;
  }
  return false;
}

BoardView ViewOf(Scene& scene) {
  const BoardCamera& framing = *scene.mainCamera()->gameObject().GetBehaviour<BoardCamera>();
  return MeasureView(*scene.mainCamera(), scene.screenSize(), framing.pixelDensity, framing.rows,
                     framing.cols);
}

struct PlayCase {
  int side;
  const char* screen;
  int frames;  // enough for the first level to be won
};

void PrintTo(const PlayCase& c, std::ostream* out) {
  *out << c.side << " x " << c.side << " on " << c.screen;
}

class FollowedPlay : public ::testing::TestWithParam<PlayCase> {};

TEST_P(FollowedPlay, TheBuiltInPlayerWinsWithFingertipCellsUnderEveryTouch) {
  const PlayCase& c = GetParam();
  const std::string side = std::to_string(c.side);
  RunSession run(Options({"--headless", "--seed", "11", "--rows", side, "--cols", side,
                          "--autoplay", "--screen", c.screen}),
                 {});
  ASSERT_FALSE(run.Prepare());
  const ScreenOption screen = run.options().screen;
  run.Start({screen.pixelWidth(), screen.pixelHeight()});
  ASSERT_TRUE(BoardFollowed(run.scene()));
  int framesDown = 0, smallestRows = c.side;
  for (int frame = 0; frame < c.frames && GameManager::Instance(run.scene())->levelsWon == 0;
       ++frame) {
    run.BeginFrame();
    run.Step(0.0);
    const BoardView view = ViewOf(run.scene());
    smallestRows = std::min(smallestRows, view.lastRow - view.firstRow + 1);
    if (!FingerDown(run.scene()))
      continue;
    ++framesDown;
    ASSERT_GE(view.cellPx, 44.0f) << "frame " << run.frame();
  }
  EXPECT_EQ(GameManager::Instance(run.scene())->levelsWon, 1);
  EXPECT_EQ(GameManager::Instance(run.scene())->levelsLost, 0);
  EXPECT_GT(framesDown, c.side);    // the path was drawn by a finger, cell by cell
  EXPECT_LT(smallestRows, c.side);  // and the view showed a part of the board
}

INSTANTIATE_TEST_SUITE_P(
    Boards, FollowedPlay,
    ::testing::Values(PlayCase{31, "720x1280", 6000}, PlayCase{31, "390x844@3", 6000},
                      PlayCase{101, "720x1280", 30000}, PlayCase{101, "390x844@3", 30000}),
    [](const ::testing::TestParamInfo<PlayCase>& info) {
      std::string name = std::to_string(info.param.side) + "on" + std::string(info.param.screen);
      for (char& c : name) {
        if (c == '@' || c == '.')
          c = '_';
      }
      return name;
    });

TEST(FollowedPlay, ABoardThatFitsIsShownWholeAndStill) {
  RunSession run(Options({"--headless", "--seed", "11", "--autoplay"}), {});
  ASSERT_FALSE(run.Prepare());
  run.Start();
  const Vec3 placed = run.scene().mainCamera()->transform().position();
  for (int frame = 0; frame < 600; ++frame) {
    run.BeginFrame();
    run.Step(0.0);
    ASSERT_EQ(run.scene().mainCamera()->transform().position(), placed);
  }
  EXPECT_FALSE(BoardFollowed(run.scene()));
  const BoardView view = ViewOf(run.scene());
  EXPECT_GE(view.cellPx, 44.0f);
  EXPECT_EQ(view.firstRow, 0);
  EXPECT_EQ(view.lastRow, 6);
  EXPECT_EQ(view.firstCol, 0);
  EXPECT_EQ(view.lastCol, 6);
}

// After the finger lifts, the pointer stays over the ground it left while the view moves (the
// rails placer tests it every step): panning the board under it lays no rail.
TEST(FollowedPlay, TheBoardMovingUnderALiftedPointerLaysNoRail) {
  RunSession run(
      Options({"--headless", "--seed", "11", "--rows", "31", "--cols", "31", "--autoplay"}), {});
  ASSERT_FALSE(run.Prepare());
  run.Start();
  auto step = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      run.BeginFrame();
      run.Step(0.0);
    }
  };
  // The player has drawn a way into the board, clear of its edges: stop it there by lifting.
  const RailsPlacer& placer = *GameManager::Instance(run.scene())->railsPlacer.Get();
  while (placer.placedRails.size() < 30)
    step(1);
  run.touches().Up(TouchDriver::kPrimary);
  step(1);
  const int row = static_cast<int>(placer.placedRails.back()->ClickX);
  const int col = static_cast<int>(placer.placedRails.back()->ClickZ);
  run.touches().Hover(CellScreenPoint(run.scene(), row, col));
  const size_t laid = placer.placedRails.size();
  BoardCamera& framing = *run.scene().mainCamera()->gameObject().GetBehaviour<BoardCamera>();
  // The board slides by one cell at a time, each way and back: a pointer left at its screen
  // point would come over every open neighbour of the cell it was lifted over.
  for (auto [dr, dc] :
       {std::pair{1, 0}, {-1, 0}, {-1, 0}, {1, 0}, {0, 1}, {0, -1}, {0, -1}, {0, 1}}) {
    const Vec2 pointer = run.scene().input().pointer;
    const Vec2 here = CellScreenPoint(run.scene(), row, col);
    const Vec2 there = CellScreenPoint(run.scene(), row + dr, col + dc);
    framing.PanBy({pointer.x + there.x - here.x, pointer.y + there.y - here.y}, pointer);
    run.scene().Step(0.02f);  // one physics step of the pointer test, without the player
  }
  EXPECT_EQ(placer.placedRails.size(), laid);
}

// A scripted finger names cells by row and column and stays on the cell it names while the
// view follows it; it moves on slowly enough (a cell every third of a second) that a finger
// left where it was put would slide onto other cells.
TEST(FollowedPlay, AScriptAddressesCellsByRowAndColumnThroughTheMovingView) {
  TempFolder folder;
  std::string script = "120 down 0 3\n140 move 1 3\n";
  std::vector<Cell> expected{{0, 3}, {0, 3}, {1, 3}};
  for (int col = 4, frame = 160; col <= 26; ++col, frame += 20) {  // row 1 is a corridor
    script += std::to_string(frame) + " move 1 " + std::to_string(col) + "\n";
    expected.push_back({1, col});
  }
  const std::filesystem::path path = folder.path() / "drag.txt";
  std::ofstream(path) << script;
  RunSession run(Options({"--headless", "--seed", "11", "--rows", "31", "--cols", "31", "--script",
                          path.string()}),
                 {});
  ASSERT_FALSE(run.Prepare());
  run.Start();
  int columnsInView = 31;
  for (int frame = 0; frame < 160 + 23 * 20; ++frame) {
    run.BeginFrame();
    run.Step(0.0);
    const BoardView view = ViewOf(run.scene());
    columnsInView = std::min(columnsInView, view.lastCol - view.firstCol + 1);
    if (FingerDown(run.scene())) {
      ASSERT_GE(view.cellPx, 44.0f) << "frame " << run.frame();
    }
  }
  std::vector<Cell> chain;
  for (const PlacedRailPtr& entry :
       GameManager::Instance(run.scene())->railsPlacer.Get()->placedRails)
    chain.push_back({static_cast<int>(entry->ClickX), static_cast<int>(entry->ClickZ)});
  EXPECT_EQ(chain, expected);
  EXPECT_LT(columnsInView, 26);  // the view moved along with the finger
}

}  // namespace
}  // namespace rf
