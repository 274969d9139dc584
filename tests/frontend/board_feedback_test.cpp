// The board's answers to the player, read from a played game's scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "content/shapes.h"
#include "frontend/core/board_feedback.h"
#include "frontend/core/hud_layout.h"
#include "frontend/core/view_math.h"
#include "game/ui_manager.h"
#include "session/game_state.h"
#include "support/scenario.h"
#include "support/scripted_losses.h"

namespace rf {
namespace {

using testing::kOpenMaze;
using testing::Scenario;

// A block at (2, 3).
const std::vector<std::string> kOneBlock = {"#######", "#.....#", "#..#..#", "#.....#",
                                            "#.....#", "#.....#", "#######"};

std::vector<BoardCell> Cells(const std::vector<Cell>& cells) {
  std::vector<BoardCell> out;
  for (const Cell& c : cells)
    out.push_back({c.row, c.col});
  return out;
}

// A scenario whose feedback watches every frame, as the window's does.
struct Watched {
  explicit Watched(const std::vector<std::string>& maze, int finishColumn = 2) : s(7) {
    s.UseMaze(maze, finishColumn);
    Step();
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      s.Step();
      feedback.Watch(s.scene());
      refusalsSeen += feedback.refusedNow();
    }
  }
  // Touches the start cell and moves over `cells`, holding the finger on the last one.
  void DrawHeld(const std::vector<Cell>& cells) {
    s.Down({0, 3});
    Step(3);
    for (const Cell& c : cells) {
      s.Move(c);
      Step(3);
    }
  }
  template <class Done>
  bool StepUntil(Done done, int limit = 900) {
    for (int i = 0; i < limit; ++i) {
      Step();
      if (done())
        return true;
    }
    return false;
  }
  const BoardFeedbackView& view() const { return feedback.view(); }

  Scenario s;
  BoardFeedback feedback;
  int refusalsSeen = 0;
};

struct PathCase {
  std::vector<Cell> drawn;
  BoardStep headDirection;
};

TEST(BoardFeedback, TheTrackFollowsTheChainsCellsInOrderAndTheHeadShowsItsWay) {
  const PathCase cases[] = {
      {{}, {1, 0}},  // only the start cell: the way the drill comes onto it
      {{{1, 3}, {2, 3}}, {1, 0}},
      {{{1, 3}, {1, 4}}, {0, 1}},
      {{{1, 3}, {1, 2}}, {0, -1}},
      {{{1, 3}, {2, 3}, {2, 4}, {1, 4}}, {-1, 0}},
  };
  for (const PathCase& c : cases) {
    Watched w(kOpenMaze);
    w.DrawHeld(c.drawn);
    std::vector<Cell> expected = {{0, 3}};
    expected.insert(expected.end(), c.drawn.begin(), c.drawn.end());
    ASSERT_EQ(w.s.ChainCells().size(), expected.size() + 1);
    EXPECT_EQ(w.view().track, Cells(expected));
    ASSERT_TRUE(w.view().head.has_value());
    EXPECT_EQ(*w.view().head, Cells({expected.back()}).front());
    EXPECT_EQ(w.view().headDirection, c.headDirection) << c.drawn.size() << " cells";
  }
}

TEST(BoardFeedback, TheTrackShrinksToWhatTheDrillHasStillToDrive) {
  Watched w(kOpenMaze);
  w.DrawHeld({{1, 3}, {2, 3}, {3, 3}, {4, 3}});
  ASSERT_EQ(w.view().track.size(), 5u);
  w.s.Up();
  ASSERT_TRUE(w.StepUntil([&] { return w.view().track.size() <= 2; }));
  const std::vector<BoardCell> left = w.view().track;
  EXPECT_EQ(left.back(), (BoardCell{4, 3}));
  ASSERT_TRUE(w.StepUntil([&] { return w.view().inviting; }));
  EXPECT_EQ(w.view().track, Cells({{4, 3}}));
}

struct RefusalCase {
  const char* what;
  Cell onto;
};

TEST(BoardFeedback, ARefusedMoveFlashesItsCellAndPulsesTheHeadThenFades) {
  const RefusalCase cases[] = {
      {"diagonal", {2, 5}},
      {"skipped in a flick", {3, 4}},
      {"block", {2, 3}},
      {"wall", {0, 4}},
  };
  for (const RefusalCase& c : cases) {
    Watched w(kOneBlock);
    w.DrawHeld({{1, 3}, {1, 4}});
    ASSERT_EQ(w.refusalsSeen, 0) << c.what;
    EXPECT_FALSE(w.view().refused.has_value());
    w.s.Move(c.onto);
    w.Step(2);
    EXPECT_EQ(w.refusalsSeen, 1) << c.what;
    ASSERT_TRUE(w.view().refused.has_value()) << c.what;
    EXPECT_EQ(*w.view().refused, Cells({c.onto}).front()) << c.what;
    EXPECT_GT(w.view().refusedFlash, 0.9f) << c.what;
    EXPECT_GT(w.view().headPulse, 0.9f) << c.what;
    const float early = w.view().refusedFlash;
    w.Step(15);
    EXPECT_LT(w.view().refusedFlash, early) << c.what;
    EXPECT_GT(w.view().refusedFlash, 0.0f) << c.what;
    w.Step(30);
    EXPECT_FALSE(w.view().refused.has_value()) << c.what;
    EXPECT_EQ(w.view().refusedFlash, 0.0f) << c.what;
    EXPECT_EQ(w.refusalsSeen, 1) << c.what;  // holding the finger there flashes once
  }
}

TEST(BoardFeedback, MovesThatJoinTheChainFlashNothing) {
  Watched w(kOneBlock);
  w.DrawHeld({{1, 3}, {1, 4}, {2, 4}, {3, 4}, {3, 3}});
  EXPECT_EQ(w.refusalsSeen, 0);
  EXPECT_FALSE(w.view().refused.has_value());
}

struct InviteCase {
  const char* what;
  std::vector<Cell> drawn;
  std::vector<BoardStep> arrows;
};

TEST(BoardFeedback, TheWaitingDrillInvitesTowardExactlyTheOpenNeighbours) {
  const InviteCase cases[] = {
      // Beside the block (2, 3) and the start cell, with (1, 2) and (1, 4) free.
      {"beside a block", {{1, 3}}, {{0, 1}, {0, -1}}},
      // The cell before the head is on the chain; (0, 4) is the border wall.
      {"beside the wall", {{1, 3}, {1, 4}}, {{1, 0}, {0, 1}}},
      // (1, 3) is on the chain: going back onto it would cross the path.
      {"beside the chain",
       {{1, 3}, {1, 4}, {2, 4}, {3, 4}, {3, 3}, {3, 2}, {2, 2}, {1, 2}},
       {{0, -1}}},
  };
  for (const InviteCase& c : cases) {
    Watched w(kOneBlock);
    w.DrawHeld(c.drawn);
    EXPECT_FALSE(w.view().inviting) << c.what << ": the finger is still down";
    w.s.Up();
    ASSERT_TRUE(w.StepUntil([&] { return w.view().inviting; })) << c.what;
    EXPECT_EQ(w.view().inviteArrows, c.arrows) << c.what;
    // The head pulses while it invites.
    float lowest = 1.0f, highest = 0.0f;
    for (int i = 0; i < 60; ++i) {
      w.Step();
      lowest = std::min(lowest, w.view().headPulse);
      highest = std::max(highest, w.view().headPulse);
    }
    EXPECT_LT(lowest, 0.2f) << c.what;
    EXPECT_GT(highest, 0.8f) << c.what;
    // Touching the board again ends the invitation.
    w.s.Down({c.drawn.back().row, c.drawn.back().col});
    w.Step(2);
    EXPECT_FALSE(w.view().inviting) << c.what;
    EXPECT_TRUE(w.view().inviteArrows.empty()) << c.what;
  }
}

TEST(BoardFeedback, EachWaitInvitesTowardTheNeighboursOfItsOwnHead) {
  Watched w(kOneBlock);
  w.DrawHeld({{1, 3}});
  w.s.Up();
  ASSERT_TRUE(w.StepUntil([&] { return w.view().inviting; }));
  EXPECT_EQ(w.view().inviteArrows, (std::vector<BoardStep>{{0, 1}, {0, -1}}));
  // Drawn on by one cell: the drill waits again, now at (1, 4).
  w.DrawHeld({{1, 3}, {1, 4}});
  w.s.Up();
  ASSERT_TRUE(w.StepUntil([&] { return w.view().inviting && w.view().head->col == 4; }));
  EXPECT_EQ(w.view().inviteArrows, (std::vector<BoardStep>{{1, 0}, {0, 1}}));
}

TEST(BoardFeedback, NoInvitationWhileTheDrillDrives) {
  Watched w(kOpenMaze);
  w.DrawHeld({{1, 3}, {2, 3}, {3, 3}, {4, 3}});
  w.s.Up();
  w.Step(20);
  EXPECT_FALSE(w.view().inviting);
  EXPECT_GT(w.view().track.size(), 1u);
}

// ---- marks ----

glm::vec3 Origin(const DrawInstance& instance) {
  return glm::vec3(instance.model[3]);
}

bool HasMarkAt(const std::vector<DrawInstance>& marks, glm::vec3 at) {
  return std::any_of(marks.begin(), marks.end(), [&](const DrawInstance& m) {
    const glm::vec3 o = Origin(m);
    return std::abs(o.x - at.x) < 1e-4f && std::abs(o.z - at.z) < 1e-4f;
  });
}

TEST(BoardFeedbackMarks, TrackBarsJoinConsecutiveCellsAndArrowsMarkTheHeadAndInvitation) {
  BoardFeedbackView view;
  view.track = {{1, 3}, {2, 3}, {2, 4}};
  view.head = BoardCell{2, 4};
  view.headDirection = {0, 1};
  view.inviting = true;
  view.inviteArrows = {{1, 0}, {0, 1}};
  DrawList list;
  AddBoardFeedback(view, list);
  const auto& boxes = list.overlay[Shape::Box];
  // The first bar starts at the far edge of the drill's cell; the next joins cell to cell.
  EXPECT_TRUE(HasMarkAt(boxes, {1.75f, 0, 3.0f}));
  EXPECT_FALSE(HasMarkAt(boxes, {1.5f, 0, 3.0f}));
  EXPECT_TRUE(HasMarkAt(boxes, {2.0f, 0, 3.5f}));
  EXPECT_FALSE(HasMarkAt(boxes, {1.5f, 0, 3.5f}));  // no bar cuts the corner
  // One arrow per open neighbour, each with its dark edge; the waiting drill shows the head's
  // way itself.
  EXPECT_EQ(list.overlay[Shape::Cone].size(), 2u * view.inviteArrows.size());
  // While the finger draws, the head's arrow shows its way.
  view.inviting = false;
  view.inviteArrows.clear();
  DrawList drawing;
  AddBoardFeedback(view, drawing);
  ASSERT_EQ(drawing.overlay[Shape::Cone].size(), 2u);
  const glm::vec3 along(drawing.overlay[Shape::Cone][1].model[0]);
  EXPECT_GT(along.z, 0.0f);  // the head came in along +col
  EXPECT_NEAR(along.x, 0.0f, 1e-6f);
  // Everything lies flat over the board: nothing among the scene's own looks.
  for (const auto& shapes : list.opaque)
    EXPECT_TRUE(shapes.empty());
  for (const auto& shapes : list.translucent)
    EXPECT_TRUE(shapes.empty());
}

TEST(BoardFeedbackMarks, TheLossCellIsFramedAndTheWaterSpillsThere) {
  BoardFeedbackView view;
  view.lossCell = BoardCell{3, 2};
  view.lossSeconds = 0.3f;
  DrawList list;
  AddBoardFeedback(view, list);
  const auto& boxes = list.overlay[Shape::Box];
  ASSERT_FALSE(boxes.empty());
  glm::vec3 centre(0.0f);
  for (const DrawInstance& m : boxes)
    centre += Origin(m);
  centre /= static_cast<float>(boxes.size());
  EXPECT_NEAR(centre.x, 3.0f, 1e-4f);
  EXPECT_NEAR(centre.z, 2.0f, 1e-4f);
  const auto& drops = list.overlay[Shape::Sphere];
  ASSERT_FALSE(drops.empty());
  for (const DrawInstance& d : drops) {
    EXPECT_LT(std::abs(Origin(d).x - 3.0f), 1.0f);
    EXPECT_LT(std::abs(Origin(d).z - 2.0f), 1.0f);
  }
}

constexpr BoardCell OnBoard(Cell c) {
  return {c.row, c.col};
}

struct LossCase {
  const char* what;
  const std::vector<std::string>& maze;
  std::vector<Cell> chain;
  BoardCell cell;
};

TEST(BoardFeedback, ALossHighlightsTheOutcomesCellThroughTheWait) {
  const LossCase cases[] = {
      {"crossed", kOpenMaze, testing::kCrossingChain, OnBoard(testing::kCrossingCell)},
      {"dead end", testing::kDeadEndMaze, testing::kDeadEndChain, OnBoard(testing::kDeadEndCell)},
  };
  for (const LossCase& c : cases) {
    Watched w(c.maze, 3);
    w.s.Draw(c.chain);
    ASSERT_TRUE(w.StepUntil([&] { return w.view().lossCell.has_value(); }, 3000)) << c.what;
    const double lostAt = w.s.scene().time().time;
    EXPECT_EQ(*w.view().lossCell, c.cell) << c.what;
    ASSERT_TRUE(w.s.game().outcome()->cell.has_value()) << c.what;
    EXPECT_EQ(c.cell, (BoardCell{w.s.game().outcome()->cell->row, w.s.game().outcome()->cell->col}))
        << c.what;
    // The board shows where, not the path.
    EXPECT_TRUE(w.view().track.empty()) << c.what;
    EXPECT_FALSE(w.view().head.has_value()) << c.what;
    DrawList marks;
    AddBoardFeedback(w.view(), marks);
    EXPECT_TRUE(HasMarkAt(marks.overlay[Shape::Box], {c.cell.row, 0, c.cell.col})) << c.what;
    EXPECT_FALSE(marks.overlay[Shape::Sphere].empty()) << c.what << ": the water spills";
    // Until the next maze is built, 4 seconds of game time later.
    ASSERT_TRUE(w.StepUntil([&] { return !w.view().lossCell.has_value(); }, 600)) << c.what;
    EXPECT_NEAR(w.s.scene().time().time - lostAt, BoardFeedback::kLossSeconds, 0.1) << c.what;
    EXPECT_FALSE(w.view().track.empty()) << c.what << ": the new maze's start";
  }
}

TEST(BoardFeedback, AWinBurstsAtTheWaterMill) {
  Watched w(kOpenMaze, 3);
  w.s.Draw({{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}});
  ASSERT_TRUE(w.StepUntil([&] { return w.view().winBurst.has_value(); }, 3000));
  const ObjectRef mill = w.s.scene().FindWithTag("WaterMill");
  ASSERT_TRUE(mill.IsLive());
  EXPECT_EQ(*w.view().winBurst, mill->transform().position());
  EXPECT_FALSE(w.view().lossCell.has_value());
  w.Step(10);
  DrawList marks;
  AddBoardFeedback(w.view(), marks);
  EXPECT_FALSE(marks.overlay[Shape::Sphere].empty());
  ASSERT_TRUE(w.StepUntil([&] { return !w.view().winBurst.has_value(); }, 200));
}

TEST(BoardFeedback, ABoughtHintIsDottedAlongItsWayWhileItIsShown) {
  Watched w(kOpenMaze, 3);
  UIManager::Instance(w.s.scene())->Coins = 5;
  w.Step();
  EXPECT_TRUE(w.view().hint.empty());
  ASSERT_TRUE(w.s.game().ShowHint());
  w.Step();
  const std::vector<BoardCell> way = Cells({{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}});
  EXPECT_EQ(w.view().hint, way);
  DrawList marks;
  AddBoardFeedback(w.view(), marks);
  for (const BoardCell& cell : way)
    EXPECT_TRUE(HasMarkAt(marks.overlay[Shape::Sphere], {cell.row, 0, cell.col}));
  EXPECT_TRUE(HasMarkAt(marks.overlay[Shape::Sphere], {0.5f, 0, 3.0f}));  // from the head on
  ASSERT_TRUE(w.StepUntil([&] { return w.view().hint.empty(); }, 240));
}

// The track stays readable on a phone: at 15 x 15 on a 390 x 844 screen, with the texts' strips
// kept clear, its line is at least 3 pixels wide (at a density of 1, pixels are CSS pixels).
TEST(BoardFeedbackMarks, TheTrackIsAtLeastThreePixelsWideAtFifteenByFifteenOnAPhone) {
  const Vec2 phone{390.0f, 844.0f};
  Scenario s(7, 15, 15);
  s.scene().SetScreenSize(phone);
  KeepBoardClearOfHud(s.scene(), phone, 1.0f);
  s.Step(2);
  const Camera& camera = *s.scene().mainCamera();
  const glm::mat4 viewProjection = CameraProjection(camera, phone) * CameraView(camera);
  for (const std::vector<BoardCell>& track : {std::vector<BoardCell>{{6, 7}, {7, 7}, {8, 7}},
                                              std::vector<BoardCell>{{7, 6}, {7, 7}, {7, 8}}}) {
    BoardFeedbackView view;
    view.track = track;
    DrawList list;
    AddBoardFeedback(view, list);
    const DrawInstance& line = list.overlay[Shape::Box].back();  // the last bar's own colour
    const glm::vec3 middle(line.model[3]);
    const glm::vec3 across = glm::vec3(line.model[2]) * 0.5f;
    const auto screen = [&](glm::vec3 p) {
      return ProjectToScreen(viewProjection, {p.x, p.y, p.z}, phone);
    };
    const Vec2 a = screen(middle - across), b = screen(middle + across);
    EXPECT_GE(std::hypot(a.x - b.x, a.y - b.y), 3.0f) << "along " << (track[1].row - track[0].row);
  }
}

// ---- the game itself ----

// Refused moves, a drive and an invitation, watched and not: the same state and log.
TEST(BoardFeedback, WatchingRefusalsLeavesTheGameAsItWas) {
  const std::vector<Cell> moves = {{1, 3}, {2, 4}, {1, 4}, {3, 4}, {2, 3}, {2, 4}, {1, 4}, {2, 4}};
  const auto play = [&](Scenario& s, BoardFeedback* feedback) {
    s.UseMaze(kOneBlock, 2);
    const auto step = [&](int frames) {
      for (int i = 0; i < frames; ++i) {
        s.Step();
        if (feedback != nullptr)
          feedback->Watch(s.scene());
      }
    };
    s.Down({0, 3});
    step(3);
    for (const Cell& c : moves) {
      s.Move(c);
      step(4);
    }
    s.Up();
    step(300);
  };
  Scenario watched(5);
  Scenario alone(5);
  BoardFeedback feedback;
  play(watched, &feedback);
  play(alone, nullptr);
  EXPECT_GT(watched.placer().refusals().count, 2u);
  EXPECT_EQ(GameStateJson(watched.scene(), 5), GameStateJson(alone.scene(), 5));
  EXPECT_EQ(watched.LogLines(), alone.LogLines());
}

// A game watched by the board's feedback ends in the same state and log as one without.
TEST(BoardFeedback, WatchingLeavesTheGameAsItWas) {
  for (AutoplayMode mode : {AutoplayMode::Shortest, AutoplayMode::Cross}) {
    Scenario watched(11);
    Scenario alone(11);
    Autoplayer watchedPlayer(mode);
    Autoplayer alonePlayer(mode);
    BoardFeedback feedback;
    DrawList marks;
    for (int frame = 0; frame < 60 * 20; ++frame) {
      watched.Play(watchedPlayer, 1);
      feedback.Watch(watched.scene());
      AddBoardFeedback(feedback.view(), marks);
    }
    alone.Play(alonePlayer, 60 * 20);
    EXPECT_EQ(GameStateJson(watched.scene(), 11), GameStateJson(alone.scene(), 11));
    EXPECT_EQ(watched.LogLines(), alone.LogLines());
  }
}

}  // namespace
}  // namespace rf
