// Zoom and pan by hand on a board the camera follows, and the two-finger rule: two fingers
// never lay rail or free the drill, and the rules' input gate still counts every touch.
#include <gtest/gtest.h>

#include <cmath>

#include "drill/drill_controller.h"
#include "frontend/core/board_gestures.h"
#include "game/game_manager.h"
#include "rails/rails_placer.h"
#include "scenery/board_camera.h"
#include "session/cell_pointer.h"
#include "session/run_session.h"

namespace rf {
namespace {

// A 31 x 31 board on a 720 x 1280 window of the same pixels, past its first whole-board second.
struct Fixture {
  explicit Fixture(int side = 31) : run(Options(side), {}) {
    EXPECT_FALSE(run.Prepare());
    run.Start();
    run.BeginFrame();
    router = std::make_unique<InputRouter>(run.touches());
    gestures = std::make_unique<BoardGestures>(*router, run.scene());
    Step(120);
  }
  static RunOptions Options(int side) {
    auto parsed = ParseOptions({"--headless", "--seed", "11", "--rows", std::to_string(side),
                                "--cols", std::to_string(side)});
    return std::get<RunOptions>(parsed);
  }
  // Plays frames; the input given since the last one is the first frame's, as in the window.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      run.Step(0.0);
      run.BeginFrame();
    }
  }
  Vec2 Cell(int row, int col) { return CellScreenPoint(run.scene(), row, col); }
  size_t Chain() {
    return GameManager::Instance(run.scene())->railsPlacer.Get()->placedRails.size();
  }
  DrillController& Drill() {
    return *run.scene().FindWithTag("Drill")->GetBehaviour<DrillController>();
  }
  Vec3 CameraAt() { return run.scene().mainCamera()->transform().position(); }
  float CellPx() {
    const BoardCamera& framing =
        *run.scene().mainCamera()->gameObject().GetBehaviour<BoardCamera>();
    return MeasureView(*run.scene().mainCamera(), run.scene().screenSize(), 1.0f, framing.rows,
                       framing.cols)
        .cellPx;
  }
  int TouchesDown() {
    int n = 0;
    for (const Touch& t : run.scene().input().touches)
      n += t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled;
    return n;
  }

  RunSession run;
  std::unique_ptr<InputRouter> router;
  std::unique_ptr<BoardGestures> gestures;
};

TEST(BoardGestures, TwoFingersBeforeAnyRailPanAndPinchAndLayNothing) {
  Fixture f;
  ASSERT_EQ(f.Chain(), 2u);            // the two start records
  f.gestures->Press(1, f.Cell(0, 3));  // on the start cell: no rail
  f.Step(2);
  const Vec3 camera = f.CameraAt();
  const float cell = f.CellPx();
  f.gestures->Press(2, {500, 900});
  EXPECT_TRUE(f.gestures->pinching());
  f.Step();
  EXPECT_EQ(f.TouchesDown(), 0);  // the first touch was taken back
  // Both fingers drag up the screen across many cells, spreading apart.
  for (int i = 1; i <= 20; ++i) {
    const float y = static_cast<float>(i) * 20.0f;
    f.gestures->Move(1, {200.0f, 1000.0f - y});
    f.gestures->Move(2, {500.0f + y * 0.5f, 900.0f - y});
    f.Step();
    EXPECT_EQ(f.TouchesDown(), 0);
  }
  f.gestures->Release(1, {0, 0});
  f.gestures->Release(2, {0, 0});
  const Vec3 drillBefore = f.Drill().transform().position();
  f.Step(60);
  EXPECT_EQ(f.Chain(), 2u);
  EXPECT_FALSE(f.Drill().fingerUp);
  EXPECT_EQ(f.Drill().transform().position(), drillBefore);
  EXPECT_NE(f.CameraAt(), camera);  // the board moved
  EXPECT_GT(f.CellPx(), cell);      // and was zoomed in
}

TEST(BoardGestures, ASecondFingerWhileDrawingIsATouchTheGateCounts) {
  Fixture f;
  f.gestures->Press(1, f.Cell(0, 3));
  f.Step(2);
  f.gestures->Move(1, f.Cell(1, 3));
  f.Step(3);
  ASSERT_EQ(f.Chain(), 3u);  // rail is being drawn
  f.gestures->Press(2, f.Cell(1, 4));
  EXPECT_FALSE(f.gestures->pinching());
  f.Step(2);
  EXPECT_EQ(f.TouchesDown(), 2);
  // The second finger moving over a neighbour of the head lays nothing: the pointer is the first's.
  f.gestures->Move(2, f.Cell(1, 4));
  f.Step(3);
  EXPECT_EQ(f.Chain(), 3u);
  // The first finger lifts: two touches in that frame, so the drill is not freed.
  f.gestures->Release(1, f.Cell(1, 3));
  f.Step();
  EXPECT_FALSE(f.Drill().fingerUp);
  f.Step(20);
  EXPECT_FALSE(f.Drill().fingerUp);
  // The last finger lifting is a single touch that ends: the rules free the drill.
  f.gestures->Release(2, f.Cell(1, 4));
  f.Step();
  EXPECT_TRUE(f.Drill().fingerUp);
}

TEST(BoardGestures, TheWheelZoomsAboutThePointerWithinAFingertipsSize) {
  Fixture f;
  const Vec2 at{300, 700};
  const Vec2 ground = GroundPoint(*f.run.scene().mainCamera(), f.run.scene().screenSize(), at);
  const float cell = f.CellPx();
  f.gestures->Wheel(2, at);
  EXPECT_NEAR(f.CellPx(), cell / (BoardGestures::kWheelStep * BoardGestures::kWheelStep), 0.05f);
  const Vec2 still = GroundPoint(*f.run.scene().mainCamera(), f.run.scene().screenSize(), at);
  EXPECT_NEAR(still.x, ground.x, 1e-3f);
  EXPECT_NEAR(still.y, ground.y, 1e-3f);
  f.gestures->Wheel(-40, at);  // as far out as it goes
  EXPECT_GE(f.CellPx(), 44.0f);
  EXPECT_LT(f.CellPx(), 45.0f);
}

TEST(BoardGestures, TheRightButtonPansOnlyWhileNoFingerIsOnTheBoard) {
  Fixture f;
  Vec3 before = f.CameraAt();
  f.gestures->PanButton(true, {360, 600});
  f.gestures->PanMove({360, 800});
  EXPECT_NE(f.CameraAt(), before);
  f.gestures->PanButton(false, {360, 800});
  f.gestures->Press(1, f.Cell(0, 3));
  before = f.CameraAt();
  f.gestures->PanButton(true, {360, 600});
  f.gestures->PanMove({360, 800});
  EXPECT_EQ(f.CameraAt(), before);
}

TEST(BoardGestures, OnABoardShownWholeTwoFingersAreTwoTouchesAsBefore) {
  Fixture f(7);
  f.gestures->Press(1, f.Cell(0, 3));
  f.Step();
  f.gestures->Press(2, {700, 1240});
  EXPECT_FALSE(f.gestures->pinching());
  f.Step();
  EXPECT_EQ(f.TouchesDown(), 2);
}

}  // namespace
}  // namespace rf
