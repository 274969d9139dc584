// Templates of the drill, its rail pieces and the point marker.
#include "content/scene_templates.h"
#include "content/shapes.h"
#include "drill/drill_cone_controller.h"
#include "drill/drill_controller.h"

namespace rf {
namespace {

constexpr Color kCone{0.62f, 0.64f, 0.68f};
constexpr Color kCab{0.20f, 0.22f, 0.26f};
constexpr Color kDust{0.60f, 0.50f, 0.38f, 0.8f};

// The curved piece's own yaw. The primitive joins its local -z and +x sides; turned by this much
// inside the template, a piece rotated by 225 degrees about world up joins -z and +x, 45 joins
// +z and -x, 315 joins -z and -x and 135 joins +z and +x: the angles the drill lays it with.
constexpr float kTurnRailLookYaw = 135.0f;

}  // namespace

void AddDrillTemplates(Scene& scene, SceneTemplates& t) {
  t.pointMarker = scene.AddTemplate("PointMarker", [](GameObject& root) {
    root.SetAppearance({Shape::Sphere, {0.18f, 0.18f, 0.18f}, {0, -0.35f, 0}, palette::kMarker});
  });
  // Lies along its local z across the whole cell.
  t.forwardRail = scene.AddTemplate("ForwardRail", [](GameObject& root) {
    root.SetAppearance({Shape::StraightRail, {1.0f, 0.05f, 1.0f}, {}, palette::kRail});
  });
  t.turnRail = scene.AddTemplate("TurnRail", [](GameObject& root) {
    AddLook(root, Shape::CurvedRail, {1.0f, 0.05f, 1.0f}, {}, palette::kRail,
            AngleAxis(kTurnRailLookYaw, Vec3::Up()));
  });
  t.drill = scene.AddTemplate("Drill", [forward = t.forwardRail,
                                        turn = t.turnRail](GameObject& root) {
    root.SetTag("Drill");
    root.hasBody = true;
    Collider& body = root.AddBoxCollider({}, {0.5f, 0.5f, 0.5f});
    body.inRaycasts = false;  // a vehicle never stops the player from drawing behind it
    root.SetAppearance({Shape::Box, {0.45f, 0.3f, 0.5f}, {0, -0.05f, -0.05f}, palette::kDrill});

    DrillController& drill = root.AddBehaviour<DrillController>();
    drill.ForwardRail = forward;
    drill.TurnRail = turn;

    // Cab and wheels.
    AddLook(root, Shape::Box, {0.3f, 0.18f, 0.22f}, {0, 0.17f, -0.14f}, kCab);
    for (const float side : {-0.24f, 0.24f}) {
      for (const float along : {-0.18f, 0.12f}) {
        AddLook(root, Shape::Cylinder, {0.16f, 0.06f, 0.16f}, {side, -0.2f, along}, kCab,
                AngleAxis(90.0f, Vec3::Forward()));
      }
    }
    // Dust thrown up at the bit while it turns; shown by the cone.
    ObjectRef dust = AddLook(root, Shape::Sphere, {0.22f, 0.14f, 0.22f}, {0, -0.12f, 0.5f}, kDust);
    dust->SetActive(false);
    // The cone points forward (the primitive's tip is on its local +x) and spins about its axis.
    ObjectRef cone = AddLook(root, Shape::Cone, {0.3f, 0.26f, 0.26f}, {0, 0, 0.36f}, kCone,
                             AngleAxis(-90.0f, Vec3::Up()));
    DrillConeController& spin = cone->AddBehaviour<DrillConeController>();
    spin.speed = 360.0f;
    spin.temp = dust;
    spin.check = true;
  });
}

}  // namespace rf
