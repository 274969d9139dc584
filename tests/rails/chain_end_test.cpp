// Where a rail chain can end: never on a cell from which it can go nowhere while the level goes
// on with neither a win nor a loss.
#include <gtest/gtest.h>

#include <string>

#include "support/losing_chain.h"
#include "support/scenario.h"

namespace rf::testing {
namespace {

// A maze whose corridor ring is closed by a bar in row 2, with the finish in column 1.
const std::vector<std::string> kBarredMaze = {"#######", "#.....#", "#.###.#", "#.....#",
                                              "#.#...#", "#.....#", "#######"};

// Round the ring from the start cell's neighbour and back onto it.
const std::vector<Cell> kLoopHome = {{0, 3}, {1, 3}, {1, 4}, {1, 5}, {2, 5}, {3, 5}, {3, 4},
                                     {3, 3}, {3, 2}, {3, 1}, {2, 1}, {1, 1}, {1, 2}, {1, 3}};

std::vector<Cell> Then(std::vector<Cell> path, std::initializer_list<Cell> more) {
  path.insert(path.end(), more);
  return path;
}

TEST(ChainEnd, NeitherTheStartNorTheFinishPieceJoinsTheChain) {
  struct Case {
    const char* name;
    std::vector<Cell> path;
    Cell last;
  };
  const Case cases[] = {
      {"back onto the start cell", Then(kLoopHome, {{0, 3}}), {1, 3}},
      {"on past the approach onto the finish",
       {{0, 3}, {1, 3}, {1, 2}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}},
       {5, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(7);
    s.UseMaze(kBarredMaze, 1);
    s.Draw(c.path);
    EXPECT_EQ(s.ChainCells().back(), c.last);
    EXPECT_EQ(s.scene().CountWithTag("Start Pos"), 1u) << "the start piece keeps its tag";
  }
}

// The loop of the reported frozen level: after it the player can still draw on to the finish,
// and the level ends.
TEST(ChainEnd, AChainThatLoopedHomeCanStillBeDrawnToAnOutcome) {
  Scenario s(7);
  s.UseMaze(kBarredMaze, 1);
  s.Draw(Then(kLoopHome, {{0, 3}}));
  s.Step(600);  // the drill drives the loop and waits at the chain's end
  EXPECT_EQ(s.game().OnWin.raisedCount() + s.game().OnLoose.raisedCount(), 0u);
  s.Draw({{1, 3}, {1, 4}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {5, 4}, {5, 3}, {5, 2}, {5, 1}});
  s.Step(900);
  EXPECT_GE(s.game().OnWin.raisedCount() + s.game().OnLoose.raisedCount(), 1u);
}

// The placeable scene object standing on a cell, if any.
GameObject* PlaceableAt(Scene& scene, Cell c) {
  const Vec3 at{static_cast<float>(c.row), 0.0f, static_cast<float>(c.col)};
  for (const char* tag : {"Generated Ground", "Rail", "Start Pos", "Finish Pos", "Wall Block"}) {
    for (const ObjectRef& object : scene.FindAllWithTag(tag)) {
      if (object->transform().position() == at && object->GetBehaviour<Way>() != nullptr)
        return object.Get();
    }
  }
  return nullptr;
}

PlacedRailPtr Record(Cell c) {
  auto record = std::make_shared<PlacedRail>();
  record->ClickX = record->height = static_cast<float>(c.row);
  record->ClickZ = record->width = static_cast<float>(c.col);
  return record;
}

// Whether the placer would take a step from `last` (reached from `beforeLast`) onto `next`.
bool Accepts(Scenario& s, Cell beforeLast, Cell last, Cell next) {
  GameObject* object = PlaceableAt(s.scene(), next);
  if (object == nullptr)
    return false;
  RailChain& chain = s.placer().placedRails;
  const RailChain saved = chain;
  chain = {Record(beforeLast), Record(last)};
  RaycastHit hit;
  hit.point = {static_cast<float>(next.row), 0.5f, static_cast<float>(next.col)};
  s.placer().CheckPlacament(*object, hit);
  const bool joined = chain.size() == 3;
  chain = saved;
  return joined;
}

// Every way into every placeable cell leaves a way on, unless the drill ends the level there:
// the cell in front of the finish, or a cell walled in by inner blocks on three sides.
TEST(ChainEnd, EveryChainEndLeadsOnOrEndsTheLevel) {
  struct Size {
    int rows, cols;
  };
  for (Size size : {Size{4, 5}, Size{5, 5}, Size{6, 7}, Size{7, 7}, Size{8, 8}, Size{9, 11}}) {
    for (uint64_t seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(std::to_string(size.rows) + " x " + std::to_string(size.cols) + ", seed " +
                   std::to_string(seed));
      Scenario s(seed, size.rows, size.cols);
      s.Step();
      const PlacedRail& finish = *s.placer().endRail;
      const Cell approach{static_cast<int>(finish.ClickX) - 1, static_cast<int>(finish.ClickZ)};
      for (int row = 0; row < size.rows; ++row) {
        for (int col = 0; col < size.cols; ++col) {
          const Cell last{row, col};
          if (PlaceableAt(s.scene(), last) == nullptr || last == approach ||
              InnerBlocksBeside(s.builder(), last) > 2) {
            continue;
          }
          const std::vector<Cell> around = {
              {row + 1, col}, {row - 1, col}, {row, col + 1}, {row, col - 1}};
          for (Cell from : around) {
            if (PlaceableAt(s.scene(), from) == nullptr && !(from == Cell{0, 3}))
              continue;  // no chain ends on `from`, so none steps from it onto `last`
            bool onward = false;
            for (Cell next : around)
              onward = onward || (!(next == from) && Accepts(s, from, last, next));
            EXPECT_TRUE(onward) << "stuck on " << row << "," << col << " from " << from.row << ","
                                << from.col;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace rf::testing
