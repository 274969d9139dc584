// Templates of the drill, its rail pieces and the point marker.
#include "game/scene_templates.h"

namespace rf {

void AddDrillTemplates(Scene& scene, SceneTemplates& t) {
  t.pointMarker = scene.AddTemplate("PointMarker", [](GameObject& root) {
    root.appearance = {Shape::Sphere, {0.18f, 0.18f, 0.18f}, {0, -0.35f, 0}, palette::kMarker};
  });
  // Lies along its local z across the whole cell.
  t.forwardRail = scene.AddTemplate("ForwardRail", [](GameObject& root) {
    root.appearance = {Shape::StraightRail, {1.0f, 0.05f, 1.0f}, {}, palette::kRail};
  });
  // Joins the cell's -z and +x sides before it is rotated.
  t.turnRail = scene.AddTemplate("TurnRail", [](GameObject& root) {
    root.appearance = {Shape::CurvedRail, {1.0f, 0.05f, 1.0f}, {}, palette::kRail};
  });
  t.drill = scene.AddTemplate("Drill", [](GameObject& root) {
    root.SetTag("Drill");
    root.hasBody = true;
    Collider& body = root.AddBoxCollider({}, {0.5f, 0.5f, 0.5f});
    body.inRaycasts = false;  // a vehicle never stops the player from drawing behind it
    root.appearance = {Shape::Box, {0.45f, 0.4f, 0.55f}, {}, palette::kDrill};
  });
}

}  // namespace rf
