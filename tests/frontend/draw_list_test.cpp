// Gathering the frame's draws from the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "content/game_session.h"
#include "content/shapes.h"
#include "frontend/core/draw_list.h"
#include "frontend/core/view_culling.h"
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

// The instance lists of two frames' draws are the same, bit for bit, and so are their meshes.
::testing::AssertionResult SameLists(DrawList a, DrawList b) {
  a.min = b.min;
  a.max = b.max;
  return SameDraws(a, b);
}

// Looking straight down on the columns x in [x0, x1], z in [z0, z1].
Frustum ViewDownOn(float x0, float x1, float z0, float z1) {
  const glm::mat4 view = glm::lookAt(glm::vec3(0, 50, 0), glm::vec3(0, 0, 0), glm::vec3(0, 0, 1));
  const glm::mat4 projection = glm::ortho(-x1, -x0, z0, z1, 1.0f, 100.0f);
  return FrustumOf(projection * view);
}

size_t Coins(const DrawList& list) {
  return Count(list.opaque, Shape::Coin) + Count(list.translucent, Shape::Coin);
}

// A big board seen in part, played by the built-in player: what the view culls of the frame's
// draws is the same whether the collector left the static draws out beforehand or not.
TEST(FrameDrawCollector, LeavesOutOfAViewOnlyWhatCullingTheViewTakesOut) {
  constexpr float kMargin = 2.0f;
  const Frustum view = ViewDownOn(2.0f, 9.0f, 1.0f, 7.5f);
  testing::Scenario s(7, 25, 25);
  Autoplayer player(AutoplayMode::Shortest);
  FrameDrawCollector collector;
  DrawList everything, kept;
  size_t coinsEverywhere = 0, coinsKept = 0;
  for (int frame = 0; frame < 900; ++frame) {
    s.Play(player, 1);
    CollectFrameDraws(s.scene(), everything);
    collector.Collect(s.scene(), kept, view, kMargin);
    coinsEverywhere += Coins(everything);
    coinsKept += Coins(kept);
    CullDrawList(everything, view, kMargin);
    CullDrawList(kept, view, kMargin);
    ASSERT_TRUE(SameLists(everything, kept)) << "frame " << frame;
  }
  EXPECT_GT(Coins(kept), 0u);
  EXPECT_LT(coinsKept * 4, coinsEverywhere);  // most coins lie out of the view
}

// A static look drawn off its object's position (a look offset) turns about the object: at every
// turn, what the view keeps of it is what culling the whole frame keeps.
TEST(FrameDrawCollector, AStaticLookTurningAboutItsObjectIsKeptWhereItShows) {
  constexpr float kMargin = 0.5f;
  const Frustum view = ViewDownOn(0.0f, 4.0f, 0.0f, 4.0f);
  for (float x : {-3.2f, -2.6f, -2.0f, 6.0f, 6.6f, 7.2f}) {
    Scene scene;
    ObjectRef look = scene.CreateObject("look");
    look->isStatic = true;
    look->transform().localPosition = {x, 0.0f, 2.0f};
    look->SetAppearance({Shape::Coin, {0.4f, 0.4f, 0.06f}, {2.0f, 0.0f, 0.0f}, {}});
    FrameDrawCollector collector;
    DrawList everything, kept;
    for (int step = 0; step < 36; ++step) {
      look->transform().RotateLocal({0, 1, 0}, 10.0f);
      CollectFrameDraws(scene, everything);
      collector.Collect(scene, kept, view, kMargin);
      CullDrawList(everything, view, kMargin);
      CullDrawList(kept, view, kMargin);
      ASSERT_TRUE(SameLists(everything, kept)) << "at x " << x << ", turned " << 10 * step;
    }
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
