// The default scene: lifecycle and builder, rails placer, grid, camera, text and templates.
#include "content/default_scene.h"

#include "content/scene_templates.h"
#include "content/scenery_objects.h"
#include "game/analytics_controller.h"
#include "game/game_manager.h"
#include "game/ui_manager.h"
#include "maze/map_generator.h"
#include "platform/camera.h"
#include "platform/ui.h"
#include "rails/rails_placer.h"
#include "scenery/board_camera.h"

namespace rf {
namespace {

// Puts the lens and the behaviour that frames the board on one object. The framing takes its rows
// and cols from the same options as the lifecycle, so both work on a board of one size.
void AddCamera(Scene& scene, const DefaultSceneOptions& options) {
  GameObject& object = *scene.CreateObject("Main Camera").Get();
  object.SetTag("MainCamera");
  Camera& camera = object.AddBehaviour<Camera>();
  BoardCamera& framing = object.AddBehaviour<BoardCamera>();
  framing.rows = options.rows;
  framing.cols = options.cols;
  framing.pixelDensity = options.pixelDensity;
  scene.SetMainCamera(&camera);
}

// Sets no text: the caller gets the label back to fill it in or to hand it to the behaviour that
// will write it.
TextLabel& AddLabel(Scene& scene, const char* name, Vec2 anchor, float fontScale) {
  GameObject& object = *scene.CreateObject(name).Get();
  TextLabel& label = object.AddBehaviour<TextLabel>();
  label.anchor = anchor;
  label.fontScale = fontScale;
  return label;
}

}  // namespace

void AssembleDefaultScene(Scene& scene, const DefaultSceneOptions& options) {
  scene.Load([&](Scene& s) {
    // The order matters because template lambdas copy the references they need when they are
    // added. The ground captures the coin and the finish piece the water mill, so with the maze
    // templates first both would be null and those children silently left out.
    SceneTemplates templates;
    AddSceneryTemplates(s, templates);
    AddWaterTemplates(s, templates);
    AddDrillTemplates(s, templates);
    AddMazeTemplates(s, templates);

    AddCamera(s, options);

    GameObject& gridObject = *s.CreateObject("Grid").Get();
    gridObject.AddBehaviour<Grid>().size = 1.0f;

    GameObject& placerObject = *s.CreateObject("Rails Placer").Get();
    placerObject.AddBehaviour<RailsPlacer>().poinMarker = templates.pointMarker;

    TextLabel& levelText = AddLabel(s, "Level Text", {0.5f, 0.04f}, 1.6f);
    levelText.text = "Level 1";  // the lifecycle writes it from the first win on
    TextLabel& coinText = AddLabel(s, "Coin Text", {0.9f, 0.04f}, 1.3f);
    AddUIManager(s, coinText);

    GameObject& game = *s.CreateObject("Game").Get();
    MapGenerator& builder = game.AddBehaviour<MapGenerator>();
    builder.ground = templates.ground;
    builder.block = templates.block;
    builder.Wall = templates.wall;
    builder.Rails = templates.startPiece;
    builder.EndRail = templates.finishPiece;
    GameManager& lifecycle = game.AddBehaviour<GameManager>();
    // The lifecycle keeps a plain pointer, so the label's object has to stay alive as long as the
    // lifecycle writes to it.
    lifecycle.LevelNum = &levelText;
    // Both are cell counts on the ground plane: length runs along x and height along z, so 7 rows
    // by 9 cols gives length 7 and height 9.
    lifecycle.length = options.rows;
    lifecycle.height = options.cols;
    lifecycle.drill = templates.drill;
    lifecycle.train = templates.train;
    AddAnalyticsController(s, lifecycle);
    // After the lifecycle: the decoration's random draws come after the first frame's builds.
    AddSceneryObjects(s, templates, options.rows, options.cols);
  });
}

}  // namespace rf
