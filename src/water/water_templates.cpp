// Templates of the train, the water pieces and the water mill.
#include "game/scene_templates.h"

namespace rf {

void AddWaterTemplates(Scene& scene, SceneTemplates& t) {
  t.water = scene.AddTemplate("Water", [](GameObject& root) {
    root.appearance = {Shape::Water, {0.9f, 0.06f, 0.9f}, {}, palette::kWater};
  });
  t.waterMill = scene.AddTemplate("WaterMill", [](GameObject& root) {
    // WaterController::Delay finds the mill by this exact tag; under another tag the lookup comes
    // back empty and the routine goes straight to its one-second wait.
    root.SetTag("WaterMill");
    root.appearance = {Shape::Cylinder, {0.6f, 0.2f, 0.6f}, {}, {0.6f, 0.4f, 0.25f}};
  });
  t.train = scene.AddTemplate("Train", [](GameObject& root) {
    root.SetTag("train");
    root.hasBody = true;
    Collider& body = root.AddBoxCollider({}, {0.5f, 0.5f, 0.5f});
    // Rays pass through the train and report whatever lies behind it.
    body.inRaycasts = false;
    root.appearance = {Shape::Box, {0.4f, 0.35f, 0.6f}, {}, {0.2f, 0.35f, 0.8f}};
  });
}

}  // namespace rf
