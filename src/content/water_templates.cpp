// Templates of the train, the water pieces and the water mill.
#include "content/scene_templates.h"
#include "content/shapes.h"
#include "drill/drill_cone_controller.h"
#include "water/water_controller.h"

namespace rf {
namespace {

constexpr Color kTrainBody{0.2f, 0.35f, 0.8f};
constexpr Color kTrainCab{0.75f, 0.18f, 0.15f};
constexpr Color kIron{0.18f, 0.18f, 0.2f};
constexpr Color kWood{0.6f, 0.4f, 0.25f};
constexpr Color kSplash{0.7f, 0.85f, 1.0f, 0.45f};

// A small locomotive facing its local +z, with a tender of water behind the cab. The object
// rides at height 1; the wheels stand on the rails at 0.55.
void AddLocomotiveLook(GameObject& root) {
  const Quat alongZ = AngleAxis(90.0f, Vec3::Right());    // a cylinder's axis along local z
  const Quat alongX = AngleAxis(90.0f, Vec3::Forward());  // a cylinder's axis along local x
  AddLook(root, Shape::Box, {0.36f, 0.06f, 0.7f}, {0.0f, -0.33f, -0.02f}, kIron);
  AddLook(root, Shape::Cylinder, {0.26f, 0.4f, 0.26f}, {0.0f, -0.17f, 0.12f}, kTrainBody, alongZ);
  AddLook(root, Shape::Cone, {0.08f, 0.18f, 0.18f}, {0.0f, -0.17f, 0.36f}, kIron,
          AngleAxis(-90.0f, Vec3::Up()));
  AddLook(root, Shape::Cylinder, {0.08f, 0.16f, 0.08f}, {0.0f, 0.0f, 0.24f}, kIron);
  AddLook(root, Shape::Box, {0.34f, 0.3f, 0.2f}, {0.0f, -0.15f, -0.12f}, kTrainCab);
  AddLook(root, Shape::Box, {0.38f, 0.03f, 0.25f}, {0.0f, 0.015f, -0.12f}, kIron);
  AddLook(root, Shape::Box, {0.32f, 0.16f, 0.16f}, {0.0f, -0.22f, -0.31f}, kTrainBody);
  AddLook(root, Shape::Water, {0.28f, 0.03f, 0.13f}, {0.0f, -0.13f, -0.31f}, palette::kWater);
  for (const float side : {-0.19f, 0.19f}) {
    for (const float along : {-0.22f, 0.0f, 0.2f}) {
      AddLook(root, Shape::Cylinder, {0.16f, 0.04f, 0.16f}, {side, -0.37f, along}, kIron, alongX);
    }
  }
}

// A paddle wheel turning about its local x axis, with a spray around it that shows while it
// turns.
ObjectRef AddMillWheelLook(GameObject& root) {
  const Quat alongX = AngleAxis(90.0f, Vec3::Forward());
  AddLook(root, Shape::Cylinder, {0.2f, 0.34f, 0.2f}, {}, kIron, alongX);
  AddLook(root, Shape::Cylinder, {0.8f, 0.04f, 0.8f}, {-0.1f, 0.0f, 0.0f}, kWood, alongX);
  AddLook(root, Shape::Cylinder, {0.8f, 0.04f, 0.8f}, {0.1f, 0.0f, 0.0f}, kWood, alongX);
  for (const float degrees : {0.0f, 45.0f, 90.0f, 135.0f}) {
    AddLook(root, Shape::Box, {0.26f, 1.0f, 0.06f}, {}, kWood, AngleAxis(degrees, Vec3::Right()));
  }
  // Round about the axle, so it looks still while the wheel turns it.
  ObjectRef splash = AddLook(root, Shape::Sphere, {0.5f, 1.2f, 1.2f}, {}, kSplash);
  splash->SetActive(false);
  return splash;
}

}  // namespace

void AddWaterTemplates(Scene& scene, SceneTemplates& t) {
  // Tagged like the rail pieces, so that the level teardown clears the water with them.
  t.water = scene.AddTemplate("Water", [](GameObject& root) {
    root.SetTag("Rail");
    // The piece stands at the train's height; its water lies on the rails below.
    root.SetAppearance({Shape::Water, {0.9f, 0.06f, 0.9f}, {0.0f, -0.42f, 0.0f}, palette::kWater});
  });
  t.waterMill = scene.AddTemplate("WaterMill", [](GameObject& root) {
    root.SetTag("WaterMill");
    DrillConeController& wheel = root.AddBehaviour<DrillConeController>();
    wheel.speed = 90.0f;
    wheel.temp = AddMillWheelLook(root);
  });
  t.train = scene.AddTemplate("Train", [water = t.water](GameObject& root) {
    root.SetTag("train");
    root.hasBody = true;
    Collider& body = root.AddBoxCollider({}, {0.5f, 0.5f, 0.5f});
    body.inRaycasts = false;  // the player may draw over the train
    root.AddBehaviour<WaterController>().water = water;
    AddLocomotiveLook(root);
  });
}

}  // namespace rf
