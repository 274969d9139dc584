// The placement grid's snapping.
#include <gtest/gtest.h>

#include "rails/grid.h"

namespace rf {
namespace {

struct SnapCase {
  Vec3 origin;
  float size;
  Vec3 in;
  Vec3 out;
};

TEST(Grid, SnapsToTheNearestPointOneSpacingUp) {
  // Halves go to the even multiple: 2.5 gives 2, 3.5 gives 4. The input's y plays no part: height
  // is the origin's plus one size, so 3 gives 4 even for y -9.
  const SnapCase cases[] = {
      {{0, 0, 0}, 1.0f, {2.5f, 7.3f, -0.4f}, {2, 1, 0}},
      {{0, 0, 0}, 1.0f, {3.5f, 0, 3.5f}, {4, 1, 4}},
      {{0, 0, 0}, 1.0f, {-2.5f, 0, 0.2f}, {-2, 1, 0}},
      {{0.5f, 0, 0}, 1.0f, {1.2f, 0, 0}, {1.5f, 1, 0}},
      {{0, 0, 0}, 2.0f, {2.9f, 0, 1.1f}, {2, 2, 2}},
      {{0, 3, 0}, 1.0f, {1, -9, 1}, {1, 4, 1}},
  };
  for (const SnapCase& c : cases) {
    Scene scene;
    GameObject& object = *scene.CreateObject("grid").Get();
    // Snapping counts from the object's position: with origin 0.5, 1.2 lies 0.7 away, which rounds
    // to one spacing and gives 1.5.
    object.transform().SetPosition(c.origin);
    Grid& grid = object.AddBehaviour<Grid>();
    grid.size = c.size;
    EXPECT_EQ(grid.GetNearestPointOnGrid(c.in), c.out) << ToString(c.in);
  }
}

}  // namespace
}  // namespace rf
