// The water on its own: the level's train with its water, on rail chains laid by hand, with the
// drill taken out of the level so that nothing else touches the chain.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "content/shapes.h"
#include "drill/drill_cone_controller.h"
#include "support/scenario.h"
#include "water/water_controller.h"

namespace rf::testing {
namespace {

// Checks how the water moves along a rail chain, pours pieces, takes turns, loses on flagged cells
// and wins at the finish. The fixture writes cells into the placer's own chain, which the water
// reads while the scene steps. Some tests run a whole level: one step for the water's first frame,
// which sets its speed to 0, then StartTrain, which sets it to 3. Others set count (the chain
// entry it heads for) and pos (the point it heads for) by hand and step once or call a single
// method. Those must also come after the first frame, or it would overwrite their speed.
constexpr Vec3 kSpawn{-1.4f, 1.0f, 3.0f};

// The aim point the rails placer gives a cell entered from `from`: 0.4 back toward it.
PlacedRailPtr Entry(Cell from, Cell to) {
  // Both coordinates start at the cell's centre, and only the axis of entry is then shifted. From
  // (2, 3) into (2, 4), height stays 2 and width becomes 3.6. Cells that are not neighbours along
  // an axis get no shift on it.
  auto e = std::make_shared<PlacedRail>();
  e->ClickX = static_cast<float>(to.row);
  e->ClickZ = static_cast<float>(to.col);
  e->height = e->ClickX;
  e->width = e->ClickZ;
  if (to.row == from.row + 1)
    e->height = e->ClickX - 0.4f;
  // Entered from the higher row, the near side is the higher one, so the shift is added: (3, 4)
  // into (2, 4) aims at height 2.4.
  if (to.row == from.row - 1)
    e->height = e->ClickX + 0.4f;
  if (to.col == from.col + 1)
    e->width = e->ClickZ - 0.4f;
  if (to.col == from.col - 1)
    e->width = e->ClickZ + 0.4f;
  return e;
}

// The "Rail" tag covers more than water, so the shape picks out the pieces and other rails stay in
// place.
void RemovePieces(Scene& scene) {
  for (ObjectRef o : scene.FindAllWithTag("Rail")) {
    if (o->appearance().shape == Shape::Water)
      scene.Remove(o);
  }
}

// Exact float comparison works here because pieces lie on whole cells at height 0.9f. A cell
// poured twice counts as 2, so expecting 1 also rules out duplicates.
int PiecesAt(Scene& scene, Vec3 at) {
  int n = 0;
  for (Vec3 p : WaterPieces(scene))
    n += p == at ? 1 : 0;
  return n;
}

// Each test gets a fresh scenario whose finish is moved to (6, 3), so the cell in front of it is
// (5, 3) whatever maze was built. The first step inside a test is therefore the water's first
// frame.
class WaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.Step();  // the level is built; its train has not had its first frame yet
    s.scene().Remove(s.scene().FindWithTag("Drill"));
    SetFinish(6, 3);
  }

  WaterController& water() { return *s.game().TrainSpawned->GetBehaviour<WaterController>(); }
  RailChain& chain() { return s.placer().placedRails; }

  // Two start records, then the cells in order, each entered from the one before.
  void SetChain(const std::vector<Cell>& cells) {
    // The two start records take indices 0 and 1, so the first cell given is entry 2. Entries are
    // made anew on each call, which also drops isBlock flags set on cells by an earlier case.
    chain().clear();
    chain().push_back(MakeStartRecord());
    chain().push_back(MakeStartRecord());
    Cell last{0, 3};
    for (Cell c : cells) {
      chain().push_back(Entry(last, c));
      last = c;
    }
  }
  void SetFinish(int row, int col) {
    PlacedRail& f = *s.placer().endRail;
    f.height = f.ClickX = static_cast<float>(row);
    f.width = f.ClickZ = static_cast<float>(col);
  }
  // Stands the water on an aim point with `count` naming the entry it heads for next.
  void Stand(Vec3 at, int entry) {
    // Only the place and the index change; pos keeps its old value, so a test that steps or looks
    // ahead afterwards sets pos itself.
    water().transform().SetPosition(at);
    water().count = entry;
  }
  // Frames until `count` next changes (at most `limit`).
  int FramesUntilAdvance(int limit = 600) {
    // Any change of count ends the wait, including the reset to 0 at the finish. The result counts
    // the frame of the change itself, and -1 means the limit ran out.
    const int before = water().count;
    for (int f = 1; f <= limit; ++f) {
      s.Step();
      if (water().count != before)
        return f;
    }
    return -1;
  }

  Scenario s{7};
};

TEST_F(WaterTest, FirstTickAdvancesOntoTheSecondStartEntryButNeverMovesWithoutSpeed) {
  SetChain({{1, 3}, {2, 3}});
  water().speed = 5;  // a scene value: overwritten on the first frame
  s.Step();
  EXPECT_EQ(water().speed, 0);
  EXPECT_EQ(water().count, 1);
  EXPECT_EQ(water().pos, (Vec3{0, 1, 3}));
  EXPECT_FALSE(water().isTurn);
  EXPECT_TRUE(ApproxEqual(water().transform().forward(), Vec3{1, 0, 0}));
  EXPECT_TRUE(WaterPieces(s.scene()).empty());
  // The spawn point is 1.4 from the target (0, 1, 3), so at speed 0 the water never arrives and
  // count has to stay at 1.
  s.Step(300);
  EXPECT_EQ(water().transform().position(), kSpawn);
  EXPECT_EQ(water().count, 1);
}

TEST_F(WaterTest, StraightStretchesTakeTheirLengthOverThreeUnitsPerSecond) {
  SetChain({{1, 3}, {2, 3}, {3, 3}, {4, 3}});
  s.Step();
  s.game().StartTrain.Invoke();
  EXPECT_EQ(water().speed, 3);
  // Spawn to the start cell, start cell to the first aim point, then whole cells.
  for (float length : {1.4f, 0.6f, 1.0f, 1.0f}) {
    // At 3 units a second and 60 frames a second a frame covers 0.05, so the stretches take about
    // 28, 12, 20 and 20 frames. The second is short because the aim point of (1, 3) is at 0.6.
    const int frames = FramesUntilAdvance();
    EXPECT_NEAR(frames, length / 3.0f * 60.0f, 1.0) << "stretch of " << length;
  }
}

TEST_F(WaterTest, ATurnTakesAThirdOfASecondAtAnySpeed) {
  s.Step();
  for (int speed : {1, 3, 12}) {
    SCOPED_TRACE(speed);
    SetChain({{1, 3}, {2, 3}, {2, 4}, {2, 5}});
    Stand({1.6f, 1, 3}, 3);  // on the aim point of (2, 3), about to head into (2, 4)
    // With pos equal to its own position the water counts as arrived, so the next step moves count
    // from 3 to 4 and starts the turn into (2, 4).
    water().pos = water().transform().position();
    water().speed = speed;
    s.Step();
    ASSERT_EQ(water().count, 4);
    ASSERT_TRUE(water().isTurn);
    const int frames = FramesUntilAdvance();
    EXPECT_NEAR(frames, 20, 1);
    // It had landed on the turn's end, facing along +z.
    EXPECT_EQ(water().count, 5);
    EXPECT_LT(Distance(water().PoisitionBeforeTurn, {2, 1, 3.6f}), 0.001f);
    EXPECT_GT(water().transform().forward().z, 0.99f);
  }
}

TEST_F(WaterTest, ArrivalNeedsADistanceBelowOneThousandth) {
  struct Case {
    float offset;
    bool arrives;
  };
  SetChain({{1, 3}});
  s.Step();
  // The limit itself does not count as arrival: 0.001 stays at count 1 and 0.0009 moves on to 2.
  // Speed 0 keeps the water from closing the gap by itself.
  for (Case c : {Case{0.001f, false}, Case{0.0009f, true}, Case{0.002f, false}}) {
    SCOPED_TRACE(c.offset);
    Stand({c.offset, 1, 3}, 1);
    water().pos = {0, 1, 3};
    water().speed = 0;
    s.Step();
    EXPECT_EQ(water().count, c.arrives ? 2 : 1);
  }
}

TEST_F(WaterTest, WaterPiecesLieOnWholeCellsAtHeightPointNine) {
  s.Step();
  struct Case {
    Vec3 target;
    std::optional<Vec3> piece;
  };
  // Coordinates round to the nearest whole cell, with halves going to the even one: 2.5 gives 2,
  // while 3.5 gives 4 and 1.5 gives 2. Whether to pour depends on the unrounded x being above 0,
  // so 0.4 pours at row 0 but 0 and -0.4 pour nothing.
  const Case cases[] = {
      {{0.6f, 1, 3}, Vec3{1, 0.9f, 3}}, {{2, 1, 3.6f}, Vec3{2, 0.9f, 4}},
      {{2.5f, 1, 3}, Vec3{2, 0.9f, 3}}, {{3.5f, 1, 1.5f}, Vec3{4, 0.9f, 2}},
      {{0.4f, 1, 3}, Vec3{0, 0.9f, 3}}, {{0, 1, 3}, std::nullopt},
      {{-0.4f, 1, 3}, std::nullopt},
  };
  for (const Case& c : cases) {
    const size_t before = WaterPieces(s.scene()).size();
    water().pos = c.target;
    water().PlaceWater();
    const std::vector<Vec3> after = WaterPieces(s.scene());
    if (!c.piece) {
      EXPECT_EQ(after.size(), before) << c.target.x;
      continue;
    }
    ASSERT_EQ(after.size(), before + 1) << c.target.x;
    EXPECT_EQ(PiecesAt(s.scene(), *c.piece), 1) << c.target.x << "," << c.target.z;
  }
}

TEST_F(WaterTest, NormalLookAheadDecidesStraightOrTurnAndPoursTheCellAhead) {
  struct Case {
    const char* name;
    std::vector<Cell> cells;
    int count;
    Vec3 standing;
    bool turnBefore;
    bool stopped;
    bool turnAfter;
    std::optional<Vec3> piece;
    std::optional<Vec3> facing;  // unset: the rotation is left alone
  };
  // Its last steps lower both coordinates: entry 9 is (2, 3), aimed at (2, 3.4), and the entry two
  // back is (3, 4). This covers a turn in the direction opposite to the one in the case before.
  const std::vector<Cell> corner = {{1, 3}, {1, 4}, {1, 5}, {2, 5}, {3, 5}, {3, 4}, {2, 4}, {2, 3}};
  const Case cases[] = {
      {"straight",
       {{1, 3}, {2, 3}},
       3,
       {0.6f, 1, 3},
       true,
       false,
       false,
       Vec3{2, 0.9f, 3},
       Vec3{1, 0, 0}},
      {"turn row 5",
       {{1, 3}, {2, 3}, {2, 4}},
       4,
       {1.6f, 1, 3},
       false,
       false,
       true,
       Vec3{2, 0.9f, 4},
       std::nullopt},
      {"turn row 6", corner, 9, {2.4f, 1, 4}, false, false, true, Vec3{2, 0.9f, 3}, std::nullopt},
      // The target lies level with the entry two back in x: no row holds, nothing changes.
      {"no row",
       {{1, 3}, {2, 3}, {2, 4}},
       4,
       {1.6f, 1, 3},
       true,
       false,
       true,
       std::nullopt,
       std::nullopt},
      {"finished", {{1, 3}, {2, 3}}, 3, {0.6f, 1, 3}, true, true, true, std::nullopt, std::nullopt},
  };
  s.Step();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two cases pour onto (2, 3), so without clearing, the later one would find 2 pieces there
    // instead of 1.
    RemovePieces(s.scene());
    SetChain(c.cells);
    Stand(c.standing, c.count);
    WaterController& w = water();
    w.isTurn = c.turnBefore;
    w.stop = c.stopped;
    // A 30 degree yaw matches no grid direction, so any write to the rotation shows up in the
    // comparison below.
    const Quat facingBefore = AngleAxis(30.0f, Vec3::Up());
    w.transform().SetRotation(facingBefore);
    const PlacedRail& target = *chain()[static_cast<size_t>(c.count)];
    Vec3 goingTo{target.height, 1, target.width};
    if (std::string(c.name) == "no row")
      goingTo = {1, 1, 3.6f};
    // The poured cell is taken from pos, so pos has to agree with the point handed to the
    // look-ahead.
    w.pos = goingTo;
    const size_t before = WaterPieces(s.scene()).size();
    w.peekingPoint(goingTo);
    EXPECT_EQ(w.isTurn, c.turnAfter);
    EXPECT_EQ(WaterPieces(s.scene()).size(), before + (c.piece ? 1 : 0));
    if (c.piece) {
      EXPECT_EQ(PiecesAt(s.scene(), *c.piece), 1);
    }
    if (c.facing) {
      EXPECT_TRUE(ApproxEqual(w.transform().forward(), *c.facing));
    } else {
      EXPECT_EQ(w.transform().rotation(), facingBefore);
    }
  }
}

// The two-argument look-ahead handles the last stretch into the finish. Coming in along x it
// clears isTurn and faces +x; along z it sets isTurn and leaves the rotation to the curve. Once
// stop is set it still logs, but changes nothing else, and in no case does it pour a piece.
TEST_F(WaterTest, EndLookAheadLogsEveryTimeAndTurnsOnlyWhenComingInAlongZ) {
  struct Case {
    const char* name;
    std::vector<Cell> cells;  // the last one is the cell in front of the finish (5, 3)
    bool stopped;
    bool turnBefore;
    bool turnAfter;
    bool facesFinish;
  };
  const Case cases[] = {
      {"along +x", {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}, false, true, false, true},
      {"along +x after a turn",
       {{1, 3}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {4, 3}, {5, 3}},
       false,
       true,
       false,
       true},
      {"along +z",
       {{1, 3}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {5, 3}},
       false,
       false,
       true,
       false},
      {"along -z",
       {{1, 3}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {5, 3}},
       false,
       false,
       true,
       false},
      {"finished",
       {{1, 3}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {5, 3}},
       true,
       false,
       false,
       false},
  };
  s.Step();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetChain(c.cells);
    // The last index is the entry the water stands on, since the finish is not part of the chain.
    // For the +z case that is the aim point (5, 2.6).
    const int approach = static_cast<int>(chain().size()) - 1;
    const PlacedRail& a = *chain().back();
    Stand({a.height, 1, a.width}, approach);
    WaterController& w = water();
    w.isTurn = c.turnBefore;
    w.stop = c.stopped;
    const Quat facingBefore = AngleAxis(30.0f, Vec3::Up());
    w.transform().SetRotation(facingBefore);
    const int logged = s.LogCount("End Rail placed on");
    const size_t pieces = WaterPieces(s.scene()).size();
    w.peekingPoint({6, 1, 3}, {6, 1, 3});
    EXPECT_EQ(s.LogCount("End Rail placed on"), logged + 1);
    EXPECT_EQ(w.isTurn, c.turnAfter);
    EXPECT_EQ(WaterPieces(s.scene()).size(), pieces);
    if (c.facesFinish) {
      EXPECT_TRUE(ApproxEqual(w.transform().forward(), Vec3{1, 0, 0}));
    } else {
      EXPECT_EQ(w.transform().rotation(), facingBefore);
    }
  }
}

TEST_F(WaterTest, EveryFlaggedEntryOfTheCellAheadLosesTheLevelOnce) {
  // A loop that comes back onto (1, 3); the water stands on (1, 4) about to head into it.
  const std::vector<Cell> loop = {{1, 3}, {2, 3}, {2, 4}, {1, 4}, {1, 3}, {1, 2}};
  struct Case {
    std::vector<size_t> flagged;
    int losses;
  };
  // Entries 2 and 6 are both (1, 3), the cell after entry 5. Each flagged one raises its own loss,
  // so flagging both gives 2, while flags on 3 and 4 belong to other cells and give 0.
  const Case cases[] = {{{}, 0}, {{2}, 1}, {{6}, 1}, {{2, 6}, 2}, {{3, 4}, 0}};
  s.Step();
  for (const Case& c : cases) {
    SetChain(loop);
    for (size_t i : c.flagged)
      chain()[i]->isBlock = true;
    water().count = 5;
    water().stop = false;
    const uint64_t raised = s.game().OnLoose.raisedCount();
    const int logged = s.LogCount("We Lost bec of water");
    water().CheckForPlacedBlock();
    EXPECT_EQ(s.LogCount("We Lost bec of water") - logged, c.losses) << c.flagged.size();
    EXPECT_EQ(s.game().OnLoose.raisedCount() - raised, static_cast<uint64_t>(c.losses));
    EXPECT_EQ(water().stop, c.losses > 0);
  }
}

TEST_F(WaterTest, HeadingIntoAFlaggedCellStopsTheWaterWithoutPouringIt) {
  SetChain({{1, 3}, {2, 3}, {3, 3}});
  chain()[3]->isBlock = true;  // (2, 3): the drill found its rail crossed
  s.Step();
  s.game().StartTrain.Invoke();
  // The frame bound ends the loop even if count never gets to 3, so a failure shows in the checks
  // below instead of hanging.
  while (water().count < 3 && s.scene().time().frameCount < 600)
    s.Step();
  EXPECT_TRUE(water().stop);
  EXPECT_EQ(s.LogCount("We Lost bec of water"), 1);
  EXPECT_EQ(s.game().OnLoose.raisedCount(), 1u);
  EXPECT_EQ(PiecesAt(s.scene(), {1, 0.9f, 3}), 1);
  EXPECT_EQ(PiecesAt(s.scene(), {2, 0.9f, 3}), 0);
  // The lifecycle hides the train at once.
  EXPECT_FALSE(s.game().TrainSpawned->activeSelf());
}

TEST_F(WaterTest, AtTheCellBeforeTheFinishItTurnsTheMillAndWinsASecondLater) {
  SetChain({{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}});
  // Point markers on the laid cells go when the water reaches them.
  for (size_t i = 2; i < chain().size(); ++i) {
    // Markers start at index 2 because the first two entries are start records, not laid cells.
    chain()[i]->pointMarker = s.scene().CreateObject("marker");
  }
  s.Step();
  s.game().StartTrain.Invoke();
  while (!water().stop && s.scene().time().frameCount < 1200)
    s.Step();
  ASSERT_TRUE(water().stop);
  EXPECT_EQ(water().pos, (Vec3{6, 1, 3}));
  EXPECT_EQ(water().count, 0);
  EXPECT_FALSE(water().isTurn);
  ObjectRef mill = s.scene().FindWithTag("WaterMill");
  ASSERT_TRUE(mill.IsLive());
  EXPECT_TRUE(mill->GetBehaviour<DrillConeController>()->check);
  EXPECT_EQ(s.LogCount("End Rail placed on"), 1);
  for (size_t i = 2; i < chain().size(); ++i)
    EXPECT_FALSE(chain()[i]->pointMarker.IsLive()) << i;

  s.Step();
  EXPECT_EQ(water().pos, (Vec3{12, 1, 3}));  // the run-out point, from the next tick on
  // One step has already passed since the stop, so these make 59 frames without a win; the next is
  // the 60th, a full second.
  s.Step(58);
  EXPECT_EQ(s.game().OnWin.raisedCount(), 0u);
  s.Step();
  EXPECT_EQ(s.game().OnWin.raisedCount(), 1u);
  EXPECT_EQ(s.game().levelnum, 2);

  // One piece on every laid cell, none on the start or the finish cell.
  for (int row = 1; row <= 5; ++row)
    EXPECT_EQ(PiecesAt(s.scene(), {float(row), 0.9f, 3}), 1);
  EXPECT_EQ(WaterPieces(s.scene()).size(), 5u);
  // From 4.6 to 12 is 7.4 units, about 148 frames at speed 3. With the 60 frames already run, 180
  // are enough to get there, and the next maze is not yet due.
  s.Step(120);  // it runs out straight and stays there
  EXPECT_EQ(water().transform().position(), (Vec3{12, 1, 3}));
}

TEST_F(WaterTest, ComingInAlongZItCurvesIntoTheFinishAndStopsWhereTheCurveEnds) {
  SetChain({{1, 3}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {5, 3}});
  s.Step();
  s.game().StartTrain.Invoke();
  while (!water().stop && s.scene().time().frameCount < 1200)
    s.Step();
  ASSERT_TRUE(water().stop);
  EXPECT_TRUE(water().isTurn);
  // A turn takes about 20 frames, so 21 see it through. The 40 after that show it does not run on
  // to a point behind the finish, and bring the total past the 60 frames the win needs.
  s.Step(21);
  const Vec3 ended = water().transform().position();
  s.Step(40);
  EXPECT_EQ(water().transform().position(), ended);
  EXPECT_EQ(s.game().OnWin.raisedCount(), 1u);
}

TEST_F(WaterTest, AChainThatEndsShortOfTheFinishLeavesTheWaterWaitingUntilItGrows) {
  SetChain({{1, 3}, {2, 3}});
  s.Step();
  s.game().StartTrain.Invoke();
  s.Step(180);
  EXPECT_EQ(water().transform().position(), (Vec3{1.6f, 1, 3}));
  EXPECT_EQ(water().count, 3);
  EXPECT_FALSE(water().stop);
  EXPECT_EQ(s.game().OnWin.raisedCount() + s.game().OnLoose.raisedCount(), 0u);
  // Entry 4 now exists, so the arrival that was held back at count 3 can go through on the next
  // frame.
  chain().push_back(Entry({2, 3}, {3, 3}));
  EXPECT_EQ(FramesUntilAdvance(), 1);  // it was standing on its target
  // The frame that advances also moves the water, so 1 + 19 frames of 0.05 cover exactly the one
  // unit from 1.6 to 2.6.
  s.Step(19);
  EXPECT_LT(Distance(water().transform().position(), {2.6f, 1, 3}), 1e-5f);
}

TEST_F(WaterTest, TheTrainCarriesTheWaterAndTheFinishCarriesTheMill) {
  EXPECT_EQ(water().water, s.scene().FindTemplate("Water"));
  const std::vector<ObjectRef> mills = s.scene().FindAllWithTag("WaterMill");
  ASSERT_EQ(mills.size(), 1u);
  EXPECT_TRUE(mills[0]->parent()->CompareTag("Finish Pos"));
  const DrillConeController* wheel = mills[0]->GetBehaviour<DrillConeController>();
  ASSERT_NE(wheel, nullptr);
  ASSERT_TRUE(wheel->temp.IsLive());
  EXPECT_EQ(wheel->temp->parent(), mills[0]);
  EXPECT_FALSE(wheel->temp->activeSelf());
  EXPECT_FALSE(wheel->check);
}

TEST_F(WaterTest, TheStartTrainListenerGoesWithTheWater) {
  SetChain({{1, 3}});
  const size_t before = s.game().StartTrain.ListenerCount();
  // The water subscribes on its first frame, not when the level is built, so the count taken
  // before this step leaves it out.
  s.Step();
  EXPECT_EQ(s.game().StartTrain.ListenerCount(), before + 1);
  s.scene().Remove(s.game().TrainSpawned);
  EXPECT_EQ(s.game().StartTrain.ListenerCount(), before);
  s.game().StartTrain.Invoke();  // reaches no removed object
  s.Step();
}

TEST_F(WaterTest, WithoutAWaterMillTheLevelIsStillWon) {
  // The mill has to go before the run, because the water turns it on reaching the last cell. The
  // win must then come after the same 60 frames without it.
  for (ObjectRef mill : s.scene().FindAllWithTag("WaterMill"))
    s.scene().Remove(mill);
  SetChain({{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}});
  s.Step();
  s.game().StartTrain.Invoke();
  while (!water().stop && s.scene().time().frameCount < 1200)
    s.Step();
  ASSERT_TRUE(water().stop);
  s.Step(60);
  EXPECT_EQ(s.game().OnWin.raisedCount(), 1u);
}

}  // namespace
}  // namespace rf::testing
