// Physics queries: ray casts (nearest hit, limits, what is left out, bodies), trigger entry and
// stay, and the camera's screen rays.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/engine_probe.h"
#include "platform/scene.h"

namespace rf::enginetest {
namespace {

bool Near(Vec3 a, Vec3 b, float tolerance = 1e-4f) {
  return Distance(a, b) < tolerance;
}

ObjectRef MakeBox(Scene& scene, const std::string& name, Vec3 position, Vec3 size = {1, 1, 1},
                  ObjectRef parent = {}) {
  const ObjectRef o = scene.CreateObject(name, parent);
  o->transform().SetPosition(position);
  o->AddBoxCollider({}, size);
  return o;
}

const Ray kAlongZ{{0, 0, 0}, {0, 0, 1}};

TEST(PhysicsRaycast, TheNearestHitWins) {
  Scene scene;
  MakeBox(scene, "far", {0, 0, 15});
  const ObjectRef near = MakeBox(scene, "near", {0, 0, 5});
  MakeBox(scene, "middle", {0, 0, 10});
  MakeBox(scene, "aside", {3, 0, 2});
  RaycastHit hit;
  ASSERT_TRUE(scene.Raycast(kAlongZ, 100.0f, hit));
  EXPECT_EQ(hit.object, near);
  EXPECT_EQ(hit.collider, near->colliders()[0].get());
  EXPECT_FLOAT_EQ(hit.distance, 4.5f);
  EXPECT_TRUE(Near(hit.point, {0, 0, 4.5f}));
  // Nothing the other way.
  EXPECT_FALSE(scene.Raycast({{0, 0, 0}, {0, 0, -1}}, 100.0f, hit));
}

TEST(PhysicsRaycast, MaximumDistanceIsRespected) {
  Scene scene;
  MakeBox(scene, "box", {0, 0, 5});
  const std::pair<float, bool> cases[] = {{4.4f, false}, {4.6f, true}, {1000.0f, true}, {0, false}};
  for (auto [maxDistance, hits] : cases) {
    SCOPED_TRACE(maxDistance);
    RaycastHit hit;
    EXPECT_EQ(scene.Raycast(kAlongZ, maxDistance, hit), hits);
  }
}

TEST(PhysicsRaycast, LeftOutHiddenAndRemovedCollidersAreSkipped) {
  enum class Change { None, NotInRaycasts, Hidden, ParentHidden, Removed, Trigger };
  struct Case {
    Change change;
    const char* expected;
  };
  const Case cases[] = {
      {Change::None, "near"},      {Change::NotInRaycasts, "middle"},
      {Change::Hidden, "middle"},  {Change::ParentHidden, "middle"},
      {Change::Removed, "middle"}, {Change::Trigger, "near"},  // triggers are hit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.change));
    Scene scene;
    const ObjectRef holder = scene.CreateObject("holder");
    const ObjectRef near = MakeBox(scene, "near", {0, 0, 5}, {1, 1, 1}, holder);
    MakeBox(scene, "middle", {0, 0, 10});
    switch (c.change) {
      case Change::None:
        break;
      case Change::NotInRaycasts:
        near->colliders()[0]->inRaycasts = false;
        break;
      case Change::Hidden:
        near->SetActive(false);
        break;
      case Change::ParentHidden:
        holder->SetActive(false);
        break;
      case Change::Removed:
        scene.Remove(near);
        break;  // at once, not at the end of the frame
      case Change::Trigger:
        near->colliders()[0]->isTrigger = true;
        break;
    }
    RaycastHit hit;
    ASSERT_TRUE(scene.Raycast(kAlongZ, 100.0f, hit));
    EXPECT_EQ(hit.object->name(), c.expected);
  }
}

TEST(PhysicsRaycast, ShapesRotationAndScaleSetTheDistance) {
  struct Case {
    const char* name;
    float expected;
  };
  const Case cases[] = {
      {"sphere", 8.0f}, {"scaled sphere", 6.0f}, {"turned long box", 9.5f}, {"scaled box", 9.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    const ObjectRef o = scene.CreateObject(c.name);
    o->transform().localPosition = {0, 0, 10};
    const std::string name = c.name;
    if (name == "sphere")
      o->AddSphereCollider({}, 2.0f);
    if (name == "scaled sphere") {
      o->AddSphereCollider({}, 2.0f);
      o->transform().localScale = {2, 2, 2};
    }
    if (name == "turned long box") {
      o->AddBoxCollider({}, {1, 1, 4});
      o->transform().localRotation = AngleAxis(90, Vec3::Up());
    }
    if (name == "scaled box") {
      o->AddBoxCollider({}, {1, 1, 1});
      o->transform().localScale = {2, 2, 2};
    }
    RaycastHit hit;
    ASSERT_TRUE(scene.Raycast(kAlongZ, 100.0f, hit));
    EXPECT_NEAR(hit.distance, c.expected, 1e-4f);
  }
}

// A floor of unit boxes with a pillar at one corner, filed in the grid when `fixed`, or else
// each tested on its own.
void BuildFloor(Scene& scene, bool fixed) {
  constexpr int kSide = 60;
  for (int x = 0; x < kSide; ++x) {
    for (int z = 0; z < kSide; ++z)
      MakeBox(scene, std::to_string(x) + "," + std::to_string(z), {float(x), 0, float(z)});
  }
  MakeBox(scene, "pillar", {kSide - 1.0f, 3, kSide - 1.0f}, {1, 5, 1});
  scene.ForEachObject([&](const GameObject& o) { const_cast<GameObject&>(o).isStatic = fixed; });
}

TEST(PhysicsRaycast, ARayFromHighAboveTestsOnlyWhatIsNearWhereItComesDown) {
  Scene grid, oneByOne;
  BuildFloor(grid, true);
  BuildFloor(oneByOne, false);
  struct Case {
    Vec3 origin;
    Vec3 direction;
    const char* expected;  // "" for a miss
  };
  const Case cases[] = {
      {{30.25f, 1000, -969.75f}, {0, -1, 1}, "30,30"},  // shallow, from far away
      {{30.25f, 100, -69.75f}, {0, -1, 1}, "30,30"},    // the same ray, from nearer
      {{10.2f, 40, 5.3f}, {0.05f, -1, 0.02f}, "12,6"},  // nearly straight down
      {{59, 11.5f, 50}, {0, -1, 1}, "pillar"},          // onto the pillar's side
      {{59, 7.4f, 57.1f}, {0, -1, 1}, "pillar"},        // onto the pillar's top
      {{-50.25f, 80, -50.1f}, {1, -1, 1}, "29,29"},     // diagonal, over many columns
      {{5, 10, 5}, {0, 1, 0}, ""},                      // up, away from everything
      {{5, 0.2f, -3}, {0, 0, 1}, "5,0"},                // along the floor, below the top
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const Ray ray{c.origin, Normalized(c.direction)};
    RaycastHit filed, tested;
    const bool hits = grid.Raycast(ray, 2000.0f, filed);
    ASSERT_EQ(oneByOne.Raycast(ray, 2000.0f, tested), hits);
    ASSERT_EQ(hits, c.expected[0] != 0);
    if (!hits)
      continue;
    EXPECT_EQ(filed.object->name(), c.expected);
    EXPECT_EQ(filed.object->name(), tested.object->name());
    EXPECT_EQ(filed.distance, tested.distance);
    // The grid looks at the columns near where the ray comes down, however high it starts.
    EXPECT_LE(grid.lastRaycastTests(), 32u);
  }
}

// A level replaced within one frame, as the game does it: the old floor removed and a new one
// made before the physics looks again, then a box of the new one removed after a ray cast.
TEST(PhysicsRaycast, AFloorReplacedWithinAFrameLeavesOnlyTheNewOne) {
  constexpr int kSide = 20;
  Scene scene;
  auto makeFloor = [&](const std::string& prefix) {
    std::vector<ObjectRef> boxes;
    for (int x = 0; x < kSide; ++x) {
      for (int z = 0; z < kSide; ++z) {
        const std::string name = prefix + std::to_string(x) + "," + std::to_string(z);
        boxes.push_back(MakeBox(scene, name, {float(x), 0, float(z)}));
        boxes.back()->isStatic = true;
      }
    }
    return boxes;
  };
  const Ray down{{7, 5, 7}, {0, -1, 0}};
  RaycastHit hit;
  const std::vector<ObjectRef> old = makeFloor("old ");
  ASSERT_TRUE(scene.Raycast(down, 100.0f, hit));  // files the old floor
  const size_t pooled = scene.staticColliders().pooledEntries();
  EXPECT_EQ(pooled, old.size());  // a unit box at a whole-number position fills one column

  for (const ObjectRef& box : old)
    scene.Remove(box);
  const std::vector<ObjectRef> fresh = makeFloor("new ");
  ASSERT_TRUE(scene.Raycast(down, 100.0f, hit));
  EXPECT_EQ(hit.object->name(), "new 7,7");
  scene.Remove(fresh[7 * kSide + 7]);
  scene.Step(0.02f);  // the removed objects are released at the end of the frame

  EXPECT_EQ(scene.staticColliders().size(), fresh.size() - 1);
  EXPECT_FALSE(scene.Raycast(down, 100.0f, hit));
  ASSERT_TRUE(scene.Raycast({{8, 5, 7}, {0, -1, 0}}, 100.0f, hit));
  EXPECT_EQ(hit.object->name(), "new 8,7");
  // The new floor was filed in the entries the old one left.
  EXPECT_EQ(scene.staticColliders().pooledEntries(), pooled);
}

// Unit boxes at whole-number positions with touching faces, a block on the floor, a small box,
// a ball and a turned box whose edges lie on half and whole numbers. Filed in the grid when
// `fixed`, or else each tested on its own.
void BuildTouchingBoxes(Scene& scene, bool fixed) {
  for (int x = 0; x < 6; ++x) {
    for (int z = 0; z < 6; ++z)
      MakeBox(scene, std::to_string(x) + "," + std::to_string(z), {float(x), 0, float(z)});
  }
  MakeBox(scene, "block", {4, 1, 4});
  MakeBox(scene, "small", {1.25f, 1, 1.25f}, {0.5f, 0.5f, 0.5f});
  const ObjectRef ball = scene.CreateObject("ball");
  ball->AddSphereCollider({}, 0.5f);
  ball->transform().localPosition = {2, 1, 4};
  const ObjectRef turned = MakeBox(scene, "turned", {0, 1, 4});
  turned->transform().localRotation = AngleAxis(45, Vec3::Up());
  scene.ForEachObject([&](const GameObject& o) { const_cast<GameObject&>(o).isStatic = fixed; });
}

TEST(PhysicsRaycast, RaysOnColumnEdgesAndTouchingFacesHitWhatTestingEachBoxFinds) {
  Scene grid, oneByOne;
  BuildTouchingBoxes(grid, true);
  BuildTouchingBoxes(oneByOne, false);
  struct Case {
    const char* name;
    Vec3 origin;
    Vec3 direction;
    float maxDistance;
    const char* expected;  // "" for a miss; of boxes hit at one distance, the one ranked first
  };
  const Case cases[] = {
      {"down onto a cell's middle", {3, 5, 2}, {0, -1, 0}, 100, "3,2"},
      {"down onto an edge between two cells", {2.5f, 5, 2}, {0, -1, 0}, 100, "2,2"},
      {"down onto a corner of four cells", {2.5f, 5, 2.5f}, {0, -1, 0}, 100, "2,2"},
      {"down onto an edge at a whole number", {1, 5, 1.25f}, {0, -1, 0}, 100, "small"},
      {"along the floor's top, on an edge", {1.5f, 0.5f, -3}, {0, 0, 1}, 100, "1,0"},
      {"into two faces along an edge", {-3, 0.2f, 2.5f}, {1, 0, 0}, 100, "0,2"},
      {"slanting down in -x onto an edge", {4.5f, 2.5f, 2}, {-1, -1, 0}, 100, "3,2"},
      {"slanting down in +x onto an edge", {0.5f, 2.5f, 2}, {1, -1, 0}, 100, "2,2"},
      {"diagonally through corners", {0.5f, 3, 0.5f}, {1, -1, 1}, 100, "3,3"},
      {"onto a corner from a diagonal", {4.5f, 2.5f, 4.5f}, {-1, -1, -1}, 100, "block"},
      {"onto the small box's face", {-2, 1.2f, 1.25f}, {1, 0, 0}, 100, "small"},
      {"onto the ball", {2, 1, 8}, {0, 0, -1}, 100, "ball"},
      {"grazing the ball on an edge", {2.5f, 1, 8}, {0, 0, -1}, 100, "ball"},
      {"onto the turned box's corner", {0.7f, 1, 8}, {0, 0, -1}, 100, "turned"},
      {"from a shared face, away from it", {2.5f, 0.2f, 2}, {1, 0, 0}, 100, "2,2"},
      {"from a corner, up and out", {5.5f, 0.5f, 5.5f}, {1, 1, 1}, 100, "5,5"},
      {"reaching exactly the top", {3, 5, 2}, {0, -1, 0}, 4.5f, "3,2"},
      {"stopping short of the top", {3, 5, 2}, {0, -1, 0}, 4.49f, ""},
      {"down past the board", {10, 5, 10}, {0, -1, 0}, 100, ""},
      {"along an outer edge", {-0.5f, 0.2f, -3}, {0, 0, 1}, 100, "0,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ray ray{c.origin, Normalized(c.direction)};
    RaycastHit filed, tested;
    const bool hits = grid.Raycast(ray, c.maxDistance, filed);
    ASSERT_EQ(oneByOne.Raycast(ray, c.maxDistance, tested), hits);
    ASSERT_EQ(hits, c.expected[0] != 0);
    if (!hits)
      continue;
    EXPECT_EQ(filed.object->name(), c.expected);
    EXPECT_EQ(filed.distance, tested.distance);
    EXPECT_EQ(filed.point, tested.point);
  }
}

// A static collider keeps only part of its placement; what it keeps must give the very distances
// and points that working the placement out afresh gives, for every shape and pose.
TEST(PhysicsRaycast, FiledShapesOfEveryPoseMeetRaysAsWhenTestedOnTheirOwn) {
  // Bounded so that a level's colliders stay small; a static collider's placement is the most
  // of it.
  static_assert(sizeof(Collider) <= 48);
  struct Case {
    const char* name;
    bool sphere;
    Vec3 scale;
    float turn;  // degrees about the up axis
  };
  const Case cases[] = {
      {"unit box", false, {1, 1, 1}, 0},
      {"stretched box", false, {2, 0.5f, 3}, 0},
      {"mirrored box", false, {-1, 1, -2}, 0},
      {"turned box", false, {1, 1, 1}, 30},
      {"turned stretched box", false, {2, 1, 0.5f}, 45},
      {"sphere", true, {1, 1, 1}, 0},
      {"scaled sphere", true, {1.5f, 3, 1}, 0},
      {"turned sphere", true, {1, 1, 1}, 60},
  };
  const Ray rays[] = {{{0.3f, 5, 10.2f}, {0, -1, 0}},
                      {{0.1f, 0.2f, 0}, {0, 0, 1}},
                      {{-4, 0.1f, 6}, Normalized(Vec3{1, 0, 1})},
                      {{3, 4, 13}, Normalized(Vec3{-1, -1.5f, -1})}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene grid, oneByOne;
    for (Scene* scene : {&grid, &oneByOne}) {
      const ObjectRef o = scene->CreateObject(c.name);
      o->transform().localPosition = {0.25f, 0.5f, 10};
      o->transform().localScale = c.scale;
      o->transform().localRotation = AngleAxis(c.turn, Vec3::Up());
      if (c.sphere)
        o->AddSphereCollider({0.1f, 0, 0.2f}, 0.8f);
      else
        o->AddBoxCollider({0.1f, 0, 0.2f}, {1, 1.5f, 2});
      o->isStatic = scene == &grid;
    }
    int hits = 0;
    for (const Ray& ray : rays) {
      RaycastHit filed, tested;
      const bool hit = grid.Raycast(ray, 100.0f, filed);
      ASSERT_EQ(oneByOne.Raycast(ray, 100.0f, tested), hit);
      if (!hit)
        continue;
      ++hits;
      EXPECT_EQ(filed.distance, tested.distance);
      EXPECT_EQ(filed.point, tested.point);
    }
    EXPECT_GE(hits, 2);
  }
}

// The number a ray stamps on the colliders it tests is short; when the count runs out it starts
// again, and a stamp left from before must not hide a collider from a ray of the same number.
TEST(PhysicsRaycast, ACountOfRaysThatStartsAgainStillTestsEveryCollider) {
  Scene scene;
  const ObjectRef near = MakeBox(scene, "near", {0, 0, 5});
  const ObjectRef aside = MakeBox(scene, "aside", {20, 0, 5});
  near->isStatic = aside->isStatic = true;
  const Ray towardAside{{20, 0, 0}, {0, 0, 1}};
  RaycastHit hit;
  ASSERT_TRUE(scene.Raycast(kAlongZ, 100.0f, hit));  // the first number stamps "near"
  EXPECT_EQ(hit.object, near);
  scene.NumberRaysFrom(std::numeric_limits<uint32_t>::max());
  for (int ray = 0; ray < 2; ++ray) {  // the last number, then the first again
    ASSERT_TRUE(scene.Raycast(towardAside, 100.0f, hit));
    EXPECT_EQ(hit.object, aside);
  }
  for (int ray = 0; ray < 2; ++ray) {
    SCOPED_TRACE(ray);
    ASSERT_TRUE(scene.Raycast(kAlongZ, 100.0f, hit));
    EXPECT_EQ(hit.object, near);
  }
}

TEST(PhysicsRaycast, RaysFromALatticeOfEdgesAndCornersMeetTheNearestBoxAtItsDistance) {
  Scene grid, oneByOne;
  BuildTouchingBoxes(grid, true);
  BuildTouchingBoxes(oneByOne, false);
  // Origins on quarter units, so on every column edge and corner and between them; directions
  // along the axes, the diagonals and slants.
  const Vec3 directions[] = {{0, -1, 0}, {1, 0, 0},   {-1, 0, 0},   {0, 0, 1},   {0, 0, -1},
                             {1, -1, 0}, {0, -1, -1}, {1, -1, 1},   {-1, -2, 1}, {2, -1, -3},
                             {1, 0, 1},  {-1, 0, 1},  {1, -0.5f, 2}};
  int rays = 0, hits = 0;
  for (int i = -4; i <= 28; ++i) {
    for (int k = -4; k <= 28; ++k) {
      for (float height : {0.2f, 0.5f, 1.25f, 3.0f}) {
        for (const Vec3& direction : directions) {
          const Ray ray{{i * 0.25f - 0.5f, height, k * 0.25f - 0.5f}, Normalized(direction)};
          RaycastHit filed, tested;
          const bool hit = grid.Raycast(ray, 20.0f, filed);
          ++rays;
          ASSERT_EQ(oneByOne.Raycast(ray, 20.0f, tested), hit)
              << ToString(ray.origin) << " " << ToString(direction);
          if (!hit)
            continue;
          ++hits;
          ASSERT_EQ(filed.distance, tested.distance)
              << ToString(ray.origin) << " " << ToString(direction);
          ASSERT_EQ(filed.point, tested.point);
        }
      }
    }
  }
  EXPECT_GT(hits, rays / 3);  // the lattice does meet the boxes
}

// A static trigger cell for the overlap order: a probe that writes down its entries.
void MakeTriggerCell(Scene& scene, HookLog& log, const std::string& name, Vec3 at, Vec3 size) {
  Probe& probe = AddProbe(scene, &log, name);
  probe.gameObject().AddBoxCollider({}, size, true);
  probe.transform().SetPosition(at);
  probe.gameObject().isStatic = true;
}

TEST(PhysicsTrigger, AMoverMeetsTouchingStaticTriggersInColumnOrder) {
  struct Case {
    const char* name;
    Vec3 moverAt, moverSize;
    HookLog entries;
  };
  // A 2 x 2 block of touching unit trigger cells: a at (1, 1), b at (1, 2), c at (2, 1) and d
  // at (2, 2), made in the order d, c, b, a.
  const Case cases[] = {
      {"over all four",
       {1.5f, 0, 1.5f},
       {1.5f, 1, 1.5f},
       {"a.Enter(mover)", "b.Enter(mover)", "c.Enter(mover)", "d.Enter(mover)"}},
      {"over the two in +x", {2, 0, 1.5f}, {0.5f, 1, 1.5f}, {"c.Enter(mover)", "d.Enter(mover)"}},
      {"over the two in +z", {1.5f, 0, 2}, {1.5f, 1, 0.5f}, {"b.Enter(mover)", "d.Enter(mover)"}},
      {"over the face between two",
       {1.5f, 0, 1.2f},
       {0.2f, 1, 0.2f},
       {"c.Enter(mover)", "a.Enter(mover)"}},
      {"up to a shared face",
       {0.25f, 0, 1.5f},
       {1.5f, 1, 1.5f},
       {"a.Enter(mover)", "b.Enter(mover)"}},
      {"a long mover along z",
       {1.2f, 0, 1.5f},
       {0.2f, 1, 3.0f},
       {"a.Enter(mover)", "b.Enter(mover)"}},
      {"face to face: no overlap", {0, 0, 1}, {1, 1, 1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    HookLog log;
    MakeTriggerCell(scene, log, "d", {2, 0, 2}, {1, 1, 1});
    MakeTriggerCell(scene, log, "c", {2, 0, 1}, {1, 1, 1});
    MakeTriggerCell(scene, log, "b", {1, 0, 2}, {1, 1, 1});
    MakeTriggerCell(scene, log, "a", {1, 0, 1}, {1, 1, 1});
    Probe& mover = AddProbe(scene, &log, "mover");
    mover.gameObject().hasBody = true;
    mover.gameObject().AddBoxCollider({}, c.moverSize);
    mover.transform().SetPosition({-10, 0, -10});
    scene.Step(0.02f);  // apart
    mover.transform().SetPosition(c.moverAt);
    log.clear();
    scene.Step(0.02f);
    HookLog entries;
    for (const std::string& line : log) {
      if (line.find(".Enter(mover)") != std::string::npos)
        entries.push_back(line);
    }
    EXPECT_EQ(entries, c.entries);
  }
}

TEST(PhysicsRaycast, AHitOnABodysChildNamesTheBody) {
  Scene scene;
  const ObjectRef train = scene.CreateObject("train");
  train->hasBody = true;
  const ObjectRef car = scene.CreateObject("car", train);
  const ObjectRef wheel = MakeBox(scene, "wheel", {0, 0, 5}, {1, 1, 1}, car);
  const ObjectRef loose = MakeBox(scene, "loose", {0, 0, 5}, {1, 1, 1}, scene.CreateObject("pile"));
  loose->SetActive(false);
  RaycastHit hit;
  ASSERT_TRUE(scene.Raycast(kAlongZ, 100.0f, hit));
  EXPECT_EQ(hit.object, train);
  EXPECT_EQ(hit.collider, wheel->colliders()[0].get());
  // The nearest body up the chain.
  car->hasBody = true;
  ASSERT_TRUE(scene.Raycast(kAlongZ, 100.0f, hit));
  EXPECT_EQ(hit.object, car);
  // No body: the collider's own object.
  wheel->SetActive(false);
  loose->SetActive(true);
  ASSERT_TRUE(scene.Raycast(kAlongZ, 100.0f, hit));
  EXPECT_EQ(hit.object, loose);
}

// A trigger and another collider, each on its own object with a probe.
struct Pair {
  Probe* trigger = nullptr;
  Probe* other = nullptr;
};

Pair MakePair(Scene& scene, HookLog& log, bool triggerBody, bool otherBody, bool otherIsTrigger,
              Vec3 otherAt = {0.5f, 0, 0}) {
  Pair pair;
  pair.trigger = &AddProbe(scene, &log, "coin");
  pair.trigger->gameObject().AddBoxCollider({}, {1, 1, 1}, true);
  pair.trigger->gameObject().hasBody = triggerBody;
  pair.other = &AddProbe(scene, &log, "train");
  pair.other->gameObject().AddBoxCollider({}, {1, 1, 1}, otherIsTrigger);
  pair.other->gameObject().hasBody = otherBody;
  pair.other->transform().SetPosition(otherAt);
  return pair;
}

TEST(PhysicsTrigger, EntryOnceThenStayOnEveryStepAfterTheFixedHooks) {
  Scene scene;
  HookLog log;
  const Pair pair = MakePair(scene, log, false, true, false);
  log.clear();
  scene.Step(0.02f);  // one fixed step
  EXPECT_EQ(log,
            (HookLog{"coin.Start", "train.Start", "coin.Fixed", "train.Fixed", "coin.Enter(train)",
                     "coin.Stay(train)", "train.Enter(coin)", "train.Stay(coin)", "coin.Update",
                     "train.Update", "coin.Late", "train.Late", "coin.Overlay", "train.Overlay"}));
  log.clear();
  scene.Step(0.05f);  // two more
  EXPECT_EQ(Only(log, "coin.Stay").size(), 2u);
  EXPECT_EQ(Only(log, "train.Stay").size(), 2u);
  EXPECT_TRUE(Only(log, "coin.Enter").empty());

  // Apart: nothing. Back: a new entry.
  pair.other->transform().SetPosition({5, 0, 0});
  log.clear();
  scene.Step(0.02f);
  EXPECT_TRUE(Only(log, "coin.Enter").empty());
  EXPECT_TRUE(Only(log, "coin.Stay").empty());
  pair.other->transform().SetPosition({0, 0.5f, 0});
  log.clear();
  scene.Step(0.02f);
  EXPECT_EQ(Only(log, "coin.Enter"), (HookLog{"coin.Enter(train)"}));
}

// Colliders are numbered in the order they are made, which settles ties; when the count runs out
// they are numbered again in the same order, and what touches goes on touching.
TEST(PhysicsTrigger, CollidersNumberedAgainKeepTheirOrderAndWhatTheyTouch) {
  Scene scene;
  HookLog log;
  scene.NumberCollidersFrom(std::numeric_limits<uint32_t>::max() - 2);
  MakePair(scene, log, false, true, false);
  scene.Step(0.02f);
  EXPECT_EQ(Only(log, "coin.Enter"), (HookLog{"coin.Enter(train)"}));
  // Two boxes in one place meet a ray at the same distance: the one made first wins.
  const ObjectRef first = MakeBox(scene, "first", {0, 0, 5});
  const ObjectRef second = MakeBox(scene, "second", {0, 0, 5});  // after the count ran out
  const ObjectRef third = MakeBox(scene, "third", {0, 0, 5});
  for (const ObjectRef& box : {first, second, third})
    box->isStatic = true;
  const Ray pastThePair{{0, 0, 3}, {0, 0, 1}};
  RaycastHit hit;
  ASSERT_TRUE(scene.Raycast(pastThePair, 100.0f, hit));
  EXPECT_EQ(hit.object, first);
  scene.Remove(first);
  ASSERT_TRUE(scene.Raycast(pastThePair, 100.0f, hit));
  EXPECT_EQ(hit.object, second);
  log.clear();
  scene.Step(0.02f);
  EXPECT_TRUE(Only(log, "coin.Enter").empty());
  EXPECT_EQ(Only(log, "coin.Stay"), (HookLog{"coin.Stay(train)"}));
  EXPECT_EQ(Only(log, "train.Stay"), (HookLog{"train.Stay(coin)"}));
  ASSERT_TRUE(scene.Raycast(pastThePair, 100.0f, hit));
  EXPECT_EQ(hit.object, second);
}

// Renumbering walks every object there is: freed slots in between hold no object.
TEST(PhysicsTrigger, CollidersAreNumberedAgainPastTheSlotsOfFreedObjects) {
  Scene scene;
  std::vector<ObjectRef> gone;
  for (int i = 0; i < 6; ++i)
    gone.push_back(MakeBox(scene, "gone" + std::to_string(i), {float(i), 0, 9}));
  const ObjectRef kept = MakeBox(scene, "kept", {0, 0, 5});
  for (const ObjectRef& box : gone)
    scene.Remove(box);
  scene.Step(0.02f);  // their slots are free now, each naming the next free one
  scene.NumberCollidersFrom(std::numeric_limits<uint32_t>::max());
  const ObjectRef last = MakeBox(scene, "last", {0, 0, 5});
  const ObjectRef renumbered = MakeBox(scene, "renumbered", {0, 0, 5});  // the count ran out
  RaycastHit hit;
  ASSERT_TRUE(scene.Raycast({{0, 0, 3}, {0, 0, 1}}, 100.0f, hit));
  EXPECT_EQ(hit.object, kept);
  scene.Remove(kept);
  ASSERT_TRUE(scene.Raycast({{0, 0, 3}, {0, 0, 1}}, 100.0f, hit));
  EXPECT_EQ(hit.object, last);
  scene.Remove(last);
  ASSERT_TRUE(scene.Raycast({{0, 0, 3}, {0, 0, 1}}, 100.0f, hit));
  EXPECT_EQ(hit.object, renumbered);
}

TEST(PhysicsTrigger, APairNeedsABodyOnOneSide) {
  struct Case {
    bool triggerBody, otherBody, otherIsTrigger;
    bool reported;
  };
  const Case cases[] = {
      {false, false, false, false}, {false, true, false, true}, {true, false, false, true},
      {false, false, true, false},  {false, true, true, true},  {true, true, true, true},
      {true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "trigger body " << c.triggerBody << ", other body "
                                      << c.otherBody << ", other trigger " << c.otherIsTrigger);
    Scene scene;
    HookLog log;
    MakePair(scene, log, c.triggerBody, c.otherBody, c.otherIsTrigger);
    for (int i = 0; i < 3; ++i)
      scene.Step(0.02f);
    const size_t entries = c.reported ? 1 : 0, stays = c.reported ? 3 : 0;
    // Once per step on each side, even when both sides are triggers.
    EXPECT_EQ(Only(log, "coin.Enter").size(), entries);
    EXPECT_EQ(Only(log, "coin.Stay").size(), stays);
    EXPECT_EQ(Only(log, "train.Enter").size(), entries);
    EXPECT_EQ(Only(log, "train.Stay").size(), stays);
  }
}

TEST(PhysicsTrigger, CollidersOfOneBodyDoNotTouchEachOther) {
  Scene scene;
  HookLog log;
  Probe& train = AddProbe(scene, &log, "train");
  train.gameObject().hasBody = true;
  Probe& sensor = AddProbe(scene, &log, "sensor", train.objectRef());
  sensor.gameObject().AddBoxCollider({}, {1, 1, 1}, true);
  Probe& hull = AddProbe(scene, &log, "hull", train.objectRef());
  hull.gameObject().AddBoxCollider({}, {1, 1, 1});
  for (int i = 0; i < 3; ++i)
    scene.Step(0.02f);
  EXPECT_TRUE(Only(log, "sensor.Enter").empty());
  EXPECT_TRUE(Only(log, "sensor.Stay").empty());
}

TEST(PhysicsTrigger, CoinsEnteredInTheSameStepAllGetTheirEntry) {
  enum class Then { Nothing, CoinRemovesItself, FirstCoinRemovesSecond, TrainRemovesItself };
  struct Case {
    Then then;
    HookLog coinEntries;
    size_t trainEntries;
  };
  const Case cases[] = {
      {Then::Nothing, {"coin1.Enter(train)", "coin2.Enter(train)"}, 2},
      // A coin that leaves in its own callback is out of the physics at once: the train never
      // touches it.
      {Then::CoinRemovesItself, {"coin1.Enter(train)", "coin2.Enter(train)"}, 0},
      {Then::FirstCoinRemovesSecond, {"coin1.Enter(train)"}, 1},
      {Then::TrainRemovesItself, {"coin1.Enter(train)"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.then));
    Scene scene;
    HookLog log;
    Probe& coin1 = AddProbe(scene, &log, "coin1");
    Probe& coin2 = AddProbe(scene, &log, "coin2");
    coin1.gameObject().AddBoxCollider({}, {1, 1, 1}, true);
    coin2.gameObject().AddBoxCollider({}, {1, 1, 1}, true);
    coin2.transform().SetPosition({2, 0, 0});
    Probe& train = AddProbe(scene, &log, "train");
    train.gameObject().hasBody = true;
    train.gameObject().AddBoxCollider({}, {4, 1, 1});
    train.transform().SetPosition({1, 0, 10});
    const ObjectRef coin2Ref = coin2.objectRef();
    for (Probe* coin : {&coin1, &coin2}) {
      coin->react = [&, coin2Ref](Probe& self, const std::string& hook) {
        if (hook.rfind("Enter", 0) != 0)
          return;
        if (c.then == Then::CoinRemovesItself)
          self.scene().Remove(self.objectRef());
        if (c.then == Then::FirstCoinRemovesSecond)
          self.scene().Remove(coin2Ref);
      };
    }
    train.react = [&](Probe& self, const std::string& hook) {
      if (hook.rfind("Enter", 0) == 0 && c.then == Then::TrainRemovesItself)
        self.scene().Remove(self.objectRef());
    };
    scene.Step(0.02f);                         // apart
    train.transform().SetPosition({1, 0, 0});  // over both coins at once
    log.clear();
    scene.Step(0.02f);
    HookLog coinEntries = Only(log, "coin1.Enter");
    for (const std::string& line : Only(log, "coin2.Enter"))
      coinEntries.push_back(line);
    EXPECT_EQ(coinEntries, c.coinEntries);
    EXPECT_EQ(Only(log, "train.Enter").size(), c.trainEntries);
    // A removed object hears nothing more, in this step or later ones.
    const char* removed = c.then == Then::CoinRemovesItself    ? "coin1."
                          : c.then == Then::TrainRemovesItself ? "train."
                                                               : nullptr;
    if (removed != nullptr) {
      EXPECT_TRUE(Only(log, std::string(removed) + "Stay").empty());
      log.clear();
      scene.Step(0.02f);
      EXPECT_TRUE(Only(log, removed).empty());
    }
  }
}

TEST(PhysicsTrigger, HiddenTriggersAreOutOfThePass) {
  Scene scene;
  HookLog log;
  const Pair pair = MakePair(scene, log, false, true, false);
  pair.trigger->gameObject().SetActive(false);
  for (int i = 0; i < 3; ++i)
    scene.Step(0.02f);
  EXPECT_TRUE(Only(log, "coin.Enter").empty());
  EXPECT_TRUE(Only(log, "train.Enter").empty());
  pair.trigger->gameObject().SetActive(true);
  log.clear();
  scene.Step(0.02f);
  EXPECT_EQ(Only(log, "coin.Enter"), (HookLog{"coin.Enter(train)"}));
  EXPECT_EQ(Only(log, "train.Enter"), (HookLog{"train.Enter(coin)"}));
}

TEST(PhysicsTrigger, SpheresAndBoxesOverlapByShape) {
  struct Case {
    const char* name;
    Vec3 otherAt;
    bool touching;
  };
  // A sphere of radius 0.5 at the origin against a unit box.
  const Case cases[] = {{"face to face", {0.9f, 0, 0}, true},
                        {"apart", {1.1f, 0, 0}, false},
                        {"box corner past the sphere", {0.9f, 0.9f, 0}, false},
                        {"box corner inside", {0.8f, 0.8f, 0}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    HookLog log;
    Probe& coin = AddProbe(scene, &log, "coin");
    coin.gameObject().AddSphereCollider({}, 0.5f, true);
    Probe& train = AddProbe(scene, &log, "train");
    train.gameObject().hasBody = true;
    train.gameObject().AddBoxCollider({}, {1, 1, 1});
    train.transform().SetPosition(c.otherAt);
    scene.Step(0.02f);
    EXPECT_EQ(Only(log, "coin.Enter").size(), c.touching ? 1u : 0u);
  }
}

// The board camera: orthographic, above the board, looking straight down with +z at the top.
struct CameraRig {
  Scene scene;
  Camera* camera = nullptr;
  explicit CameraRig(bool orthographic) {
    const ObjectRef o = scene.CreateObject("camera");
    o->transform().localPosition = {0, 10, 0};
    o->transform().localRotation = LookRotation(-Vec3::Up(), Vec3::Forward());
    camera = &o->AddBehaviour<Camera>();
    camera->orthographic = orthographic;
    scene.SetMainCamera(camera);
  }
};

TEST(PhysicsCamera, OrthographicScreenRaysLandWhereExpected) {
  CameraRig rig(true);
  const Vec2 screen{720, 1280};
  EXPECT_EQ(rig.scene.mainCamera(), rig.camera);
  struct Case {
    Vec2 point;
    Vec3 origin;
  };
  // Half height 5; half width 5 * 720 / 1280; the near plane 0.3 below the camera.
  const Case cases[] = {{{360, 640}, {0, 9.7f, 0}},
                        {{0, 0}, {-2.8125f, 9.7f, 5}},  // top left: -x, far side of the board
                        {{720, 0}, {2.8125f, 9.7f, 5}},
                        {{0, 1280}, {-2.8125f, 9.7f, -5}},
                        {{720, 1280}, {2.8125f, 9.7f, -5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.point.x << "," << c.point.y);
    const Ray ray = rig.camera->ScreenPointToRay(c.point, screen);
    EXPECT_TRUE(Near(ray.origin, c.origin)) << ToString(ray.origin);
    EXPECT_TRUE(Near(ray.direction, -Vec3::Up()));
  }
}

TEST(PhysicsCamera, ScreenPointsRoundTripThroughTheWorld) {
  const Vec2 screen{720, 1280};
  const Vec2 points[] = {{360, 640}, {0, 0}, {720, 0}, {0, 1280}, {720, 1280}, {100, 900}};
  for (bool orthographic : {true, false}) {
    CameraRig rig(orthographic);
    for (Vec2 p : points) {
      SCOPED_TRACE(::testing::Message()
                   << (orthographic ? "ortho " : "perspective ") << p.x << "," << p.y);
      const Ray ray = rig.camera->ScreenPointToRay(p, screen);
      EXPECT_NEAR(Length(ray.direction), 1.0f, 1e-5f);
      const Vec3 world = ray.origin + ray.direction * 7.0f;
      const Vec3 back = rig.camera->WorldToScreenPoint(world, screen);
      EXPECT_NEAR(back.x, p.x, 1e-2f);
      EXPECT_NEAR(back.y, p.y, 1e-2f);
      EXPECT_GT(back.z, 0.3f);  // depth along the view, past the near plane
    }
  }
}

TEST(PhysicsCamera, AScreenRayHitsTheBoardUnderThePoint) {
  CameraRig rig(true);
  MakeBox(rig.scene, "board", {0, -0.5f, 0}, {20, 1, 20});
  const Ray ray = rig.camera->ScreenPointToRay({0, 0}, {720, 1280});
  RaycastHit hit;
  ASSERT_TRUE(rig.scene.Raycast(ray, 100.0f, hit));
  EXPECT_TRUE(Near(hit.point, {-2.8125f, 0, 5})) << ToString(hit.point);
  EXPECT_NEAR(hit.distance, 9.7f, 1e-4f);
}

}  // namespace
}  // namespace rf::enginetest
