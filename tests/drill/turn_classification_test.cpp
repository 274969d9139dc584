// The turn table shared by the drill and the water.
#include "drill/turn_classification.h"

#include <gtest/gtest.h>

#include <string>

namespace rf {
namespace {

PlacedRail CellAt(float x, float z) {
  PlacedRail cell;
  cell.ClickX = x;
  cell.ClickZ = z;
  return cell;
}

struct UnitStepCase {
  const char* name;
  Vec3 entering;
  Vec3 leaving;
  int row;  // 0: no row holds
  float angle;
};

// A corner cell C of a chain of unit steps laid by the rails placer: B is the cell before it,
// the mover stands on C's aim point (0.4 before C's centre along the entering direction) and
// heads for the next aim point (0.6 past C's centre along the leaving direction).
TEST(TurnClassification, UnitStepChainsGiveTheRowOfTheirTurn) {
  const Vec3 px{1, 0, 0}, nx{-1, 0, 0}, pz{0, 0, 1}, nz{0, 0, -1};
  const UnitStepCase cases[] = {
      {"in +z, out +x", pz, px, 1, 225.0f}, {"in -z, out -x", nz, nx, 2, 45.0f},
      {"in +z, out -x", pz, nx, 3, 315.0f}, {"in -z, out +x", nz, px, 4, 135.0f},
      {"in +x, out +z", px, pz, 5, 45.0f},  {"in -x, out -z", nx, nz, 6, 225.0f},
      {"in -x, out +z", nx, pz, 7, 135.0f}, {"in +x, out -z", px, nz, 8, 315.0f},
      {"straight +x", px, px, 0, 0.0f},     {"straight -x", nx, nx, 0, 0.0f},
      {"straight +z", pz, pz, 0, 0.0f},     {"straight -z", nz, nz, 0, 0.0f},
  };
  const Vec3 corner{3, 1, 3};
  for (const UnitStepCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec3 before = corner - c.entering;
    const Vec3 standing = corner - c.entering * 0.4f;
    const Vec3 goingTo = corner + c.leaving * 0.6f;
    const auto turn = ClassifyTurn(CellAt(before.x, before.z), standing, goingTo);
    if (c.row == 0) {
      EXPECT_FALSE(turn.has_value());
      continue;
    }
    ASSERT_TRUE(turn.has_value());
    EXPECT_EQ(turn->row, c.row);
    EXPECT_EQ(turn->angle, c.angle);
  }
}

TEST(TurnClassification, WorkedCorners) {
  struct Case {
    const char* name;
    PlacedRail before;
    Vec3 standing;
    Vec3 goingTo;
    int row;
    float angle;
  };
  const Case cases[] = {
      // ... (1, 3), (2, 3), (2, 4): rows 1 to 4 fail, row 5 holds.
      {"(1,3) (2,3) (2,4)", CellAt(1, 3), {1.6f, 1, 3}, {2, 1, 3.6f}, 5, 45.0f},
      // The same corner the other way: ... (3, 4), (2, 4), (2, 3).
      {"(3,4) (2,4) (2,3)", CellAt(3, 4), {2.4f, 1, 4}, {2, 1, 3.4f}, 6, 225.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto turn = ClassifyTurn(c.before, c.standing, c.goingTo);
    ASSERT_TRUE(turn.has_value());
    EXPECT_EQ(turn->row, c.row);
    EXPECT_EQ(turn->angle, c.angle);
  }
}

TEST(TurnClassification, FirstRowThatHoldsWinsAndComparisonsAreStrict) {
  struct Case {
    const char* name;
    Vec3 standing;
    Vec3 goingTo;
    int row;  // 0: none
  };
  // B is the cell (0, 0) throughout.
  const Case cases[] = {
      // Both the z test of row 1 and the x test of row 5 hold: row 1 comes first.
      {"rows 1 and 5", {0.5f, 1, 0.5f}, {1, 1, 1}, 1},
      {"rows 2 and 6", {-0.5f, 1, -0.5f}, {-1, 1, -1}, 2},
      {"rows 3 and 7", {-0.5f, 1, 0.5f}, {-1, 1, 1}, 3},
      {"rows 4 and 8", {0.5f, 1, -0.5f}, {1, 1, -1}, 4},
      // A target level with B's x or z holds no row.
      {"target on B's x", {0.5f, 1, 0.5f}, {0, 1, 1}, 0},
      {"target on B's z", {0.5f, 1, 0.5f}, {1, 1, 0}, 0},
      // Standing exactly on B's z and x: neither position test holds.
      {"standing on B's lines", {0, 1, 0}, {1, 1, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto turn = ClassifyTurn(CellAt(0, 0), c.standing, c.goingTo);
    if (c.row == 0) {
      EXPECT_FALSE(turn.has_value());
    } else {
      ASSERT_TRUE(turn.has_value());
      EXPECT_EQ(turn->row, c.row);
    }
  }
}

}  // namespace
}  // namespace rf
