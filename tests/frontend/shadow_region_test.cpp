// The sun's shadow map kept from frame to frame: a view that holds still while the board drifts,
// and only the texels of moved casters drawn again.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "frontend/core/shadow_region.h"

namespace rf {
namespace {

constexpr int kMap = 1024;
const glm::vec3 kSun = glm::normalize(glm::vec3(-0.45f, 1.0f, 0.55f));

glm::vec2 TexelOf(const SunView& view, glm::vec3 point) {
  const glm::vec4 clip = view.viewProjection * glm::vec4(point, 1.0f);
  return (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * static_cast<float>(kMap);
}

DrawInstance At(glm::vec3 where) {
  return {glm::translate(glm::mat4(1.0f), where), glm::vec4(1.0f)};
}

TEST(SunView, CoversTheBoxWhereverItLies) {
  const glm::vec3 boxes[][2] = {
      {{-3.0f, 0.0f, -3.0f}, {3.0f, 1.0f, 3.0f}},
      {{10.3f, 0.0f, 40.7f}, {17.9f, 2.0f, 52.1f}},
      {{-0.2f, 0.0f, 0.1f}, {0.3f, 0.5f, 0.4f}},
  };
  for (const auto& box : boxes) {
    const SunView view = FitSunView(box[0], box[1], kSun, kMap);
    for (int corner = 0; corner < 8; ++corner) {
      const glm::vec3 point((corner & 1) ? box[1].x : box[0].x, (corner & 2) ? box[1].y : box[0].y,
                            (corner & 4) ? box[1].z : box[0].z);
      const glm::vec2 texel = TexelOf(view, point);
      EXPECT_GT(texel.x, 0.0f);
      EXPECT_LT(texel.x, kMap);
      EXPECT_GT(texel.y, 0.0f);
      EXPECT_LT(texel.y, kMap);
    }
  }
}

// The follow camera drifts the drawn box a little every frame: the view holds for small drifts,
// and when it moves, a point that stands still keeps its place within its texel.
TEST(SunView, MovesInWholeTexels) {
  const glm::vec3 min(-6.0f, 0.0f, -9.0f), max(6.0f, 1.5f, 9.0f);
  const SunView still = FitSunView(min, max, kSun, kMap);
  EXPECT_EQ(FitSunView(min + glm::vec3(0.001f, 0.0f, 0.0f), max + glm::vec3(0.001f, 0.0f, 0.0f),
                       kSun, kMap)
                .viewProjection,
            still.viewProjection);
  const glm::vec3 point(1.3f, 0.7f, -2.2f);
  bool moved = false;
  for (float drift = 0.0f; drift < 3.0f; drift += 0.37f) {
    const glm::vec3 by(drift, 0.0f, drift * 0.5f);
    const SunView view = FitSunView(min + by, max + by, kSun, kMap);
    ASSERT_FLOAT_EQ(view.texelWorld, still.texelWorld);
    moved = moved || view.viewProjection != still.viewProjection;
    const glm::vec2 shift = TexelOf(view, point) - TexelOf(still, point);
    EXPECT_NEAR(shift.x, std::round(shift.x), 0.01f) << drift;
    EXPECT_NEAR(shift.y, std::round(shift.y), 0.01f) << drift;
  }
  EXPECT_TRUE(moved);
}

TEST(ShadowRegion, HoldsTheOldAndNewPlacesOfWhatMoved) {
  const glm::vec3 min(-6.0f, 0.0f, -6.0f), max(6.0f, 1.0f, 6.0f);
  const SunView view = FitSunView(min, max, kSun, kMap);
  const std::vector<DrawInstance> drawn = {At({-4.0f, 0.5f, -4.0f}), At({0.0f, 0.5f, 0.0f}),
                                           At({4.0f, 0.5f, 4.0f})};
  const auto inside = [&](const ShadowRegion& region, glm::vec3 point) {
    const glm::vec2 texel = TexelOf(view, point);
    return texel.x >= region.x0 && texel.x <= region.x1 && texel.y >= region.y0 &&
           texel.y <= region.y1;
  };

  ShadowRegion unchanged;
  AddChangedInstances(unchanged, drawn, drawn, view.viewProjection, kMap, 0.0f);
  EXPECT_TRUE(unchanged.empty());
  EXPECT_EQ(unchanged.texels(), 0);

  std::vector<DrawInstance> now = drawn;
  now[1] = At({0.0f, 0.5f, 1.0f});
  ShadowRegion moved;
  AddChangedInstances(moved, drawn, now, view.viewProjection, kMap, 0.0f);
  EXPECT_TRUE(inside(moved, {0.0f, 0.5f, 0.0f}));
  EXPECT_TRUE(inside(moved, {0.0f, 0.5f, 1.0f}));
  EXPECT_TRUE(inside(moved, {0.5f, 1.0f, 1.5f}));  // a corner of the new place
  EXPECT_FALSE(inside(moved, {-4.0f, 0.5f, -4.0f}));
  EXPECT_FALSE(inside(moved, {4.0f, 0.5f, 4.0f}));
  EXPECT_LT(moved.texels(), kMap * kMap / 20);

  now.push_back(At({2.0f, 0.5f, -3.0f}));  // a piece laid: every place of the list may differ
  ShadowRegion grown;
  AddChangedInstances(grown, drawn, now, view.viewProjection, kMap, 0.0f);
  for (const DrawInstance& instance : now)
    EXPECT_TRUE(inside(grown, glm::vec3(instance.model[3])));
}

// A caster that moved less than the tolerance since the map was drawn (a coin turning a little)
// leaves the map as good as it was; anything that moved further, or came or went, does not.
TEST(ShadowRegion, TellsMovedFromDrifted) {
  const SunView view = FitSunView(glm::vec3(-6.0f), glm::vec3(6.0f), kSun, kMap);
  const glm::mat4 coin = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 0.5f, 2.0f)),
                                    glm::vec3(0.6f, 0.6f, 0.1f));
  const auto turned = [&](float degrees) {
    return glm::rotate(coin, glm::radians(degrees), glm::vec3(0.0f, 0.0f, 1.0f));
  };
  const float tolerance = 0.5f * view.texelWorld;
  struct Case {
    const char* what;
    std::vector<DrawInstance> now;
    bool moved, drifted;
  };
  const glm::vec4 colour(1.0f);
  const glm::vec4 other(0.2f, 0.4f, 0.9f, 1.0f);
  const Case cases[] = {
      {"unchanged", {{coin, colour}}, false, false},
      {"another colour", {{coin, other}}, false, false},
      {"turned a hundredth of a degree", {{turned(0.01f), colour}}, false, true},
      {"turned ten degrees", {{turned(10.0f), colour}}, true, false},
      {"slid a thousandth",
       {{glm::translate(coin, glm::vec3(0.001f, 0.0f, 0.0f)), colour}},
       false,
       true},
      {"slid a cell",
       {{glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 0.0f, 0.0f)) * coin, colour}},
       true,
       false},
      {"gone", {}, true, false},
  };
  const std::vector<DrawInstance> drawn = {{coin, colour}};
  for (const Case& c : cases) {
    ShadowRegion region;
    const CasterChanges changes =
        AddChangedInstances(region, drawn, c.now, view.viewProjection, kMap, tolerance);
    EXPECT_EQ(changes.moved, c.moved) << c.what;
    EXPECT_EQ(changes.drifted, c.drifted) << c.what;
    EXPECT_EQ(region.empty(), !c.moved && !c.drifted) << c.what;
  }
}

TEST(ShadowRegion, StaysOnTheMap) {
  const SunView view = FitSunView(glm::vec3(-2.0f), glm::vec3(2.0f), kSun, kMap);
  struct Case {
    glm::vec3 at;
    bool added;
  };
  const Case cases[] = {
      {{0.0f, 0.0f, 0.0f}, true},
      {{3.5f, 0.0f, 0.0f}, true},     // partly off the map
      {{400.0f, 0.0f, 0.0f}, false},  // wholly off it
  };
  for (const Case& c : cases) {
    ShadowRegion region;
    region.AddBox(view.viewProjection, At(c.at).model, glm::vec3(-0.5f), glm::vec3(0.5f), kMap);
    EXPECT_EQ(!region.empty(), c.added) << c.at.x;
    if (region.empty())
      continue;
    EXPECT_GE(region.x0, 0);
    EXPECT_GE(region.y0, 0);
    EXPECT_LE(region.x1, kMap);
    EXPECT_LE(region.y1, kMap);
  }
}

// A generated mesh whose change moved none of its vertices (the soft ground taking a dent where
// it is dented already) reports the empty box from +1e30 to -1e30: its corners would cover the
// whole map, and the map was drawn again whole in every such frame.
TEST(ShadowRegion, AnEmptyBoxAddsNothing) {
  const SunView view = FitSunView(glm::vec3(-2.0f), glm::vec3(2.0f), kSun, kMap);
  const glm::mat4 placed = At({0.5f, 0.0f, -0.5f}).model;
  struct Case {
    glm::vec3 min, max;
  };
  const Case cases[] = {
      {glm::vec3(1e30f), glm::vec3(-1e30f)},          // nothing moved
      {{0.0f, 0.5f, 0.0f}, {1.0f, 0.0f, 1.0f}},       // inside out on one axis
      {{-1.0f, -1.0f, 0.25f}, {1.0f, 1.0f, -0.25f}},  // and on another
  };
  for (const Case& c : cases) {
    ShadowRegion region;
    region.AddBox(view.viewProjection, placed, c.min, c.max, kMap);
    EXPECT_TRUE(region.empty()) << region.texels() << " texels";
    ShadowRegions regions;
    regions.AddBox(view.viewProjection, placed, c.min, c.max, kMap);
    EXPECT_TRUE(regions.empty()) << regions.texels() << " texels";
  }
  // A flat box (a plane's vertices all at one height) is not empty.
  ShadowRegion flat;
  flat.AddBox(view.viewProjection, placed, {-1.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 1.0f}, kMap);
  EXPECT_FALSE(flat.empty());
}

// A round caster turned about its own axis (the drill's spinning cone, a wheel's disc) casts the
// same shadow: the map keeps it. Turned about another axis, or not round, it is drawn again.
TEST(ShadowRegion, KeepsARoundCasterTurnedAboutItsAxis) {
  const SunView view = FitSunView(glm::vec3(-6.0f), glm::vec3(6.0f), kSun, kMap);
  const float tolerance = 0.5f * view.texelWorld;
  const glm::mat4 stand = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 0.5f, 2.0f)),
                                      glm::radians(35.0f), glm::vec3(0.0f, 1.0f, 0.0f));
  const glm::vec3 x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f), z(0.0f, 0.0f, 1.0f);
  struct Case {
    const char* what;
    Shape::Kind shape;
    glm::vec3 size, turnAxis;
    float degrees;
    bool moved;
  };
  const Case cases[] = {
      {"cone about its axis", Shape::Cone, {0.3f, 0.26f, 0.26f}, x, 40.0f, false},
      {"cone about its axis, a little", Shape::Cone, {0.3f, 0.26f, 0.26f}, x, 0.3f, false},
      {"cone about another axis", Shape::Cone, {0.3f, 0.26f, 0.26f}, y, 40.0f, true},
      {"flattened cone about its axis", Shape::Cone, {0.3f, 0.26f, 0.1f}, x, 40.0f, true},
      {"cylinder about its axis", Shape::Cylinder, {0.8f, 0.04f, 0.8f}, y, 75.0f, false},
      {"cylinder about another axis", Shape::Cylinder, {0.8f, 0.04f, 0.8f}, z, 75.0f, true},
      {"sphere about its axis", Shape::Sphere, {0.5f, 0.5f, 0.5f}, y, 60.0f, false},
      {"box about its up axis", Shape::Box, {0.5f, 0.5f, 0.5f}, y, 90.0f, true},
      {"coin about its up axis", Shape::Coin, {0.6f, 0.6f, 0.1f}, y, 40.0f, true},
  };
  for (const Case& c : cases) {
    const glm::mat4 before = glm::scale(stand, c.size);
    // The turn of the object, under its look's size.
    const glm::mat4 after =
        glm::scale(glm::rotate(stand, glm::radians(c.degrees), c.turnAxis), c.size);
    const std::vector<DrawInstance> drawn = {{before, glm::vec4(1.0f)}};
    const std::vector<DrawInstance> now = {{after, glm::vec4(1.0f)}};
    ShadowRegion region;
    const CasterChanges changes =
        AddChangedInstances(region, drawn, now, view.viewProjection, kMap, tolerance, c.shape);
    EXPECT_EQ(changes.moved, c.moved) << c.what;
    EXPECT_EQ(region.empty(), !c.moved) << c.what;
  }
  // Moved along, a round caster is drawn again whichever way it turned.
  ShadowRegion slid;
  const std::vector<DrawInstance> drawn = {{glm::scale(stand, {0.3f, 0.26f, 0.26f}), {1, 1, 1, 1}}};
  const std::vector<DrawInstance> now = {
      {glm::scale(glm::rotate(glm::translate(stand, x * 0.2f), 1.0f, x), {0.3f, 0.26f, 0.26f}),
       {1, 1, 1, 1}}};
  EXPECT_TRUE(
      AddChangedInstances(slid, drawn, now, view.viewProjection, kMap, tolerance, Shape::Cone)
          .moved);
}

// Casters far apart are drawn again in rectangles of their own, not in one that spans the map
// between them; rectangles that overlap or lie close beside each other merge, and no more than a
// few are kept.
TEST(ShadowRegions, KeepFarApartCastersApart) {
  const ShadowRegion left{10, 10, 40, 40}, right{900, 900, 930, 930}, overLeft{30, 30, 60, 50};
  struct Case {
    const char* what;
    std::vector<ShadowRegion> added;
    size_t rects;
    int texels;
  };
  const Case cases[] = {
      {"none", {}, 0, 0},
      {"an empty one", {ShadowRegion{}}, 0, 0},
      {"one", {left}, 1, 900},
      {"far apart", {left, right}, 2, 1800},
      // The union adds fewer texels than a draw of their own costs: drawn as one.
      {"close beside", {left, {45, 10, 75, 40}}, 1, 65 * 30},
      {"overlapping", {left, overLeft}, 1, 50 * 40},
      {"overlapping, and one far", {left, right, overLeft}, 2, 50 * 40 + 900},
      // The middle one overlaps both of the first two: all three become one.
      {"bridged", {{0, 0, 10, 10}, {20, 0, 30, 10}, {5, 0, 25, 10}}, 1, 300},
  };
  for (const Case& c : cases) {
    ShadowRegions regions;
    for (const ShadowRegion& rect : c.added)
      regions.Add(rect);
    EXPECT_EQ(regions.rects().size(), c.rects) << c.what;
    EXPECT_EQ(regions.texels(), c.texels) << c.what;
    EXPECT_EQ(regions.empty(), c.rects == 0) << c.what;
  }

  // Many small ones: at most kMost rectangles, each added one inside one of them, none
  // overlapping another.
  ShadowRegions many;
  std::vector<ShadowRegion> added;
  for (int i = 0; i < 9; ++i)
    added.push_back({i * 100, (i * 37) % 500, i * 100 + 20, (i * 37) % 500 + 20});
  for (const ShadowRegion& rect : added)
    many.Add(rect);
  ASSERT_LE(many.rects().size(), ShadowRegions::kMost);
  for (const ShadowRegion& rect : added) {
    bool inside = false;
    for (const ShadowRegion& kept : many.rects())
      inside = inside || (kept.x0 <= rect.x0 && kept.y0 <= rect.y0 && kept.x1 >= rect.x1 &&
                          kept.y1 >= rect.y1);
    EXPECT_TRUE(inside) << rect.x0;
  }
  for (const ShadowRegion& a : many.rects()) {
    for (const ShadowRegion& b : many.rects())
      EXPECT_TRUE(&a == &b || !Overlap(a, b));
  }
}

// The casters a rectangle of the map needs are one run of the list: from the first over it to
// the last.
TEST(ShadowRegions, FindTheRunOfCastersOverARectangle) {
  const std::vector<ShadowRegion> footprints = {
      {0, 0, 10, 10}, {100, 100, 110, 110}, {200, 0, 210, 10}, {105, 95, 120, 104}, {0, 0, 0, 0}};
  struct Case {
    ShadowRegion rect;
    std::pair<size_t, size_t> run;
  };
  const Case cases[] = {
      {{0, 0, 5, 5}, {0, 1}},
      {{101, 96, 112, 101}, {1, 4}},   // the second and the fourth: the third is drawn too
      {{500, 500, 510, 510}, {0, 0}},  // none
      {{0, 0, 1024, 1024}, {0, 4}},    // all but the empty one at the end
  };
  for (const Case& c : cases)
    EXPECT_EQ(OverlappingRun(footprints, c.rect), c.run) << c.rect.x0 << " " << c.rect.y0;
}

}  // namespace
}  // namespace rf
