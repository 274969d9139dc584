// The templates of the default scene, filled in by each subsystem's template file.
#pragma once

#include "content/shapes.h"
#include "platform/scene.h"

namespace rf {

struct SceneTemplates {
  // Scenery: collectibles, wall obstacles, soft ground.
  TemplateRef coin = nullptr;
  std::vector<TemplateRef> obstacles;
  TemplateRef softGround = nullptr;
  // Water and train.
  TemplateRef water = nullptr;
  TemplateRef waterMill = nullptr;
  TemplateRef train = nullptr;
  // Drill and rails.
  TemplateRef pointMarker = nullptr;
  TemplateRef forwardRail = nullptr;
  TemplateRef turnRail = nullptr;
  TemplateRef drill = nullptr;
  // Maze cells.
  TemplateRef ground = nullptr;
  TemplateRef block = nullptr;
  TemplateRef wall = nullptr;
  TemplateRef startPiece = nullptr;
  TemplateRef finishPiece = nullptr;
};

// Each adds its templates to the scene and records them; called in this order, so later ones can
// use earlier ones.
void AddSceneryTemplates(Scene& scene, SceneTemplates& templates);
void AddWaterTemplates(Scene& scene, SceneTemplates& templates);
void AddDrillTemplates(Scene& scene, SceneTemplates& templates);
void AddMazeTemplates(Scene& scene, SceneTemplates& templates);

// Looks shared by several templates.
namespace palette {
inline constexpr Color kGround{0.42f, 0.66f, 0.33f};
inline constexpr Color kBlock{0.74f, 0.50f, 0.36f};
inline constexpr Color kWall{0.48f, 0.50f, 0.55f};
inline constexpr Color kRail{0.75f, 0.72f, 0.68f};
inline constexpr Color kWater{0.22f, 0.55f, 0.95f, 0.72f};
inline constexpr Color kDrill{0.95f, 0.70f, 0.15f};
inline constexpr Color kMarker{1.0f, 1.0f, 1.0f};
}  // namespace palette

// A child object with a look only, for assembling templates from primitives.
ObjectRef AddLook(GameObject& parent, Shape::Kind shape, Vec3 size, Vec3 offset, Color color,
                  Quat rotation = Quat::Identity());

}  // namespace rf
