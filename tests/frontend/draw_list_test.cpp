// Gathering the frame's draws from the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "content/game_session.h"
#include "content/shapes.h"
#include "frontend/core/draw_list.h"
#include "frontend/core/view_math.h"
#include "session/autoplayer.h"
#include "support/scenario.h"

namespace rf {
namespace {

size_t Count(const std::array<std::vector<DrawInstance>, kShapeCount>& lists, Shape::Kind shape) {
  return lists[static_cast<size_t>(shape)].size();
}

ObjectRef Look(Scene& scene, Shape::Kind shape, Vec3 at, Color color = {}, ObjectRef parent = {}) {
  ObjectRef object = scene.CreateObject("look", parent);
  object->transform().localPosition = at;
  object->appearance = {shape, {1.0f, 1.0f, 1.0f}, {}, color};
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
  a->appearance.size = {0.5f, 2.0f, 0.5f};
  a->appearance.offset = {0.0f, 0.25f, 0.0f};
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

bool SameInstances(const std::vector<DrawInstance>& a, const std::vector<DrawInstance>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(DrawInstance)) == 0);
}

// The lists, meshes and bounds of two frames' draws are the same, bit for bit.
::testing::AssertionResult SameDraws(const DrawList& a, const DrawList& b) {
  for (size_t shape = 0; shape < kShapeCount; ++shape) {
    if (!SameInstances(a.opaque[shape], b.opaque[shape]) ||
        !SameInstances(a.translucent[shape], b.translucent[shape]))
      return ::testing::AssertionFailure() << "shape " << shape << " differs";
  }
  if (a.meshes.size() != b.meshes.size())
    return ::testing::AssertionFailure() << "mesh counts differ";
  for (size_t i = 0; i < a.meshes.size(); ++i) {
    if (a.meshes[i].mesh != b.meshes[i].mesh || a.meshes[i].seeThrough != b.meshes[i].seeThrough ||
        std::memcmp(&a.meshes[i].instance, &b.meshes[i].instance, sizeof(DrawInstance)) != 0)
      return ::testing::AssertionFailure() << "mesh " << i << " differs";
  }
  if (a.min != b.min || a.max != b.max)
    return ::testing::AssertionFailure() << "bounds differ";
  return ::testing::AssertionSuccess();
}

// Levels played by the built-in player, won and lost: coins taken, cells retagged as the chain
// passes, rails and water made, levels torn down and built again.
TEST(FrameDrawCollector, GathersWhatEveryObjectsVisitGathersFrameAfterFrame) {
  for (AutoplayMode mode : {AutoplayMode::Shortest, AutoplayMode::Cross}) {
    testing::Scenario s(7);
    Autoplayer player(mode);
    FrameDrawCollector collector;
    DrawList everything, kept;
    int gathers = 0;
    const int frames = 2400;
    for (int frame = 0; frame < frames; ++frame) {
      s.Play(player, 1);
      CollectFrameDraws(s.scene(), everything);
      gathers += collector.Collect(s.scene(), kept);
      ASSERT_TRUE(SameDraws(everything, kept)) << "frame " << frame;
      ASSERT_TRUE(SameInstances(everything.board, collector.board())) << "frame " << frame;
      ASSERT_TRUE(kept.board.empty());
    }
    EXPECT_GE(player.levelsDrawn(), 2);
    EXPECT_LT(gathers, frames / 4);  // most frames change nothing but what moves
  }
}

TEST(FrameDrawCollector, AnotherSceneIsGatheredAfresh) {
  FrameDrawCollector collector;
  DrawList list;
  auto first = std::make_unique<Scene>();
  Look(*first, Shape::Sphere, {0, 0, 0});
  EXPECT_TRUE(collector.Collect(*first, list));
  EXPECT_FALSE(collector.Collect(*first, list));
  first.reset();
  Scene second;  // its count of changes starts again, maybe where the first one's stood
  Look(second, Shape::Box, {1, 0, 0});
  EXPECT_TRUE(collector.Collect(second, list));
  EXPECT_EQ(Count(list.opaque, Shape::Box), 1u);
  EXPECT_EQ(Count(list.opaque, Shape::Sphere), 0u);
}

}  // namespace
}  // namespace rf
