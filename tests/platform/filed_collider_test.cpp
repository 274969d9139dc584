// Static colliders once filed: they keep only their placement and the number of their local
// shape, and still read back the shape they were given; unfiling one leaves every other as it was.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace rf {
namespace {

std::array<uint32_t, 3> Bits(Vec3 v) {
  return {std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(v.y), std::bit_cast<uint32_t>(v.z)};
}

// Files what the scene holds: a ray cast sorts new colliders first.
void File(const Scene& scene) {
  RaycastHit hit;
  scene.Raycast({{0, 100, 0}, {0, -1, 0}}, 1.0f, hit);
}

TEST(FiledCollider, ReadsBackTheShapeItWasGiven) {
  const float tiny = std::numeric_limits<float>::denorm_min();
  struct Case {
    const char* name;
    bool sphere;
    Vec3 center;
    Vec3 size;     // a box's
    float radius;  // a sphere's
    Vec3 scale;
    float turn;  // degrees about the up axis
    bool parented;
  };
  const Case cases[] = {
      {"unit box", false, {}, {1, 1, 1}, 0, {1, 1, 1}, 0, false},
      {"raised box", false, {0, 0.3f, 0}, {1, 1.6f, 1}, 0, {1, 1, 1}, 0, false},
      {"negative zero and a tiny size",
       false,
       {-0.0f, 0.1f, -0.0f},
       {tiny, 3, 0.7f},
       0,
       {1, 1, 1},
       0,
       false},
      {"scaled box", false, {0.1f, 0, 0.2f}, {1, 1.5f, 2}, 0, {2, 0.5f, -3}, 0, false},
      {"turned box", false, {0.1f, 0, 0.2f}, {1, 1.5f, 2}, 0, {1, 1, 1}, 30, false},
      {"sphere", true, {}, {}, 0.3f, {1, 1, 1}, 0, false},
      {"scaled sphere on a parent", true, {0.25f, 1, 0}, {}, 0.8f, {1.5f, 3, 1}, 0, true},
      {"turned sphere", true, {0.1f, 0, 0.2f}, {}, 0.45f, {1, 1, 1}, 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    const ObjectRef parent = scene.CreateObject("parent");
    parent->transform().localPosition = {3, 0, -2};
    const ObjectRef o = scene.CreateObject("piece", c.parented ? parent : ObjectRef());
    o->isStatic = true;
    o->transform().localPosition = {0.25f, 0.5f, 10};
    o->transform().localScale = c.scale;
    o->transform().localRotation = AngleAxis(c.turn, Vec3::Up());
    Collider& collider =
        c.sphere ? o->AddSphereCollider(c.center, c.radius) : o->AddBoxCollider(c.center, c.size);
    const Vec3 size = collider.size();
    const float radius = collider.radius();
    File(scene);
    ASSERT_EQ(scene.staticColliders().size(), 1u);
    EXPECT_EQ(Bits(collider.center()), Bits(c.center));
    EXPECT_EQ(Bits(collider.size()), Bits(size));
    EXPECT_EQ(std::bit_cast<uint32_t>(collider.radius()), std::bit_cast<uint32_t>(radius));
    if (c.sphere) {
      EXPECT_EQ(collider.radius(), c.radius);
    } else {
      EXPECT_EQ(Bits(collider.size()), Bits(c.size));
    }
  }
}

// A filed collider does not move: a shape set afterwards is read back, the placement stays.
TEST(FiledCollider, AShapeSetAfterItsFilingIsReadBackAndLeavesItsPlacement) {
  Scene scene;
  std::vector<Collider*> boxes;
  for (int x = 0; x < 2; ++x) {
    const ObjectRef o = scene.CreateObject("box" + std::to_string(x));
    o->isStatic = true;
    o->transform().localPosition = {float(x) * 4, 0, 0};
    boxes.push_back(&o->AddBoxCollider({0, 0.5f, 0}, {1, 2, 1}));
  }
  File(scene);
  EXPECT_EQ(scene.filedLocalShapes().size(), 1u);
  const Ray down{{0, 10, 0}, {0, -1, 0}};
  RaycastHit before;
  ASSERT_TRUE(scene.Raycast(down, 100.0f, before));

  boxes[0]->SetSize({3, 3, 3});
  boxes[0]->SetCenter({0, -1, 0});
  boxes[0]->SetRadius(2);
  EXPECT_EQ(boxes[0]->size(), (Vec3{3, 3, 3}));
  EXPECT_EQ(boxes[0]->center(), (Vec3{0, -1, 0}));
  EXPECT_EQ(boxes[0]->radius(), 2.0f);
  EXPECT_EQ(boxes[1]->size(), (Vec3{1, 2, 1}));
  EXPECT_EQ(boxes[1]->center(), (Vec3{0, 0.5f, 0}));
  EXPECT_EQ(scene.filedLocalShapes().size(), 2u);
  RaycastHit after;
  ASSERT_TRUE(scene.Raycast(down, 100.0f, after));
  EXPECT_EQ(after.distance, before.distance);

  boxes[0]->SetSize({1, 2, 1});
  boxes[0]->SetCenter({0, 0.5f, 0});
  boxes[0]->SetRadius(0.5f);
  EXPECT_EQ(scene.filedLocalShapes().size(), 1u);
}

// A collider keeps only the number of its local shape, from the moment it is made: the colliders
// of a template share one, moving or not, filed or waiting to be.
TEST(FiledCollider, CollidersShareTheirShapeFromTheMomentTheyAreMade) {
  static_assert(sizeof(Collider) <= 32, "a pointer, two numbers, a centre and the flags");
  struct Case {
    const char* name;
    bool isStatic;
    bool filed;
  };
  const Case cases[] = {
      {"moving", false, true}, {"static, waiting", true, false}, {"static, filed", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    std::vector<Collider*> made;
    for (int i = 0; i < 6; ++i) {
      const ObjectRef o = scene.CreateObject("piece" + std::to_string(i));
      o->isStatic = c.isStatic;
      o->transform().localPosition = {float(i) * 2, 0, 0};
      made.push_back(i % 2 == 0 ? &o->AddBoxCollider({0, 0.3f, 0}, {1, 1.6f, 1})
                                : &o->AddSphereCollider({}, 0.3f, true));
    }
    if (c.filed)
      File(scene);
    EXPECT_EQ(scene.filedLocalShapes().size(), 2u);
    EXPECT_EQ(scene.filedLocalShapes().held(), 2u);
    EXPECT_EQ(made[4]->size(), (Vec3{1, 1.6f, 1}));
    EXPECT_EQ(made[5]->radius(), 0.3f);
    EXPECT_EQ(made[5]->size(), (Vec3{0.6f, 0.6f, 0.6f}));
  }
}

// Each local shape is kept once, for as long as a collider has it.
TEST(FiledCollider, CollidersOfOneShapeShareItUntilTheLastGoes) {
  Scene scene;
  std::vector<ObjectRef> boxes, balls;
  for (int i = 0; i < 12; ++i) {
    std::vector<ObjectRef>& list = i % 4 == 0 ? balls : boxes;
    list.push_back(scene.CreateObject("piece" + std::to_string(i)));
    list.back()->isStatic = true;
    list.back()->transform().localPosition = {float(i), 0, 0};
    if (i % 4 == 0)
      list.back()->AddSphereCollider({}, 0.3f, true);
    else
      list.back()->AddBoxCollider({}, {1, 1, 1});
  }
  File(scene);
  EXPECT_EQ(scene.filedLocalShapes().size(), 2u);
  for (const ObjectRef& box : boxes)
    scene.Remove(box);
  scene.Step(0.02f);
  EXPECT_EQ(scene.filedLocalShapes().size(), 1u);
  for (const ObjectRef& ball : balls)
    scene.Remove(ball);
  scene.Step(0.02f);
  EXPECT_EQ(scene.filedLocalShapes().size(), 0u);
}

// A shape that no collider has any more is kept for the next level, but not without end: a game
// whose pieces all differ keeps only a bounded number of them.
TEST(FiledCollider, ShapesNoColliderHasAreForgottenOnceTheyOutnumberTheRest) {
  Scene scene;
  const ObjectRef kept = scene.CreateObject("kept");
  kept->isStatic = true;
  Collider& keptBox = kept->AddBoxCollider({}, {1, 1, 1});
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const ObjectRef piece = scene.CreateObject("piece");
    piece->isStatic = true;
    piece->transform().localPosition = {3, 0, 0};
    const Vec3 size{1 + 0.01f * float(round), 1, 1};
    Collider& box = piece->AddBoxCollider({0, 0.1f, 0}, size);
    File(scene);
    ASSERT_EQ(box.size(), size);
    ASSERT_EQ(keptBox.size(), (Vec3{1, 1, 1}));
    ASSERT_EQ(scene.filedLocalShapes().size(), 2u);
    ASSERT_LE(scene.filedLocalShapes().held(), LocalShapes::kUnusedKept + 4);
    scene.Remove(piece);
    scene.Step(0.02f);
  }
  EXPECT_EQ(scene.filedLocalShapes().size(), 1u);
}

// Boxes in one column each and over several, a turned box and spheres filed with a margin over
// the column edges they stand on, sharing columns. Static when `fixed`, else each tested alone.
std::vector<ObjectRef> BuildSharedColumns(Scene& scene, bool fixed) {
  std::vector<ObjectRef> pieces;
  auto add = [&](const std::string& name, Vec3 position) {
    pieces.push_back(scene.CreateObject(name));
    pieces.back()->transform().localPosition = position;
    return pieces.back();
  };
  for (int x = 0; x < 4; ++x)
    add("cell" + std::to_string(x), {float(x), 0, 0})->AddBoxCollider({}, {1, 1, 1});
  add("wide", {1, 2, 0.5f})->AddBoxCollider({0, 0.5f, 0}, {3, 1, 2});
  const ObjectRef turned = add("turned", {2.5f, 4, 0.5f});
  turned->AddBoxCollider({}, {1, 0.5f, 1});
  turned->transform().localRotation = AngleAxis(45, Vec3::Up());
  add("ball on an edge", {0.5f, 5, 0})->AddSphereCollider({}, 0.5f);
  add("ball on a corner", {2.5f, 6, 0.5f})->AddSphereCollider({}, 0.25f);
  add("cell above", {1, 7, 1})->AddBoxCollider({}, {1, 1, 1});
  for (const ObjectRef& piece : pieces)
    piece->isStatic = fixed;
  return pieces;
}

// How many columns hold each filed collider, over the whole of the pieces' ground.
std::map<const Collider*, int> FilingsOf(const Scene& scene) {
  std::map<const Collider*, int> filings;
  scene.staticColliders().ForEachIn({-3, 6, -3, 4}, [&](Collider* c) { ++filings[c]; });
  return filings;
}

TEST(FiledCollider, UnfilingOneOutOfManyLeavesTheOthersFiledAndFoundByRays) {
  Scene probe;
  const size_t count = BuildSharedColumns(probe, true).size();
  for (size_t gone = 0; gone < count; ++gone) {
    Scene grid, oneByOne;
    const std::vector<ObjectRef> filed = BuildSharedColumns(grid, true);
    const std::vector<ObjectRef> alone = BuildSharedColumns(oneByOne, false);
    SCOPED_TRACE(filed[gone]->name());
    File(grid);
    std::map<const Collider*, int> expected = FilingsOf(grid);
    ASSERT_EQ(expected.size(), count);
    expected.erase(filed[gone]->colliders()[0].get());

    grid.Remove(filed[gone]);
    oneByOne.Remove(alone[gone]);
    grid.Step(0.02f);  // released at the end of the frame, one collider too few for a sweep
    oneByOne.Step(0.02f);

    EXPECT_EQ(grid.staticColliders().size(), count - 1);
    EXPECT_EQ(FilingsOf(grid), expected);
    for (float x = -1.0f; x <= 4.0f; x += 0.25f) {
      for (float z = -1.0f; z <= 2.0f; z += 0.25f) {
        const Ray down{{x, 20, z}, {0, -1, 0}};
        RaycastHit a, b;
        const bool hit = grid.Raycast(down, 100.0f, a);
        ASSERT_EQ(oneByOne.Raycast(down, 100.0f, b), hit) << x << "," << z;
        if (hit) {
          EXPECT_EQ(a.object->name(), b.object->name()) << x << "," << z;
          EXPECT_EQ(a.distance, b.distance) << x << "," << z;
        }
      }
    }
  }
}

// A level's colliders are filed at once: the grid's pool grows to about what they need, once,
// instead of doubling past it.
TEST(FiledCollider, AFilingOfManyGrowsTheGridsPoolOnceToAboutWhatItNeeds) {
  constexpr int kSide = 48;
  Scene scene;
  for (int x = 0; x < kSide; ++x) {
    for (int z = 0; z < kSide; ++z) {
      const ObjectRef cell = scene.CreateObject("cell");
      cell->isStatic = true;
      cell->transform().localPosition = {float(x), 0, float(z)};
      cell->AddBoxCollider({}, {1, 1, 1});
    }
  }
  File(scene);
  const size_t filed = kSide * kSide;
  ASSERT_EQ(scene.staticColliders().pooledEntries(), filed);
  EXPECT_LE(scene.staticColliders().pooledCapacity(), filed + filed / 16);
}

std::vector<uint32_t> BitsOfWorld(const ColliderWorld& w) {
  std::vector<uint32_t> bits;
  for (Vec3 v : {w.min, w.max, w.center, w.half}) {
    for (uint32_t word : Bits(v))
      bits.push_back(word);
  }
  for (float f : {w.inverse.x, w.inverse.y, w.inverse.z, w.inverse.w})
    bits.push_back(std::bit_cast<uint32_t>(f));
  return bits;
}

// The short way for poses that neither turn nor scale must round exactly as turning and scaling
// do, zeros of either sign included.
TEST(ColliderPlacement, EveryPoseGivesTheBitsOfTheGeneralWorkingOut) {
  const float inf = std::numeric_limits<float>::infinity();
  const float tiny = std::numeric_limits<float>::denorm_min();
  const Vec3 centers[] = {
      {},          {-0.0f, 0.3f, -0.0f}, {0, 0.2f, 0}, {0.1f, -0.7f, 1e-30f}, {-3, 0, 5e6f},
      {inf, 0, 0}, {tiny, -tiny, 0.25f}};
  const Vec3 sizes[] = {{1, 1, 1}, {1, 1.6f, 1}, {0, -0.0f, 2}, {-1, 3, tiny}, {inf, 1, 1}};
  struct Pose {
    const char* name;
    WorldPose pose;
  };
  const Pose poses[] = {
      {"at the origin", {{}, Quat::Identity(), {1, 1, 1}}},
      {"at negative zero", {{-0.0f, -0.0f, -0.0f}, Quat::Identity(), {1, 1, 1}}},
      {"on a cell", {{37, 0, -12}, Quat::Identity(), {1, 1, 1}}},
      {"far out", {{1e7f, 0.5f, -3e6f}, Quat::Identity(), {1, 1, 1}}},
      {"no turn, negative zeros", {{2.5f, 1, 0.5f}, {-0.0f, -0.0f, -0.0f, 1}, {1, 1, 1}}},
      {"all but no turn", {{2.5f, 1, 0.5f}, {tiny, 0, 0, 1}, {1, 1, 1}}},
      {"turned", {{2.5f, 1, 0.5f}, AngleAxis(30, Vec3::Up()), {1, 1, 1}}},
      {"mirrored", {{2.5f, 1, 0.5f}, Quat::Identity(), {-1, 1, 1}}},
      {"scaled", {{2.5f, 1, 0.5f}, Quat::Identity(), {1, 2, 1}}},
  };
  int cases = 0;
  Scene scene;  // keeps the colliders' shapes
  const ObjectRef holder = scene.CreateObject("holder");
  for (const Pose& p : poses) {
    for (const Vec3 center : centers) {
      for (const Vec3 size : sizes) {
        for (ColliderShape shape : {ColliderShape::Box, ColliderShape::Sphere}) {
          Collider& collider = holder->AddBoxCollider({}, {1, 1, 1});
          collider.shape = shape;
          collider.SetCenter(center);
          collider.SetSize(size);
          collider.SetRadius(size.y * 0.5f);
          ASSERT_EQ(BitsOfWorld(PlacementOf(collider, p.pose)),
                    BitsOfWorld(GeneralPlacementOf(collider, p.pose)))
              << p.name << ", centre " << ToString(center) << ", size " << ToString(size)
              << (shape == ColliderShape::Box ? ", box" : ", sphere");
          ++cases;
        }
      }
    }
  }
  EXPECT_EQ(cases, 9 * 7 * 5 * 2);
}

}  // namespace
}  // namespace rf
