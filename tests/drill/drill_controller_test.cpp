// The drill in a whole game scene: when it moves, how it drives, the pieces it lays, the
// crossing and dead-end checks, and the approach into the finish.
#include "drill/drill_controller.h"
#include "content/shapes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "drill/drill_support.h"
#include "platform/touch_driver.h"

namespace rf::testing {
namespace {

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Vec3 ForwardOf(const GameObject& object) {
  return object.transform().forward();
}

// Tells the kind of a piece by the shape it shows, so the tests check what was really laid and not
// which template was asked for.
bool IsCurved(GameObject& piece) {
  return FindLook(piece, Shape::CurvedRail) != nullptr;
}
bool IsStraight(GameObject& piece) {
  return FindLook(piece, Shape::StraightRail) != nullptr;
}

// Where the second finger rests: a screen corner away from the board.
constexpr Vec2 kCorner{700.0f, 1260.0f};

// ---- when the drill moves ----

TEST(DrillMotion, FrozenUntilTheFirstTouchEnds) {
  Scenario s;
  s.UseMaze(kOpenMaze, 3);
  DrillController& drill = TheDrill(s);
  const Vec3 spawn{-0.4f, 1, 3};
  // A full second without any touch: `fingerUp` starts false, and the drill needs it set before it
  // drives.
  s.Step(60);
  EXPECT_EQ(drill.transform().position(), spawn);
  EXPECT_EQ(drill.count, 0);
  EXPECT_FALSE(drill.fingerUp);

  // Drawing with the finger still down grows the chain but leaves the drill where it is.
  s.Down({0, 3});
  s.Step(3);
  s.Move({1, 3});
  s.Step(3);
  s.Move({2, 3});
  s.Step(30);
  // Three drawn cells make four entries, because the start cell holds entries 0 and 1. Throughout
  // these tests the chain is one longer than the drawn path.
  ASSERT_EQ(s.placer().placedRails.size(), 4u);
  EXPECT_EQ(drill.transform().position(), spawn);
  // Pieces are laid as the drill advances, not as the finger draws, so the longer chain has none
  // yet.
  EXPECT_EQ(drill.spawnedCount(), 0);
  EXPECT_FALSE(EntryAt(s, 0).placedRail.IsLive());

  s.Up();
  s.Step();
  EXPECT_TRUE(drill.fingerUp);
  s.Step(5);
  EXPECT_GT(drill.transform().position().x, spawn.x);
  EXPECT_GE(drill.count, 1);
}

TEST(DrillMotion, SingleFingerFreezesItMidStretchAndKeyPLetsItDrive) {
  struct Case {
    const char* name;
    std::function<bool(DrillController&)> midStretch;
  };
  // Both ways of moving are frozen: the straight one, which moves toward `pos`, and the turn,
  // which moves by its progress. The turn's window ends at 0.8 so that the two further steps of
  // 0.05 each still leave it inside the curve.
  const Case cases[] = {
      {"straight", [](DrillController& d) { return d.count == 3 && !d.isTurn; }},
      {"turn",
       [](DrillController& d) {
         return d.isTurn && d.turnProgress() > 0.2f && d.turnProgress() < 0.8f;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.UseMaze(kOpenMaze, 3);
    DrillController& drill = TheDrill(s);
    s.Draw({{0, 3}, {1, 3}, {2, 3}, {2, 4}, {2, 5}});
    ASSERT_GT(StepUntil(s, [&] { return c.midStretch(drill); }), 0);
    s.Step(2);  // well inside the stretch

    s.Down({2, 5});  // on the chain's last cell: nothing is placed
    // The frame that first sees the single touch comes before the readings, so `held` is the pose
    // the drill has once frozen.
    s.Step();
    const Vec3 held = drill.transform().position();
    const Quat heldRotation = drill.transform().rotation();
    const float heldProgress = drill.turnProgress();
    s.Step(30);
    EXPECT_FALSE(drill.fingerUp);
    EXPECT_EQ(drill.transform().position(), held);
    EXPECT_EQ(drill.transform().rotation(), heldRotation);
    EXPECT_EQ(drill.turnProgress(), heldProgress);

    // The debug key lets it drive with the finger still down.
    s.touches().SetKey(Key::P, true);
    s.Step(2);
    EXPECT_NE(drill.transform().position(), held);
    s.touches().SetKey(Key::P, false);
    // Read before the next step: the finger is still down, so letting go of the key has to freeze
    // the drill again from the very next frame.
    const Vec3 released = drill.transform().position();
    s.Step(10);
    EXPECT_EQ(drill.transform().position(), released);

    s.Up();
    s.Step(3);
    EXPECT_TRUE(drill.fingerUp);
    EXPECT_NE(drill.transform().position(), released);
  }
}

TEST(DrillMotion, CancelledTouchFreezesItUntilALaterTouchEnds) {
  Scenario s;
  s.UseMaze(kOpenMaze, 3);
  DrillController& drill = TheDrill(s);
  s.Draw({{0, 3}, {1, 3}, {2, 3}, {3, 3}});
  s.Step(20);
  s.Down({3, 3});
  s.Step();
  s.Move({3, 3});
  s.touches().Cancel(TouchDriver::kPrimary);
  s.Step();
  // A cancelled touch does not count as an ended one. The touch had already cleared `fingerUp`,
  // and nothing sets it again until a later touch goes down and comes up.
  EXPECT_FALSE(drill.fingerUp);
  const Vec3 held = drill.transform().position();
  s.Step(60);  // no touch at all from here on: still frozen
  EXPECT_EQ(drill.transform().position(), held);

  // This finger rests on the chain's last cell, so the touch releases the drill without adding an
  // entry.
  s.Down({3, 3});
  s.Step(2);
  s.Up();
  s.Step(3);
  EXPECT_TRUE(drill.fingerUp);
  EXPECT_NE(drill.transform().position(), held);
}

TEST(DrillMotion, TwoFingersDownKeepItGoingAfterASingleTouchEnded) {
  Scenario s;
  s.UseMaze(kOpenMaze, 3);
  DrillController& drill = TheDrill(s);
  s.Draw({{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}});
  s.Step(10);
  // Both fingers land in the same frame, so no frame sees a single touch.
  s.Down({4, 3});
  s.touches().Down(TouchDriver::kSecond, kCorner);
  s.Step();
  const Vec3 before = drill.transform().position();
  s.Step(20);
  // Still set from the touch that ended the drawing: two touches at once do not clear it the way a
  // single one does.
  EXPECT_TRUE(drill.fingerUp);
  EXPECT_GT(drill.transform().position().x, before.x + 0.5f);
}

TEST(DrillMotion, ArrivalNeedsADistanceBelowAThousandth) {
  struct Case {
    float distance;
    bool arrives;
  };
  // The limit itself does not count as arrived: 0.001 keeps `count` at 0, and 0.0009 moves it to
  // 1.
  for (const Case c : {Case{0.001f, false}, Case{0.0009f, true}, Case{0.0011f, false}}) {
    SCOPED_TRACE(c.distance);
    Scenario s;
    s.UseMaze(kOpenMaze, 3);
    DrillController& drill = TheDrill(s);
    // At the origin the distance is exactly the x of the target. Farther out, around 1.6 for
    // instance, rounding of the floats could push a value across the limit under test.
    drill.transform().SetPosition({0, 0, 0});
    drill.pos = {c.distance, 0, 0};
    ASSERT_EQ(Distance(drill.transform().position(), drill.pos), c.distance);
    // Set by hand in place of a finished touch, so that the single step below runs the arrival
    // check on the positions chosen here.
    drill.fingerUp = true;
    s.Step();
    EXPECT_EQ(drill.count, c.arrives ? 1 : 0);
  }
}

TEST(DrillMotion, FollowsTheCurveThroughACornerCell) {
  Scenario s;
  s.UseMaze(kOpenMaze, 3);
  DrillController& drill = TheDrill(s);
  s.Draw({{0, 3}, {1, 3}, {2, 3}, {2, 4}});
  // The stretch from (1.6, 1, 3) to (2, 1, 3.6) turns through the cell (2, 3).
  ASSERT_GT(StepUntil(s, [&] { return drill.count == 4; }), 0);
  EXPECT_TRUE(drill.isTurn);
  EXPECT_NEAR(drill.turnProgress(), 0.05f, 1e-6f);  // the parameter moves before the first point
  // The progress grows by 0.05 a frame: one step is already done, and nine more give 0.5.
  s.Step(9);
  ASSERT_NEAR(drill.turnProgress(), 0.5f, 1e-5f);
  // This is the curve from (1.6, 3) to (2, 3.6), with inner points (1.76, 3) and (2, 3.36). The
  // blended halfway point is x = 1.83, z = 3.165; a true Bezier point would lie elsewhere.
  ExpectNear(drill.transform().position(), {1.83f, 1, 3.165f});
  // The drill faces along the curve's derivative at the same progress, here (0.48, 0, 0.72) before
  // it is scaled to length 1.
  ExpectNear(ForwardOf(drill.gameObject()), Normalized(Vec3{0.48f, 0, 0.72f}));
  ASSERT_GT(StepUntil(s, [&] { return drill.turnProgress() >= 1.0f; }), 0);
  ExpectNear(drill.transform().position(), {2, 1, 3.6f}, 1e-5f);
}

TEST(DrillMotion, WaitsAtTheChainsEndAndGoesOnWhenItGrows) {
  Scenario s;
  s.UseMaze(kOpenMaze, 3);
  DrillController& drill = TheDrill(s);
  s.Draw({{0, 3}, {1, 3}, {2, 3}});
  ASSERT_GT(
      StepUntil(s, [&] { return drill.count == 3 && drill.transform().position() == drill.pos; }),
      0);
  // A zero tolerance asks for the exact value. The target is not the centre of (2, 3) but a point
  // 0.4 before it on the side the drill comes from.
  ExpectNear(drill.pos, {1.6f, 1, 3}, 0.0f);
  s.Step(60);
  EXPECT_EQ(drill.count, 3);
  EXPECT_EQ(drill.transform().position(), (Vec3{1.6f, 1, 3}));
  // Running out of chain is neither a finish nor a loss: the drill stays ready, and no event is
  // raised.
  EXPECT_FALSE(drill.stop);
  EXPECT_EQ(s.game().StartTrain.raisedCount(), 0u);
  EXPECT_EQ(s.game().OnLoose.raisedCount(), 0u);
  EXPECT_FALSE(EntryAt(s, 3).pointMarker.IsLive());  // the reached cell's marker is gone

  // Drawing resumes on the chain's last cell, which is not added again, so three touched cells add
  // two entries: 4 + 2 = 6.
  s.Draw({{2, 3}, {3, 3}, {4, 3}});
  ASSERT_EQ(s.placer().placedRails.size(), 6u);
  EXPECT_GT(StepUntil(s, [&] { return drill.count == 5; }), 0);
}

TEST(DrillMotion, StraightStretchesTakeSpeedTimeAndTurnsAThirdOfASecond) {
  struct Case {
    float speed;
    int straightFrames;
  };
  // One unit at speed 2 takes half a second, 30 frames at 60 a second; at speed 4 it takes 15. The
  // turn is expected to take 20 frames in both cases, as its progress does not depend on `speed`.
  for (const Case c : {Case{2.0f, 30}, Case{4.0f, 15}}) {
    SCOPED_TRACE(c.speed);
    Scenario s;
    s.UseMaze(kOpenMaze, 3);
    DrillController& drill = TheDrill(s);
    drill.speed = c.speed;
    s.Draw({{0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 4}, {3, 5}});
    // Frames at which each target was taken up.
    std::vector<int> advancedAt(8, -1);
    // The limit of 600 frames makes a drill that gets stuck fail at the assertion below instead of
    // looping forever.
    for (int frame = 0; frame < 600 && advancedAt[6] < 0; ++frame) {
      s.Step();
      if (advancedAt[static_cast<size_t>(drill.count)] < 0) {
        advancedAt[static_cast<size_t>(drill.count)] = frame;
      }
    }
    ASSERT_GE(advancedAt[6], 0);
    // Toward entry 3: (0.6, 3) to (1.6, 3), one unit straight.
    EXPECT_NEAR(advancedAt[4] - advancedAt[3], c.straightFrames, 1);
    // Toward entry 5: the turn through (3, 3), from (2.6, 3) to (3, 3.6).
    EXPECT_NEAR(advancedAt[6] - advancedAt[5], 20, 1);
  }
}

// ---- rail pieces ----

TEST(DrillPieces, StartEntriesGetTwoPiecesLookingBehindTheStartAndTheFirstIsHidden) {
  Scenario s;
  s.UseMaze(kOpenMaze, 3);
  DrillController& drill = TheDrill(s);
  s.Draw({{0, 3}, {1, 3}, {2, 3}});
  // First the drill heads for the start cell's centre, entry 1's aim point.
  ASSERT_GT(StepUntil(s, [&] { return drill.count == 1; }), 0);
  EXPECT_EQ(drill.pos, (Vec3{0, 1, 3}));
  // Both start entries lie on the same cell, so the second piece lands on the first.
  ASSERT_GT(StepUntil(s, [&] { return drill.spawnedCount() == 2; }), 0);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    GameObject* piece = EntryAt(s, i).placedRail.Get();
    ASSERT_NE(piece, nullptr);
    EXPECT_TRUE(IsStraight(*piece));
    EXPECT_EQ(piece->tag(), "Rail");
    EXPECT_EQ(piece->transform().position(), (Vec3{0, 0.525f, 3}));
    ExpectNear(ForwardOf(*piece), {-1, 0, 0});  // toward (-2, 0.525, 3)
    // The second piece hides the first, as at a crossing, but this overlap is normal: the loop
    // below checks that neither entry is flagged, since a flag would make the water lose on the
    // start cell.
    EXPECT_EQ(piece->activeSelf(), i == 1);
  }
  for (const PlacedRailPtr& e : s.placer().placedRails)
    EXPECT_FALSE(e->isBlock);
  // The line is logged once for each straight piece laid, so the count also shows how many there
  // were.
  EXPECT_EQ(s.LogCount("Stopped turn"), 2);
}

TEST(DrillPieces, StraightPieceLiesAlongTheChain) {
  Scenario s;
  s.UseMaze(kOpenMaze, 3);
  DrillController& drill = TheDrill(s);
  s.Draw({{0, 3}, {1, 3}, {2, 3}});
  // Standing on (0.6, 1, 3) and heading for (1.6, 1, 3).
  ASSERT_GT(StepUntil(s, [&] { return drill.count == 3; }), 0);
  EXPECT_EQ(drill.pos, (Vec3{1.6f, 1, 3}));
  EXPECT_FALSE(drill.isTurn);
  ExpectNear(ForwardOf(drill.gameObject()), {1, 0, 0});  // looking at (2, 1, 3)
  GameObject* piece = EntryAt(s, 2).placedRail.Get();
  ASSERT_NE(piece, nullptr);
  EXPECT_TRUE(IsStraight(*piece));
  EXPECT_TRUE(piece->activeSelf());
  EXPECT_EQ(piece->transform().position(), (Vec3{1, 0.525f, 3}));
  // A straight piece faces back to the cell the chain came from, while the drill itself looks
  // forward.
  ExpectNear(ForwardOf(*piece), {-1, 0, 0});  // looking at (0, 0.525, 3)
  EXPECT_EQ(s.LogCount("Stopped turn"), 3);
}

TEST(DrillPieces, CurvedPieceStandsHigherWithTheAngleOfItsTurn) {
  struct Case {
    const char* name;
    std::vector<Cell> path;
    Cell corner;
    float yaw;
  };
  // The angle depends on the two sides joined, not on the direction of travel. Entering along +z
  // means coming in by the -z side, so leaving by +x joins -z and +x: 225 degrees. Entering along
  // -x and leaving along -z joins the same two sides and gets the same angle.
  const Case cases[] = {
      {"in +x, out +z", {{0, 3}, {1, 3}, {2, 3}, {2, 4}}, {2, 3}, 45.0f},
      {"in -x, out -z",
       {{0, 3}, {1, 3}, {1, 4}, {1, 5}, {2, 5}, {3, 5}, {3, 4}, {2, 4}, {2, 3}},
       {2, 4},
       225.0f},
      {"in +z, out +x", {{0, 3}, {1, 3}, {1, 4}, {2, 4}}, {1, 4}, 225.0f},
      {"in -z, out +x", {{0, 3}, {1, 3}, {1, 2}, {2, 2}}, {1, 2}, 135.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.UseMaze(kOpenMaze, 3);
    DrillController& drill = TheDrill(s);
    s.Draw(c.path);
    ASSERT_EQ(s.placer().placedRails.size(), c.path.size() + 1);
    const int index = IndexOf(s, c.corner);
    ASSERT_GE(index, 0);
    ASSERT_GT(
        StepUntil(s, [&] { return EntryAt(s, static_cast<size_t>(index)).placedRail.IsLive(); }),
        0);
    // The piece is laid in the step that takes up the next target, so the drill is at the
    // beginning of its turn when the piece appears.
    EXPECT_TRUE(drill.isTurn);
    GameObject& piece = *EntryAt(s, static_cast<size_t>(index)).placedRail.Get();
    EXPECT_TRUE(IsCurved(piece));
    EXPECT_EQ(piece.tag(), "Rail");
    // A curved piece lies at 0.536, slightly above the 0.525 of a straight one.
    EXPECT_EQ(piece.transform().position(),
              (Vec3{static_cast<float>(c.corner.row), 0.536f, static_cast<float>(c.corner.col)}));
    EXPECT_NEAR(YawDegrees(piece.transform().rotation()), c.yaw, 1e-3f);
  }
}

// ---- crossings and dead ends ----

TEST(DrillChecks, CrossingHidesTheEarlierPieceAndFlagsItsEntry) {
  Scenario s;
  s.UseMaze(kOpenMaze, 3);
  DrillController& drill = TheDrill(s);
  // Entries: 0, 1 start; 2 (1,3); 3 (2,3); 4 (2,4); 5 (1,4); 6 (1,3) again; 7 (1,2).
  s.Draw({{0, 3}, {1, 3}, {2, 3}, {2, 4}, {1, 4}, {1, 3}, {1, 2}});
  ASSERT_EQ(s.placer().placedRails.size(), 8u);
  // Six pieces cover entries 0 to 5, just before the chain comes back to (1, 3), so the earlier
  // piece there has to be showing still.
  ASSERT_GT(StepUntil(s, [&] { return drill.spawnedCount() == 6; }), 0);
  ASSERT_TRUE(EntryAt(s, 2).placedRail->activeSelf());
  ASSERT_GT(StepUntil(s, [&] { return drill.spawnedCount() == 7; }), 0);

  GameObject* old = EntryAt(s, 2).placedRail.Get();
  ASSERT_NE(old, nullptr);  // hidden, not removed
  EXPECT_FALSE(old->activeSelf());
  // The flag goes to the earlier entry, not the new one. The water compares cells, so it loses as
  // soon as it heads for (1, 3), whichever entry brings it there.
  EXPECT_TRUE(EntryAt(s, 2).isBlock);
  GameObject* fresh = EntryAt(s, 6).placedRail.Get();
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->activeSelf());
  EXPECT_EQ(fresh->transform().position(), (Vec3{1, 0.525f, 3}));
  EXPECT_FALSE(EntryAt(s, 6).isBlock);
  for (size_t i : {0u, 1u, 3u, 4u, 5u}) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(EntryAt(s, i).isBlock);
  }
  // Entry 0 is left out because its piece is hidden under the second start piece, and entry 2
  // because the crossing hid it.
  for (size_t i : {1u, 3u, 4u, 5u}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(EntryAt(s, i).placedRail->activeSelf());
  }
}

TEST(DrillChecks, CellWithInnerBlocksOnThreeSidesOrMoreLosesTheLevel) {
  struct Case {
    const char* name;
    std::vector<std::string> maze;
    Vec3 cell;
    uint64_t raised;
  };
  // Text rows are x and characters are z, so {2, 1, 3} is the fourth character of the third row.
  // Its neighbours (2, 2), (2, 4) and (3, 3) are blocks, which reaches the limit of three. Four
  // blocks still raise the loss once, not once per block.
  const Case cases[] = {
      {"three sides",
       {".......", ".......", "..#.#..", "...#...", ".......", ".......", "......."},
       {2, 1, 3},
       1},
      {"four sides",
       {".......", ".......", "...#...", "..#.#..", "...#...", ".......", "......."},
       {3, 1, 3},
       1},
      {"two sides",
       {".......", ".......", "..#.#..", ".......", ".......", ".......", "......."},
       {2, 1, 3},
       0},
      {"diagonals do not count",
       {".......", ".......", "..#.#..", ".......", "..#.#..", ".......", "......."},
       {3, 1, 3},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.UseMaze(c.maze, 3);
    // The check is called directly with a cell centre, so the result depends on the maze alone and
    // not on a drive to the cell.
    TheDrill(s).CheckForWalls(c.cell);
    EXPECT_EQ(s.game().OnLoose.raisedCount(), c.raised);
  }
}

TEST(DrillChecks, DeadEndIsReportedOnceAtTheAdvanceThatTargetsIt) {
  Scenario s;
  // (2, 3) has inner blocks at (3, 3), (2, 2) and (2, 4).
  s.UseMaze({".......", ".......", "..#.#..", "...#...", ".......", ".......", "......."}, 3);
  DrillController& drill = TheDrill(s);
  s.Draw({{0, 3}, {1, 3}, {2, 3}});
  ASSERT_EQ(s.placer().placedRails.size(), 4u);
  // With entry 2 as the target the dead end is still one cell ahead, and nothing may be raised
  // yet.
  ASSERT_GT(StepUntil(s, [&] { return drill.count == 2; }), 0);
  EXPECT_EQ(s.game().OnLoose.raisedCount(), 0u);
  ASSERT_GT(StepUntil(s, [&] { return drill.count == 3; }), 0);
  EXPECT_EQ(s.game().OnLoose.raisedCount(), 1u);
  // The drill goes on into the cell and waits there; nothing is raised again.
  s.Step(90);
  EXPECT_EQ(drill.transform().position(), (Vec3{1.6f, 1, 3}));
  EXPECT_EQ(s.game().OnLoose.raisedCount(), 1u);
}

// ---- the approach into the finish ----

TEST(DrillFinish, ApproachStartsTheWaterAndRunsOutPastTheFinishASecondLater) {
  Scenario s;
  s.UseMaze(kOpenMaze, 3);
  DrillController& drill = TheDrill(s);
  // The chain goes on beyond the approach cell (5, 3); the walk ends there all the same.
  s.Draw({{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {5, 4}});
  // Entries 0 and 1 are the start, so the cell in row 5 is entry 6. It lies one row before the
  // finish at (6, 3).
  const int approach = IndexOf(s, {5, 3});
  ASSERT_EQ(approach, 6);
  ASSERT_GT(StepUntil(s, [&] { return drill.stop; }), 0);
  EXPECT_EQ(s.game().StartTrain.raisedCount(), 1u);
  EXPECT_EQ(drill.pos, (Vec3{6, 1, 3}));
  // The finish is not an entry of the chain, so `count` stays on the approach cell while `pos`
  // already points beyond it.
  EXPECT_EQ(drill.count, approach);
  EXPECT_EQ(s.LogCount("(6.00, 1.00, 3.00)"), 1);
  EXPECT_EQ(s.LogCount("End Rail placed on"), 1);

  // At 60 frames a second the wait lasts 60 steps. After 59 the target has to be unchanged, and
  // the next step moves it.
  s.Step(59);
  EXPECT_EQ(drill.pos, (Vec3{6, 1, 3}));
  EXPECT_EQ(drill.transform().position(), (Vec3{6, 1, 3}));  // in the finish cell
  s.Step();
  // The run-out ends 3 units past the finish: 6 + 3 = 9.
  EXPECT_EQ(drill.pos, (Vec3{9, 1, 3}));
  EXPECT_FALSE(drill.isTurn);
  ExpectNear(ForwardOf(drill.gameObject()), {1, 0, 0});

  s.Step(120);
  EXPECT_EQ(drill.transform().position(), (Vec3{9, 1, 3}));
  EXPECT_EQ(drill.count, approach);
  EXPECT_TRUE(drill.stop);
  EXPECT_EQ(s.game().StartTrain.raisedCount(), 1u);
  EXPECT_TRUE(EntryAt(s, 7).pointMarker.IsLive());  // the cell beyond was never reached
}

TEST(DrillFinish, ApproachCellGetsThePieceOfTheWayTheChainEntersIt) {
  struct Case {
    const char* name;
    int finishColumn;
    std::vector<Cell> path;
    bool curved;
    float yaw;       // curved pieces
    Vec3 lookAlong;  // straight pieces
  };
  // What counts is how the chain enters the last cell, since the way out is always +x into the
  // finish. A turn one cell earlier leaves a straight piece; coming in along +z or -z needs a
  // curved one, at 225 or 135 degrees.
  const Case cases[] = {
      {"straight through",
       3,
       {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}},
       false,
       0,
       {-1, 0, 0}},
      {"turns in the cell before, then straight in",
       3,
       {{0, 3}, {1, 3}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {4, 3}, {5, 3}},
       false,
       0,
       {-1, 0, 0}},
      {"enters along +z",
       2,
       {{0, 3}, {1, 3}, {1, 2}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {5, 2}},
       true,
       225.0f,
       {}},
      {"enters along -z",
       2,
       {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {5, 2}},
       true,
       135.0f,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.UseMaze(kOpenMaze, c.finishColumn);
    DrillController& drill = TheDrill(s);
    s.Draw(c.path);
    ASSERT_EQ(s.placer().placedRails.size(), c.path.size() + 1);
    ASSERT_GT(StepUntil(s, [&] { return drill.stop; }), 0);
    // Each path ends on the approach cell, so the last entry is the one under test.
    const PlacedRail& approach = *s.placer().placedRails.back();
    ASSERT_EQ(drill.count, static_cast<int>(s.placer().placedRails.size()) - 1);
    EXPECT_EQ(drill.isTurn, c.curved);
    // No later advance will lay the approach cell's piece, so it has to be there by the time the
    // drill stops.
    EXPECT_EQ(drill.spawnedCount(), drill.count + 1);  // one piece per entry, the last here
    GameObject* piece = approach.placedRail.Get();
    ASSERT_NE(piece, nullptr);
    EXPECT_TRUE(piece->activeSelf());
    const float fz = static_cast<float>(c.finishColumn);
    if (c.curved) {
      EXPECT_TRUE(IsCurved(*piece));
      EXPECT_EQ(piece->transform().position(), (Vec3{5, 0.536f, fz}));
      EXPECT_NEAR(YawDegrees(piece->transform().rotation()), c.yaw, 1e-3f);
    } else {
      EXPECT_TRUE(IsStraight(*piece));
      EXPECT_EQ(piece->transform().position(), (Vec3{5, 0.525f, fz}));
      ExpectNear(ForwardOf(*piece), c.lookAlong);
      // Checked for straight entries alone: on a curve the drill swings round gradually and does
      // not face the finish yet.
      ExpectNear(ForwardOf(drill.gameObject()), {1, 0, 0});  // looking at the finish
    }
    EXPECT_EQ(s.LogCount("End Rail placed on"), 1);
    // Into the finish cell well before the run-out.
    s.Step(50);
    ExpectNear(drill.transform().position(), {6, 1, fz}, 1e-3f);
  }
}

}  // namespace
}  // namespace rf::testing
