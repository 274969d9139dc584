// Templates of the maze cells: ground, blocks, border walls, the start and the finish pieces.
#include "content/scene_templates.h"
#include "content/shapes.h"
#include "rails/rails_placer.h"
#include "scenery/wall_controller.h"

namespace rf {

void AddMazeTemplates(Scene& scene, SceneTemplates& t) {
  // Ground: a placeable cell whose top face is at height 0.5.
  t.ground = scene.AddTemplate("Ground", [coin = t.coin](GameObject& root) {
    root.isStatic = true;
    root.AddBehaviour<Way>();
    root.AddBoxCollider({}, {1.0f, 1.0f, 1.0f});
    root.SetAppearance({Shape::Box, {0.98f, 1.0f, 0.98f}, {}, palette::kGround});
    // A coin stands over every other cell, like the black squares of a chessboard; four in ten
    // of those stay.
    const Vec3 p = root.transform().position();
    const int pattern = static_cast<int>(p.x) + static_cast<int>(p.z);
    if (coin != nullptr && pattern % 2 == 0) {
      root.scene().Instantiate(coin, p + Vec3{0, 1.0f, 0}, Quat::Identity(), root.ref());
    }
  });
  t.block = scene.AddTemplate("Block", [](GameObject& root) {
    root.isStatic = true;
    root.AddBoxCollider({0, 0.3f, 0}, {1.0f, 1.6f, 1.0f});
    root.SetAppearance({Shape::Box, {0.96f, 1.6f, 0.96f}, {0, 0.3f, 0}, palette::kBlock});
  });
  t.wall = scene.AddTemplate("Wall", [obstacles = TemplateChoice(t.obstacles)](GameObject& root) {
    root.isStatic = true;
    if (!obstacles.empty())
      root.AddBehaviour<WallController>().obstacles = obstacles;
    root.AddBoxCollider({0, 0.2f, 0}, {1.0f, 1.4f, 1.0f});
    root.SetAppearance({Shape::Box, {1.0f, 1.4f, 1.0f}, {0, 0.2f, 0}, palette::kWall});
  });
  // The start piece is not a placeable cell: the chain already begins on it, and a chain that came
  // back onto it could go nowhere (walls beside it, the cell before the last behind it), leaving
  // the level with neither a win nor a loss. A touch that begins on it is still harmless.
  t.startPiece = scene.AddTemplate("StartRail", [](GameObject& root) {
    root.isStatic = true;
    root.AddBoxCollider({}, {1.0f, 1.0f, 1.0f});
    root.SetAppearance({Shape::Box, {0.98f, 1.0f, 0.98f}, {}, {0.85f, 0.80f, 0.55f}});
  });
  // The finish piece stands over the border wall of its cell; the water mill turns beside it. Like
  // the start piece it is not a placeable cell.
  t.finishPiece =
      scene.AddTemplate("EndRail", [mill = t.waterMill, soft = t.softGround](GameObject& root) {
        root.isStatic = true;
        root.SetAppearance({Shape::Box, {1.02f, 1.5f, 1.02f}, {0, 0.25f, 0}, {0.2f, 0.45f, 0.85f}});
        Scene& s = root.scene();
        const Vec3 p = root.transform().position();
        if (mill != nullptr)
          s.Instantiate(mill, p + Vec3{0.0f, 1.6f, 0.0f}, Quat::Identity(), root.ref());
        if (soft != nullptr)
          s.Instantiate(soft, p + Vec3{2.0f, 0.5f, 0.0f}, Quat::Identity(), root.ref());
      });
}

ObjectRef AddLook(GameObject& parent, Shape::Kind shape, Vec3 size, Vec3 offset, Color color,
                  Quat rotation) {
  ObjectRef child = parent.scene().CreateObject("look", parent.ref());
  GameObject& object = *child.Get();
  object.transform().localPosition = offset;
  object.transform().localRotation = rotation;
  object.SetAppearance({shape, size, {}, color});
  return child;
}

}  // namespace rf
