// Templates of the scenery: coins, wall obstacles, soft ground.
#include "content/scene_templates.h"
#include "content/shapes.h"
#include "game/coin_controller.h"
#include "platform/mesh.h"
#include "scenery/deformable_mesh.h"
#include "scenery/generate_plane_mesh.h"
#include "scenery/physics_deformer.h"
#include "scenery/rotation.h"

namespace rf {
namespace {

constexpr Color kCoinGold{1.0f, 0.82f, 0.2f};
constexpr Color kRock{0.52f, 0.52f, 0.5f};
constexpr Color kShrub{0.24f, 0.5f, 0.22f};
constexpr Color kPost{0.55f, 0.38f, 0.22f};
constexpr Color kSoftGround{0.62f, 0.5f, 0.34f};
constexpr Color kSoil{0.45f, 0.34f, 0.22f};

// An obstacle stands on a wall top (height 0.9) from the point one unit above the wall's origin,
// and faces a random way.
TemplateRef AddObstacle(Scene& scene, const char* name, ShapeId shape, Vec3 size, Color color) {
  return scene.AddTemplate(name, [shape, size, color](GameObject& root) {
    root.AddBehaviour<Rotation>();
    root.SetAppearance({shape, size, {0.0f, size.y * 0.5f - 0.1f, 0.0f}, color});
  });
}

}  // namespace

void AddSceneryTemplates(Scene& scene, SceneTemplates& t) {
  // A coin floats one unit above its ground cell, where the drill and the train pass. Its trigger
  // is left out of ray casts, so a coin never stops the player from drawing on its cell.
  t.coin = scene.AddTemplate("Coin", [](GameObject& root) {
    root.SetTag("Bonus");
    root.isStatic = true;  // it spins in place: its sphere never moves
    Collider& trigger = root.AddSphereCollider({}, 0.3f, true);
    trigger.inRaycasts = false;
    root.AddBehaviour<CoinController>();
    root.SetAppearance({Shape::Coin, {0.4f, 0.4f, 0.06f}, {}, kCoinGold});
  });

  // A wall picks among all but the last entry, so the post never appears on a wall.
  t.obstacles = {
      AddObstacle(scene, "Rock", Shape::Sphere, {0.36f, 0.22f, 0.3f}, kRock),
      AddObstacle(scene, "Shrub", Shape::Sphere, {0.42f, 0.36f, 0.42f}, kShrub),
      AddObstacle(scene, "Post", Shape::Cylinder, {0.12f, 0.5f, 0.12f}, kPost),
  };

  // Soft ground past the finish, where the drill runs out: a 2 x 2 plane at the height of the
  // cells' tops that takes the drill's track. The trigger reaches up through the drill's height.
  t.softGround = scene.AddTemplate("SoftGround", [](GameObject& root) {
    root.isStatic = true;
    root.AddBehaviour<MeshFilter>();
    GeneratePlaneMesh& plane = root.AddBehaviour<GeneratePlaneMesh>();
    plane.size = 2.0f;
    plane.gridSize = 16;
    root.AddBehaviour<DeformableMesh>().maximumDepression = 0.1f;
    Collider& volume = root.AddBoxCollider({0.0f, 0.5f, 0.0f}, {2.0f, 1.2f, 2.0f}, true);
    volume.inRaycasts = false;
    root.AddBehaviour<PhysicsDeformer>().collisionRadius = 0.6f;
    root.SetAppearance({Shape::Mesh, {1.0f, 1.0f, 1.0f}, {}, kSoftGround});
    // The soil under it, down to the floor, just below the deepest dent.
    AddLook(root, Shape::Box, {2.0f, 0.9f, 2.0f}, {0.0f, -0.57f, 0.0f}, kSoil);
  });
}

}  // namespace rf
