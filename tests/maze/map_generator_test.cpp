// The level builder: objects per cell, records, teardown, rebuild and the debug view.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/scenario.h"

namespace rf::testing {
namespace {

// The tags that a teardown clears, in the order it clears them. TeardownRemovesTheTagsInItsOrder
// compares against this list as it stands, so the order matters as much as the names.
const std::vector<std::string> kLevelTags = {
    "Generated Block", "Drill",     "Bonus",      "train",      "Generated Ground", "Rail",
    "Finish Pos",      "Start Pos", "Wall Block", "PointMarker"};

TEST(MapGenerator, SevenBySevenBuildHasEveryCellInPlace) {
  for (uint64_t seed : {1, 2, 3, 4, 5, 6, 7, 8}) {
    Scenario s(seed);
    s.Step();
    Scene& scene = s.scene();
    // A 7 x 7 border has 24 cells; the corner (0, 0) and the start cell (0, 3) get no wall, which
    // leaves 22.
    EXPECT_EQ(scene.CountWithTag("Wall Block"), 22u);
    const MazeGrid& grid = s.builder().data;
    // The corridor ring is open; only the 3 x 3 centre can hold blocks.
    for (int i = 1; i <= 5; ++i) {
      for (int j = 1; j <= 5; ++j) {
        if (i == 1 || i == 5 || j == 1 || j == 5) {
          EXPECT_EQ(grid.at(i, j), 0);
        }
      }
    }
    // Counts the block cells of the interior, the number that both the tagged objects and the
    // builder's records must agree with.
    size_t blocks = 0;
    for (int i = 1; i <= 5; ++i) {
      for (int j = 1; j <= 5; ++j)
        blocks += grid.at(i, j) == 1;
    }
    EXPECT_EQ(scene.CountWithTag("Generated Block"), blocks);
    EXPECT_EQ(s.builder().wallsPlaced.size(), blocks);
    // Each record is a block cell of the grid, listed row by row as the cells were built.
    const std::vector<BlockCell>& walls = s.builder().wallsPlaced;
    for (size_t k = 0; k < walls.size(); ++k) {
      EXPECT_EQ(grid.at(static_cast<int>(walls[k].ClickX), static_cast<int>(walls[k].ClickZ)), 1);
      if (k > 0) {
        // Row times 7 plus column numbers the cells in row order: (2, 3) is 17 and (3, 2) is 23.
        // Strictly rising numbers also rule out a cell recorded twice.
        const float before = walls[k - 1].ClickX * 7.0f + walls[k - 1].ClickZ;
        EXPECT_LT(before, walls[k].ClickX * 7.0f + walls[k].ClickZ);
      }
    }
    // The finish lies in the last row, 6, in a column from 1 to 4. Its height and width repeat
    // that row and column.
    const PlacedRail& finish = *s.placer().endRail;
    EXPECT_EQ(finish.height, 6.0f);
    EXPECT_EQ(finish.ClickX, 6.0f);
    EXPECT_EQ(finish.width, finish.ClickZ);
    EXPECT_GE(finish.ClickZ, 1.0f);
    EXPECT_LE(finish.ClickZ, 4.0f);
    // The finish piece stands at the finish cell, over that cell's wall; (0, 0) has nothing.
    const ObjectRef piece = scene.FindWithTag("Finish Pos");
    EXPECT_EQ(piece->transform().position(), (Vec3{6, 0, finish.ClickZ}));
    for (const ObjectRef& wall : scene.FindAllWithTag("Wall Block")) {
      EXPECT_NE(wall->transform().position(), (Vec3{0, 0, 0}));
      EXPECT_NE(wall->transform().position(), (Vec3{0, 0, 3}));
    }
  }
}

TEST(MapGenerator, RingValuesWrittenByTheGeneratorBecomeGround) {
  Scenario s(3);
  s.Step();
  // A grid with 1 in all 49 cells, more than the generator itself would write. The rebuild takes
  // the grid as it finds it: of the 25 interior cells the 16 on the ring become ground and the 9
  // in the centre become blocks.
  MazeGrid grid(7, 7);
  for (int32_t& v : grid.cells)
    v = 1;
  s.builder().data = grid;
  s.builder().GenerateNewMaze(7, 7, MazeBuild::Rebuild);
  EXPECT_EQ(s.scene().CountWithTag("Generated Ground"), 16u);
  EXPECT_EQ(s.scene().CountWithTag("Generated Block"), 9u);
}

TEST(MapGenerator, TeardownRemovesEveryLevelTagAndKeepsTheRest) {
  Scenario s(9);
  s.Step();
  // Noted before the teardown, since the chain has to come through it with the same length.
  const size_t chain = s.placer().placedRails.size();
  s.game().TrainSpawned->SetActive(false);  // a hidden train goes as well
  s.builder().DisposeOldMaze();
  for (const std::string& tag : kLevelTags)
    EXPECT_EQ(s.scene().CountWithTag(tag), 0u) << tag;
  EXPECT_TRUE(s.builder().wallsPlaced.empty());
  EXPECT_EQ(s.scene().CountWithTag("MainCamera"), 1u);
  EXPECT_EQ(s.placer().placedRails.size(), chain) << "the teardown leaves the chain alone";
}

// Every build writes the finish column it drew, in decimal, just before "FINISH ".
TEST(MapGenerator, TheLogShowsTheFinishColumnBeforeTheFinish) {
  for (uint64_t seed : {1, 2, 3, 4, 5, 6}) {
    Scenario s(seed);
    s.Step();
    s.builder().GenerateNewMaze(7, 7, MazeBuild::Rebuild);
    const std::vector<std::string>& lines = s.LogLines();
    // The log now holds more than one build, so the search runs from the end to find the latest,
    // the one endRail belongs to. In reverse order finish + 1 is the line written just before; the
    // two asserts make sure that both lines exist before they are read.
    const auto finish = std::find(lines.rbegin(), lines.rend(), "FINISH ");
    ASSERT_NE(finish, lines.rend());
    ASSERT_NE(finish + 1, lines.rend());
    EXPECT_EQ(*(finish + 1), std::to_string(static_cast<int>(s.placer().endRail->ClickZ)))
        << "seed " << seed;
  }
}

// Notes, when its object's memory goes, which tag it was given.
struct GoneProbe : Behaviour {
  std::string tag;
  // Stays null until the test sets it; a probe that goes before then reports nothing.
  std::vector<std::string>* gone = nullptr;
  ~GoneProbe() override {
    if (gone != nullptr)
      gone->push_back(tag);
  }
};

// The teardown removes the level tag by tag, in a fixed order; objects go in the order removed.
TEST(MapGenerator, TeardownRemovesTheTagsInItsOrder) {
  Scenario s(9);
  s.Step();
  // Declared after the scenario and so destroyed before it. All probes must therefore be gone by
  // the end of the test, or their destructors would write to a list that no longer exists.
  std::vector<std::string> gone;
  // Created in reverse, so that creation order cannot pass for the teardown's order.
  for (auto tag = kLevelTags.rbegin(); tag != kLevelTags.rend(); ++tag) {
    GameObject& object = *s.scene().CreateObject("probe").Get();
    object.SetTag(*tag);
    GoneProbe& probe = object.AddBehaviour<GoneProbe>();
    probe.tag = *tag;
    probe.gone = &gone;
  }
  s.builder().DisposeOldMaze();
  // The probes report from their destructors, so the list is compared only after a step has given
  // removed objects time to go. The level's own objects carry no probe and add nothing to it.
  s.Step();
  EXPECT_EQ(gone, kLevelTags);
}

TEST(MapGenerator, RebuildKeepsTheBlocksAndDrawsTheFinishAgain) {
  Scenario s(21);
  s.Step();
  // Collected as a set of positions, so the order in which the scene finds the blocks does not
  // matter.
  auto blockCells = [&] {
    std::set<std::pair<float, float>> cells;
    for (const ObjectRef& b : s.scene().FindAllWithTag("Generated Block")) {
      cells.insert({b->transform().position().x, b->transform().position().z});
    }
    return cells;
  };
  const auto before = blockCells();
  const uint64_t starts = s.game().OnStart.raisedCount();
  const PlacedRail* oldFinish = s.placer().endRail.get();
  s.builder().GenerateNewMaze(7, 7, MazeBuild::Rebuild);
  EXPECT_EQ(blockCells(), before);
  // Compares the records and not their columns: a new draw from so few columns can land on the
  // same one again.
  EXPECT_NE(s.placer().endRail.get(), oldFinish);
  // A rebuild is not a new level start, so OnStart must not be raised by it.
  EXPECT_EQ(s.game().OnStart.raisedCount(), starts);
}

TEST(MapGenerator, EvenSizesWarnAndStillBuild) {
  Scenario s(4, 8, 8);
  s.Step();
  EXPECT_EQ(s.LogCount("Odd numbers work better for dungeon size."), 2);
  EXPECT_EQ(s.scene().CountWithTag("Start Pos"), 1u);
  // One odd side is enough to keep the warning away: 8 x 7 logs none, while 8 x 8 above does.
  Scenario odd(4, 8, 7);
  odd.Step();
  EXPECT_EQ(odd.LogCount("Odd numbers work better for dungeon size."), 0);
}

TEST(MapGenerator, DebugViewDrawsRowsFromTheLastDown) {
  Scenario s(5);
  s.Step();
  MazeGrid grid(7, 7);
  grid.at(2, 2) = grid.at(2, 3) = 1;
  s.builder().data = grid;
  EXPECT_TRUE(s.scene().overlay().labels().empty()) << "nothing is drawn while showDebug is off";
  s.builder().showDebug = true;
  s.Step();
  ASSERT_EQ(s.scene().overlay().labels().size(), 1u);
  const OverlayLabel& label = s.scene().overlay().labels()[0];
  EXPECT_EQ(label.rect.x, 20.0f);
  EXPECT_EQ(label.rect.width, 500.0f);
  std::vector<std::string> lines;
  std::string line;
  // A line is added when its newline is met, so text after the last newline would be lost. Seven
  // lines therefore mean that all seven rows end in one.
  for (char c : label.text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[4], "........====............");
  EXPECT_EQ(lines[0], std::string(28, '.'));
}

}  // namespace
}  // namespace rf::testing

namespace rf::testing {
namespace {

TEST(MapGenerator, AMazeTooSmallForTheStartCellIsRefusedAndTheLevelKept) {
  Scenario s(6);
  s.Step();
  // Taken before the refused builds: neither the objects nor the chain may change, so a refusal
  // has to come before the old level is torn down.
  const size_t objects = s.scene().liveObjectCount();
  const size_t chain = s.placer().placedRails.size();
  // One side too small is enough: 7 x 4 has rows to spare and 3 x 7 has columns to spare. The
  // message holds the size, so the count of 1 is for that size alone.
  for (auto [rows, cols] : {std::pair{7, 4}, {3, 7}, {2, 7}}) {
    s.builder().GenerateNewMaze(rows, cols);
    EXPECT_EQ(s.LogCount("Maze too small to build: " + std::to_string(rows) + " x " +
                         std::to_string(cols)),
              1);
  }
  EXPECT_EQ(s.scene().liveObjectCount(), objects);
  EXPECT_EQ(s.placer().placedRails.size(), chain);
}

TEST(Lifecycle, MissingVehicleTemplatesSpawnNothing) {
  Scenario s(6);
  s.Step();
  // The templates are cleared after the first level was built with them, so it is the level
  // following the win that has to do without.
  s.game().drill = nullptr;
  s.game().train = nullptr;
  s.game().Win(0);
  s.Step(2);
  EXPECT_EQ(s.scene().CountWithTag("Drill"), 0u);
  EXPECT_FALSE(s.game().TrainSpawned.IsLive());
  // Untagged objects at the top of the scene are the scene's own: the count must not grow.
  auto looseObjects = [&] {
    size_t n = 0;
    s.scene().ForEachObject([&](const GameObject& o) {
      n += o.CompareTag("Untagged") && !o.parent().IsLive() ? 1 : 0;
    });
    return n;
  };
  // The starting count is taken after one level without templates, so that the second such level
  // is compared with a like one.
  const size_t loose = looseObjects();
  s.game().Win(0);
  s.Step(2);
  EXPECT_EQ(looseObjects(), loose) << "nothing is left behind level after level";
}

}  // namespace
}  // namespace rf::testing
