// Gathering the frame's draws from the scene.
#include <gtest/gtest.h>

#include <cmath>

#include "content/game_session.h"
#include "content/shapes.h"
#include "frontend/core/draw_list.h"
#include "frontend/core/view_math.h"

namespace rf {
namespace {

size_t Count(const std::array<std::vector<DrawInstance>, kShapeCount>& lists, Shape::Kind shape) {
  return lists[static_cast<size_t>(shape)].size();
}

ObjectRef Look(Scene& scene, Shape::Kind shape, Vec3 at, Color color = {}, ObjectRef parent = {}) {
  ObjectRef object = scene.CreateObject("look", parent);
  object->transform().localPosition = at;
  object->SetAppearance({shape, {1.0f, 1.0f, 1.0f}, {}, color});
  return object;
}

TEST(DrawList, DrawsLiveActiveLooksOnly) {
  Scene scene;
  Look(scene, Shape::Box, {0, 0, 0});
  Look(scene, Shape::Box, {1, 0, 0})->SetActive(false);
  ObjectRef hiddenParent = Look(scene, Shape::Sphere, {2, 0, 0});
  Look(scene, Shape::Sphere, {2, 1, 0}, {}, hiddenParent);
  hiddenParent->SetActive(false);
  ObjectRef removed = Look(scene, Shape::Cone, {3, 0, 0});
  scene.Remove(removed);  // gone from the picture at once, before its memory goes
  scene.CreateObject("no look");
  Look(scene, Shape::Mesh, {4, 0, 0});  // generated meshes are drawn apart

  DrawList list;
  CollectDrawList(scene, list);
  EXPECT_EQ(list.instanceCount(), 1u);
  EXPECT_EQ(Count(list.opaque, Shape::Box), 1u);
  EXPECT_EQ(Count(list.opaque, Shape::Sphere), 0u);
  EXPECT_EQ(Count(list.opaque, Shape::Cone), 0u);

  hiddenParent->SetActive(true);
  CollectDrawList(scene, list);
  EXPECT_EQ(Count(list.opaque, Shape::Sphere), 2u);
  EXPECT_EQ(list.instanceCount(), 3u);  // the list starts afresh every frame
}

TEST(DrawList, WaterAndSeeThroughLooksAreDrawnLast) {
  Scene scene;
  Look(scene, Shape::Water, {0, 0, 0}, {0.2f, 0.5f, 1.0f, 1.0f});
  Look(scene, Shape::Sphere, {1, 0, 0}, {1.0f, 1.0f, 1.0f, 0.5f});
  Look(scene, Shape::Sphere, {2, 0, 0});
  DrawList list;
  CollectDrawList(scene, list);
  EXPECT_EQ(Count(list.translucent, Shape::Water), 1u);
  EXPECT_EQ(Count(list.opaque, Shape::Water), 0u);
  EXPECT_EQ(Count(list.translucent, Shape::Sphere), 1u);
  EXPECT_EQ(Count(list.opaque, Shape::Sphere), 1u);
  EXPECT_FLOAT_EQ(list.translucent[static_cast<size_t>(Shape::Sphere)][0].color.a, 0.5f);
}

TEST(DrawList, InstancesCarryTheLookMatrixAndColourInSlotOrder) {
  Scene scene;
  ObjectRef a = Look(scene, Shape::Box, {1, 2, 3}, {0.1f, 0.2f, 0.3f, 1.0f});
  a->transform().localRotation = AngleAxis(30.0f, Vec3::Up());
  Appearance look = a->appearance();
  look.size = {0.5f, 2.0f, 0.5f};
  look.offset = {0.0f, 0.25f, 0.0f};
  a->SetAppearance(look);
  ObjectRef b = Look(scene, Shape::Box, {-4, 0, 7});
  DrawList list;
  CollectDrawList(scene, list);
  const auto& boxes = list.opaque[static_cast<size_t>(Shape::Box)];
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].model, LookMatrix(*a.Get()));
  EXPECT_EQ(boxes[0].color, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
  EXPECT_EQ(boxes[1].model, LookMatrix(*b.Get()));
  // The box around the looks' origins, for the sun's shadow.
  EXPECT_EQ(list.min, glm::vec3(-4.0f, 0.0f, 3.0f));
  EXPECT_EQ(list.max, glm::vec3(1.0f, 2.25f, 7.0f));
}

TEST(DrawList, GeneratedMeshesAreDrawnWithTheirMeshFilter) {
  Scene scene;
  auto mesh = std::make_shared<Mesh>();
  mesh->SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}});
  mesh->SetTriangles({0, 1, 2});
  ObjectRef ground = Look(scene, Shape::Mesh, {2, 0, 2}, {0.6f, 0.5f, 0.3f, 1.0f});
  ground->AddBehaviour<MeshFilter>().mesh = mesh;
  ObjectRef empty = Look(scene, Shape::Mesh, {0, 0, 0});
  empty->AddBehaviour<MeshFilter>();    // no mesh handed over yet
  Look(scene, Shape::Mesh, {1, 0, 0});  // no filter at all
  ObjectRef glass = Look(scene, Shape::Mesh, {3, 0, 3}, {1, 1, 1, 0.4f});
  glass->AddBehaviour<MeshFilter>().mesh = mesh;

  DrawList list;
  CollectDrawList(scene, list);
  ASSERT_EQ(list.meshes.size(), 2u);
  EXPECT_EQ(list.meshes[0].mesh, mesh);
  EXPECT_EQ(list.meshes[0].instance.model, LookMatrix(*ground.Get()));
  EXPECT_FALSE(list.meshes[0].seeThrough);
  EXPECT_TRUE(list.meshes[1].seeThrough);
  EXPECT_EQ(list.instanceCount(), 2u);
  EXPECT_EQ(Count(list.opaque, Shape::Mesh), 0u);
}

TEST(DrawList, EmptySceneHasNoBounds) {
  Scene scene;
  DrawList list;
  CollectDrawList(scene, list);
  EXPECT_EQ(list.instanceCount(), 0u);
  EXPECT_GT(list.min.x, list.max.x);
}

// The boxes whose centre stands over the cell (row, column).
size_t BoxesOverCell(const DrawList& list, int row, int column) {
  size_t n = 0;
  for (const DrawInstance& box : list.opaque[static_cast<size_t>(Shape::Box)]) {
    const glm::vec3 at(box.model[3]);
    if (std::abs(at.x - static_cast<float>(row)) < 0.25f &&
        std::abs(at.z - static_cast<float>(column)) < 0.25f)
      ++n;
  }
  return n;
}

TEST(DrawList, TheWallBesideTheFirstCellIsDrawnAgainOverIt) {
  Scene scene;
  for (int column : {1, 2}) {
    Look(scene, Shape::Box, {0.0f, 0.0f, static_cast<float>(column)})->SetTag("Wall Block");
  }
  Look(scene, Shape::Box, {1.0f, 0.0f, 1.0f});  // an untagged box beside the corner adds nothing
  DrawList list;
  CollectDrawList(scene, list);
  EXPECT_EQ(BoxesOverCell(list, 0, 0), 1u);
  EXPECT_EQ(BoxesOverCell(list, 0, 1), 1u);
  EXPECT_EQ(Count(list.opaque, Shape::Box), 4u);
  EXPECT_FLOAT_EQ(list.min.z, 0.0f);
}

// Every size of maze gets the first cell's wall drawn, though the scene has nothing there.
TEST(DrawList, TheBoardRimHasNoHoleAtTheFirstCell) {
  for (int size : {7, 15, 31}) {
    SessionOptions options;
    options.seed = 7;
    options.rows = options.cols = size;
    GameSession game(options);
    game.Step(1.0f / 60.0f);
    DrawList list;
    CollectDrawList(game.scene(), list);
    EXPECT_EQ(BoxesOverCell(list, 0, 0), 1u) << size;
    EXPECT_EQ(BoxesOverCell(list, 0, 1), 1u) << size;
    EXPECT_EQ(BoxesOverCell(list, 0, 2), 1u) << size;
  }
}

}  // namespace
}  // namespace rf
