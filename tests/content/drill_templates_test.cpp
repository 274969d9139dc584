// The drill's templates: the drill itself, its cone, and the straight and curved rail pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "content/scene_templates.h"
#include "content/shapes.h"
#include "drill/drill_cone_controller.h"
#include "drill/drill_controller.h"
#include "drill/drill_support.h"

namespace rf::testing {
namespace {

struct TemplateScene {
  Scene scene;
  SceneTemplates templates;
  TemplateScene() {
    scene.Load([&](Scene& s) { AddDrillTemplates(s, templates); });
  }
};

// A horizontal direction as the whole-number axis it points along.
std::array<int, 2> AxisOf(Vec3 direction) {
  return {static_cast<int>(std::lround(direction.x)), static_cast<int>(std::lround(direction.z))};
}

TEST(DrillTemplate, CurvedPieceJoinsTheCellSidesOfItsAngle) {
  struct Case {
    float angle;
    std::array<int, 2> sideA, sideB;  // (x, z) of the two sides joined
  };
  const Case cases[] = {
      {225.0f, {0, -1}, {1, 0}},   // -z and +x
      {45.0f, {0, 1}, {-1, 0}},    // +z and -x
      {315.0f, {0, -1}, {-1, 0}},  // -z and -x
      {135.0f, {0, 1}, {1, 0}},    // +z and +x
  };
  TemplateScene t;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    ObjectRef piece =
        t.scene.Instantiate(t.templates.turnRail, {2, 0.536f, 3}, AngleAxis(c.angle, Vec3::Up()));
    GameObject* look = FindLook(*piece.Get(), Shape::CurvedRail);
    ASSERT_NE(look, nullptr);
    // The primitive's rail ends sit on the middles of its local -z and +x sides.
    const Vec3 centre = piece->transform().position();
    const Vec3 endA = look->transform().TransformPoint({0, 0, -0.5f}) - centre;
    const Vec3 endB = look->transform().TransformPoint({0.5f, 0, 0}) - centre;
    EXPECT_NEAR(Length(endA), 0.5f, 1e-5f);
    EXPECT_NEAR(endA.y, 0.0f, 1e-5f);
    EXPECT_NEAR(endB.y, 0.0f, 1e-5f);
    std::array<std::array<int, 2>, 2> joined{AxisOf(endA * 2.0f), AxisOf(endB * 2.0f)};
    std::array<std::array<int, 2>, 2> expected{c.sideA, c.sideB};
    std::sort(joined.begin(), joined.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(joined, expected);
    // The ends lie on the sides themselves, not on a diagonal.
    EXPECT_NEAR(std::abs(endA.x) + std::abs(endA.z), 0.5f, 1e-5f);
    EXPECT_NEAR(std::abs(endB.x) + std::abs(endB.z), 0.5f, 1e-5f);
  }
}

TEST(DrillTemplate, StraightPieceLiesAlongItsForwardAxis) {
  TemplateScene t;
  ObjectRef piece = t.scene.Instantiate(t.templates.forwardRail, {1, 0.525f, 3});
  piece->transform().LookAt({-2, 0.525f, 3});
  GameObject* look = FindLook(*piece.Get(), Shape::StraightRail);
  ASSERT_NE(look, nullptr);
  // The primitive runs along its local z; after the look it runs along the row.
  const Vec3 along = look->transform().rotation() * Vec3::Forward();
  EXPECT_EQ(AxisOf(along), (std::array<int, 2>{-1, 0}));
  EXPECT_NEAR(along.y, 0.0f, 1e-6f);
}

TEST(DrillTemplate, DrillIsATaggedBodyOutOfRayCastsWithItsRailsAndASpinningCone) {
  TemplateScene t;
  ObjectRef drillRef = t.scene.Instantiate(t.templates.drill, {-0.4f, 1, 3});
  GameObject& drill = *drillRef.Get();
  EXPECT_EQ(drill.tag(), "Drill");
  EXPECT_TRUE(drill.hasBody);
  ASSERT_FALSE(drill.colliders().empty());
  for (const auto& collider : drill.colliders())
    EXPECT_FALSE(collider->inRaycasts);
  RaycastHit hit;
  EXPECT_FALSE(t.scene.Raycast({{-0.4f, 6, 3}, {0, -1, 0}}, 50.0f, hit));

  const DrillController* controller = drill.GetBehaviour<DrillController>();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->ForwardRail, t.templates.forwardRail);
  EXPECT_EQ(controller->TurnRail, t.templates.turnRail);
  EXPECT_NE(controller->ForwardRail, nullptr);
  EXPECT_NE(controller->TurnRail, nullptr);

  DrillConeController* cone = drill.GetBehaviourInChildren<DrillConeController>();
  ASSERT_NE(cone, nullptr);
  EXPECT_TRUE(cone->check);
  ASSERT_TRUE(cone->temp.IsLive());
  EXPECT_EQ(cone->gameObject().appearance().shape, Shape::Cone);
  // The cone's axis (the primitive's local x) points where the drill heads.
  const Vec3 axis = cone->transform().rotation() * Vec3::Right();
  EXPECT_EQ(AxisOf(axis), (std::array<int, 2>{0, 1}));

  const Quat before = cone->transform().rotation();
  for (int i = 0; i < 10; ++i)
    t.scene.Step(1.0f / 60.0f);
  EXPECT_TRUE(cone->temp->activeInHierarchy());
  EXPECT_GT(Angle(before, cone->transform().rotation()), 1.0f);
  // Spinning about its own axis keeps the axis where it was.
  const Vec3 axisAfter = cone->transform().rotation() * Vec3::Right();
  EXPECT_NEAR(Distance(axis, axisAfter), 0.0f, 1e-4f);
  // Removing the drill removes its cone and companion too.
  const ObjectRef companion = cone->temp;
  t.scene.Remove(drillRef);
  EXPECT_FALSE(companion.IsLive());
}

}  // namespace
}  // namespace rf::testing
