// The scenery around the board as the main camera sees it, on phones and wide screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "content/game_session.h"
#include "frontend/core/view_math.h"
#include "platform/camera.h"
#include "platform/collider.h"

namespace rf {
namespace {

// The board is square: `size` fills both the row and the column option of the session.
struct View {
  int size;  // rows and columns
  Vec2 screen;
};

// Three board sizes meet tall and wide screens, from 390 x 844 (width 0.46 of the height) to 3440
// x 1440 (2.39 times the height), so that both the narrow and the wide limits of the camera's
// framing are exercised.
const View kViews[] = {
    {7, {390, 844}},    {15, {390, 844}},  {31, {390, 844}},   {7, {720, 1280}},
    {15, {720, 1280}},  {31, {720, 1280}}, {7, {1920, 1080}},  {15, {1920, 1080}},
    {31, {1920, 1080}}, {15, {844, 390}},  {31, {3440, 1440}}, {7, {3440, 1440}},
};

std::string Describe(const View& view) {
  return std::to_string(view.size) + " cells on " + std::to_string(view.screen.x) + " x " +
         std::to_string(view.screen.y);
}

// The seed is fixed, so a failure can be repeated. One frame is stepped before the caller reads
// the camera and the scenery.
std::unique_ptr<GameSession> Start(const View& view) {
  SessionOptions options;
  options.seed = 7;
  options.rows = options.cols = view.size;
  options.screenSize = view.screen;
  auto game = std::make_unique<GameSession>(options);
  game->Step(1.0f / 60.0f);
  return game;
}

// Returns the first object visited under that name and ignores later ones. The reference points
// into the scene, so the caller has to keep the game alive while using it.
const GameObject& Named(const Scene& scene, const std::string& name) {
  const GameObject* found = nullptr;
  scene.ForEachObject([&](const GameObject& object) {
    if (found == nullptr && object.name() == name)
      found = &object;
  });
  EXPECT_NE(found, nullptr) << name;
  return *found;
}

// Checking four corners is enough: the camera is orthographic, so the view meets the flat floor
// top in a four-sided convex patch, and a rectangle that holds its corners holds all of it.
TEST(SceneryObjects, EveryCornerOfTheViewLooksOntoTheFloor) {
  for (const View& view : kViews) {
    const auto game = Start(view);
    const Camera& camera = *game->scene().mainCamera();
    const GameObject& floor = Named(game->scene(), "Floor");
    const Vec3 centre = floor.transform().position();
    const Vec3 half = floor.appearance().size * 0.5f;
    const float top = centre.y + half.y;
    for (float x : {0.0f, view.screen.x}) {
      for (float y : {0.0f, view.screen.y}) {
        const Ray ray = camera.ScreenPointToRay({x, y}, view.screen);
        // A level or rising ray has no usable crossing with the floor top, and the division below
        // relies on a non-zero slope.
        ASSERT_LT(ray.direction.y, 0.0f) << Describe(view);
        // Solves origin.y + along * direction.y = top. From a height of 10 down to a top at 0 with
        // a slope of -0.5, `along` is 20.
        const float along = (top - ray.origin.y) / ray.direction.y;
        const Vec3 hit = ray.origin + ray.direction * along;
        EXPECT_LT(std::abs(hit.x - centre.x), half.x) << Describe(view) << " at " << x << ", " << y;
        EXPECT_LT(std::abs(hit.z - centre.z), half.z) << Describe(view) << " at " << x << ", " << y;
        // Between the drawn depths, though it may lie behind the camera's plane.
        const glm::vec4 clip = CameraProjection(camera, view.screen) * CameraView(camera) *
                               glm::vec4(hit.x, hit.y, hit.z, 1.0f);
        EXPECT_LT(std::abs(clip.z / clip.w), 1.0f) << Describe(view) << " at " << x << ", " << y;
      }
    }
  }
}

// The sign's board, 0.5 wide, keeps most of its width on screen: it is not seen edge-on.
TEST(SceneryObjects, TheStartSignShowsTheViewItsFace) {
  for (const View& view : kViews) {
    const auto game = Start(view);
    const Camera& camera = *game->scene().mainCamera();
    const GameObject& sign = Named(game->scene(), "Start Sign");
    const Transform& at = sign.transform();
    const Vec3 left =
        camera.WorldToScreenPoint(at.TransformPoint({-0.25f, 0.85f, 0.0f}), view.screen);
    const Vec3 right =
        camera.WorldToScreenPoint(at.TransformPoint({0.25f, 0.85f, 0.0f}), view.screen);
    // `orthographicSize` is half the view's height in world units: a size of 8 on a
    // 1280-pixel-high screen gives 1280 / 16 = 80 pixels per unit.
    const float pixelsPerUnit = view.screen.y / (2.0f * camera.orthographicSize);
    // At 80 pixels per unit the board must span more than 36 of its 40 pixels. A board turned away
    // from the screen shrinks by the cosine of the angle, so this allows about 25 degrees.
    EXPECT_GT(std::abs(right.x - left.x), 0.9f * 0.5f * pixelsPerUnit) << Describe(view);
    EXPECT_GT(std::min(left.x, right.x), 0.0f) << Describe(view);  // within the screen's width
    EXPECT_LT(std::max(left.x, right.x), view.screen.x) << Describe(view);
  }
}

}  // namespace
}  // namespace rf
