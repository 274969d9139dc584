// Scenery around the board. Nothing here has a collider: the scenery never takes part in play.
#include "content/scenery_objects.h"
#include "content/shapes.h"

#include <array>
#include <vector>

#include "platform/camera.h"
#include "platform/ui.h"
#include "scenery/camera_facing.h"
#include "scenery/rotation.h"
#include "scenery/train_camera.h"
#include "scenery/url_button.h"
#include "water/car_controller.h"

namespace rf {
namespace {

constexpr float kFloorTop = -0.5f;  // the cells' bottoms
// How far the floor reaches past the board's surroundings on every side: farther than a view
// framing the board sees, even on a screen many times wider than it is tall.
constexpr float kFloorReach = 250.0f;
constexpr Color kFloor{0.33f, 0.5f, 0.3f};
constexpr Color kTrack{0.3f, 0.3f, 0.32f};
constexpr Color kTrunk{0.45f, 0.3f, 0.18f};
constexpr Color kCrown{0.2f, 0.45f, 0.2f};
constexpr Color kStone{0.6f, 0.58f, 0.55f};
constexpr Color kSignBoard{0.9f, 0.85f, 0.7f};

GameObject& NewObject(Scene& scene, const char* name, Vec3 position, ObjectRef parent = {}) {
  GameObject& object = *scene.CreateObject(name, parent).Get();
  object.transform().SetPosition(position);
  return object;
}

ObjectRef AddCar(Scene& scene, Vec3 start, std::vector<ObjectRef> nodes, float speed, Color paint) {
  GameObject& car = NewObject(scene, "Car", start);
  car.SetAppearance({Shape::Box, {0.32f, 0.14f, 0.55f}, {0.0f, 0.07f, 0.0f}, paint});
  AddLook(car, Shape::Box, {0.28f, 0.12f, 0.28f}, {0.0f, 0.2f, -0.04f}, {0.85f, 0.9f, 0.95f});
  CarController& driver = car.AddBehaviour<CarController>();
  driver.nodes = std::move(nodes);
  driver.Speed = speed;
  return car.ref();
}

void AddTree(Scene& scene, Vec3 at) {
  GameObject& tree = NewObject(scene, "Tree", at);
  tree.SetAppearance({Shape::Cylinder, {0.16f, 0.5f, 0.16f}, {0.0f, 0.25f, 0.0f}, kTrunk});
  AddLook(tree, Shape::Sphere, {0.7f, 0.8f, 0.7f}, {0.0f, 0.85f, 0.0f}, kCrown);
  tree.AddBehaviour<Rotation>();
}

void AddStone(Scene& scene, Vec3 at) {
  GameObject& stone = NewObject(scene, "Stone", at);
  stone.SetAppearance({Shape::Box, {0.5f, 0.3f, 0.35f}, {0.0f, 0.15f, 0.0f}, kStone});
  stone.AddBehaviour<Rotation>();
}

}  // namespace

void AddSceneryObjects(Scene& scene, const SceneTemplates& /*templates*/, int rows, int cols) {
  const float length = static_cast<float>(rows);
  const float width = static_cast<float>(cols);

  // The floor the board stands on, reaching so far past the board, the finish run-out and the
  // car track that no view of the board, on a phone or a wide screen, sees its edge.
  GameObject& floor = NewObject(
      scene, "Floor", {(length - 1.0f) * 0.5f + 0.5f, kFloorTop - 0.1f, (width - 1.0f) * 0.5f});
  floor.SetAppearance(
      {Shape::Box,
       {length + 10.0f + 2.0f * kFloorReach, 0.2f, width + 7.0f + 2.0f * kFloorReach},
       {},
       kFloor});

  // A loop road around the board, clear of the drill's start and of its run-out past the finish.
  const float xMin = -2.0f, xMax = length + 2.5f, zMin = -1.5f, zMax = width + 0.5f;
  const float roadY = kFloorTop + 0.01f;
  GameObject& road = NewObject(scene, "Car Track", {0.0f, roadY, 0.0f});
  const std::array<Vec3, 4> corners = {Vec3{xMin, roadY, zMin}, Vec3{xMax, roadY, zMin},
                                       Vec3{xMax, roadY, zMax}, Vec3{xMin, roadY, zMax}};
  std::array<ObjectRef, 4> waypoints;
  for (size_t i = 0; i < corners.size(); ++i) {
    waypoints[i] = NewObject(scene, "Waypoint", corners[i], road.ref()).ref();
  }
  const float midX = (xMin + xMax) * 0.5f, midZ = (zMin + zMax) * 0.5f;
  AddLook(road, Shape::Box, {xMax - xMin + 0.5f, 0.02f, 0.5f}, {midX, 0.0f, zMin}, kTrack);
  AddLook(road, Shape::Box, {xMax - xMin + 0.5f, 0.02f, 0.5f}, {midX, 0.0f, zMax}, kTrack);
  AddLook(road, Shape::Box, {0.5f, 0.02f, zMax - zMin + 0.5f}, {xMin, 0.0f, midZ}, kTrack);
  AddLook(road, Shape::Box, {0.5f, 0.02f, zMax - zMin + 0.5f}, {xMax, 0.0f, midZ}, kTrack);

  // Two cars, one each way round, starting on opposite corners.
  const ObjectRef firstCar =
      AddCar(scene, corners[0], {waypoints[1], waypoints[2], waypoints[3], waypoints[0]}, 0.01f,
             {0.85f, 0.2f, 0.2f});
  AddCar(scene, corners[2], {waypoints[1], waypoints[0], waypoints[3], waypoints[2]}, 0.015f,
         {0.95f, 0.85f, 0.25f});

  // Decoration outside the road, each turned a random way.
  AddTree(scene, {-3.2f, kFloorTop, 0.5f});
  AddTree(scene, {-3.4f, kFloorTop, width - 1.5f});
  AddTree(scene, {length + 3.6f, kFloorTop, 1.0f});
  AddTree(scene, {length * 0.5f, kFloorTop, zMax + 1.2f});
  AddStone(scene, {-3.0f, kFloorTop, (width - 1.0f) * 0.5f + 1.4f});  // beside the sign
  AddStone(scene, {length + 3.5f, kFloorTop, width - 1.0f});
  AddStone(scene, {length * 0.4f, kFloorTop, zMin - 1.1f});

  // A sign across the road from the start that always turns its face to the camera. It stands on
  // the line the main camera looks along (the board's middle column): anywhere else the turn
  // toward the camera's place, high above the board, would show the view its narrow edge.
  GameObject& sign = NewObject(scene, "Start Sign", {-3.0f, kFloorTop, (width - 1.0f) * 0.5f});
  sign.SetAppearance({Shape::Cylinder, {0.06f, 0.9f, 0.06f}, {0.0f, 0.45f, 0.0f}, kTrunk});
  AddLook(sign, Shape::Box, {0.5f, 0.3f, 0.04f}, {0.0f, 0.85f, 0.0f}, kSignBoard);
  sign.AddBehaviour<CameraFacing>();

  // A second camera, not the main one, standing behind the start and keeping the red car in view.
  GameObject& follower = NewObject(scene, "Follow Camera", {-4.0f, 4.0f, width * 0.5f});
  Camera& lens = follower.AddBehaviour<Camera>();
  lens.orthographic = false;
  TrainCamera& watch = follower.AddBehaviour<TrainCamera>();
  watch.target = firstCar;
  watch.offset = {0.0f, 0.1f, 0.4f};
  watch.speed = 2.0f;

  // The link button.
  GameObject& link = NewObject(scene, "Link Button", {});
  Button& button = link.AddBehaviour<Button>();
  button.label = "More puzzles";
  button.anchor = {0.5f, 0.95f};
  URLButton& action = link.AddBehaviour<URLButton>();
  action.url = kLinkButtonUrl;
  BindUrlButton(button, action);
}

}  // namespace rf
