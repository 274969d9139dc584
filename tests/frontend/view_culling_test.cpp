// Culling to the view: what lies wholly outside the camera's frustum is not sent.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "frontend/core/view_culling.h"

namespace rf {
namespace {

// A camera over the origin looking straight down at a 10 x 10 patch of ground.
glm::mat4 TopView() {
  const glm::mat4 view =
      glm::lookAt(glm::vec3(0.0f, 20.0f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
  return glm::ortho(-5.0f, 5.0f, -5.0f, 5.0f, 0.1f, 50.0f) * view;
}

DrawInstance At(glm::vec3 where, float size = 1.0f) {
  return {glm::scale(glm::translate(glm::mat4(1.0f), where), glm::vec3(size)), glm::vec4(1.0f)};
}

TEST(ViewCulling, KeepsWhatMayShowAndDropsWhatCannot) {
  const Frustum frustum = FrustumOf(TopView());
  struct Case {
    glm::vec3 at;
    float size;
    bool kept;
  };
  const Case cases[] = {
      {{0.0f, 0.0f, 0.0f}, 1.0f, true},    // in the middle
      {{5.3f, 0.0f, 0.0f}, 1.0f, true},    // its centre outside, its edge inside
      {{8.0f, 0.0f, 0.0f}, 1.0f, false},   // beside the view
      {{0.0f, 0.0f, -9.0f}, 1.0f, false},  // beyond the other side
      {{0.0f, 0.0f, -9.0f}, 10.0f, true},  // big enough to reach in
      {{0.0f, 30.0f, 0.0f}, 1.0f, false},  // behind the camera
  };
  std::vector<DrawInstance> instances;
  for (const Case& c : cases)
    instances.push_back(At(c.at, c.size));
  CullInstances(instances, frustum, 0.0f);
  std::vector<DrawInstance> expected;
  for (const Case& c : cases) {
    if (c.kept)
      expected.push_back(At(c.at, c.size));
  }
  ASSERT_EQ(instances.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(instances[i].model, expected[i].model) << i;
}

TEST(ViewCulling, AMarginKeepsWhatStandsJustOutside) {
  const Frustum frustum = FrustumOf(TopView());
  std::vector<DrawInstance> instances = {At({7.5f, 0.0f, 0.0f})};
  CullInstances(instances, frustum, 0.5f);
  EXPECT_TRUE(instances.empty());
  instances = {At({7.5f, 0.0f, 0.0f})};
  CullInstances(instances, frustum, 2.0f);
  EXPECT_EQ(instances.size(), 1u);
}

TEST(ViewCulling, BoxesOfTheBoardShowOnlyWhereTheViewIs) {
  const Frustum frustum = FrustumOf(TopView());
  EXPECT_TRUE(BoxMayShow(frustum, {-1, -1, -1}, {1, 1, 1}, 0.0f));
  EXPECT_TRUE(BoxMayShow(frustum, {4, -1, 4}, {20, 1, 20}, 0.0f));  // a corner reaches in
  EXPECT_FALSE(BoxMayShow(frustum, {6, -1, -2}, {20, 1, 2}, 0.0f));
  EXPECT_TRUE(BoxMayShow(frustum, {6, -1, -2}, {20, 1, 2}, 1.5f));
  EXPECT_FALSE(BoxMayShow(frustum, {-2, 21, -2}, {2, 25, 2}, 0.0f));  // above the camera
}

TEST(ViewCulling, TheWholeDrawListIsCulledButGeneratedMeshesStay) {
  DrawList list;
  list.opaque[static_cast<size_t>(Shape::Sphere)] = {At({0, 0, 0}), At({30, 0, 0})};
  list.translucent[static_cast<size_t>(Shape::Water)] = {At({0, 0, 30})};
  list.meshes.push_back({nullptr, At({40, 0, 40}), false});
  CullDrawList(list, FrustumOf(TopView()), 0.0f);
  EXPECT_EQ(list.opaque[static_cast<size_t>(Shape::Sphere)].size(), 1u);
  EXPECT_TRUE(list.translucent[static_cast<size_t>(Shape::Water)].empty());
  EXPECT_EQ(list.meshes.size(), 1u);
}

DrawInstance Slab(glm::vec3 centre, glm::vec3 size) {
  return {glm::scale(glm::translate(glm::mat4(1.0f), centre), size), glm::vec4(1.0f)};
}

// The floor under everything casts no shadow on anything: it need not be drawn into the map.
TEST(ShadowCasters, TheFloorUnderEverythingGoesLastAndWhatStandsOnItStays) {
  DrawList list;
  auto& boxes = list.opaque[static_cast<size_t>(Shape::Box)];
  const DrawInstance floor = Slab({0.0f, -0.6f, 0.0f}, {40.0f, 0.2f, 40.0f});  // top at -0.5
  const DrawInstance road = Slab({0.0f, -0.49f, 3.0f}, {20.0f, 0.02f, 0.5f});  // on the floor
  const DrawInstance stone = Slab({2.0f, -0.35f, 2.0f}, {0.5f, 0.3f, 0.35f});
  boxes = {road, floor, stone};
  list.opaque[static_cast<size_t>(Shape::Sphere)] = {Slab({1.0f, 0.35f, 1.0f}, glm::vec3(0.7f))};
  EXPECT_EQ(PutShadowlessBoxesLast(list, -0.5f), 2u);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].model, road.model);
  EXPECT_EQ(boxes[1].model, stone.model);
  EXPECT_EQ(boxes[2].model, floor.model);
}

TEST(ShadowCasters, ABoxWithSomethingBelowItCasts) {
  DrawList list;
  auto& boxes = list.opaque[static_cast<size_t>(Shape::Box)];
  const DrawInstance shelf = Slab({0.0f, 1.0f, 0.0f}, {2.0f, 0.1f, 2.0f});
  boxes = {shelf};
  // The board's faces reach down to the floor level, far below the shelf.
  EXPECT_EQ(PutShadowlessBoxesLast(list, -0.5f), 1u);
  // With nothing else at all, it shadows nothing.
  EXPECT_EQ(PutShadowlessBoxesLast(list, 1e30f), 0u);
}

// The floor's top fills a view that looks down on it from above, seen whole: the sky behind it
// need not be drawn. A floor that ends inside the view, lies beyond the far plane or above the
// camera, or a view that reaches the horizon, leaves some sky.
TEST(SkyCover, AFloorFillsOnlyAViewItCoversWhole) {
  const auto floor = [](glm::vec3 centre, glm::vec3 size) {
    return glm::scale(glm::translate(glm::mat4(1.0f), centre), size);
  };
  const glm::mat4 wide = floor({0.0f, -0.6f, 0.0f}, {500.0f, 0.2f, 500.0f});
  const glm::mat4 tilted = glm::rotate(wide, 0.1f, glm::vec3(1.0f, 0.0f, 0.0f));
  const glm::mat4 beside = floor({8.0f, -0.6f, 0.0f}, {10.0f, 0.2f, 500.0f});  // edge at x = 3
  const glm::mat4 above = floor({0.0f, 30.0f, 0.0f}, {500.0f, 0.2f, 500.0f});
  const glm::mat4 deep = floor({0.0f, -60.0f, 0.0f}, {500.0f, 0.2f, 500.0f});  // past the far plane
  const glm::mat4 slanted =
      glm::perspective(glm::radians(60.0f), 0.5f, 0.1f, 1000.0f) *
      glm::lookAt(glm::vec3(0.0f, 5.0f, 0.0f), glm::vec3(0.0f, 4.0f, 10.0f), glm::vec3(0, 1, 0));
  const glm::mat4 steep =
      glm::perspective(glm::radians(40.0f), 0.5f, 0.1f, 1000.0f) *
      glm::lookAt(glm::vec3(0.0f, 10.0f, -6.0f), glm::vec3(0.0f), glm::vec3(0, 1, 0));
  struct Case {
    const char* what;
    glm::mat4 viewProjection, box;
    bool fills;
  };
  const Case cases[] = {
      {"looked down on", TopView(), wide, true},
      {"looked down on in perspective", steep, wide, true},
      {"ending inside the view", TopView(), beside, false},
      {"turned", TopView(), tilted, false},
      {"above the camera", TopView(), above, false},
      {"past the far plane", TopView(), deep, false},
      {"up to the horizon", slanted, wide, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BoxTopFillsView(c.viewProjection, c.box), c.fills) << c.what;
}

}  // namespace
}  // namespace rf
