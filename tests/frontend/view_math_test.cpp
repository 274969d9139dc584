// The renderer's matrices against the game's own transforms and camera projection.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "content/game_session.h"
#include "content/shapes.h"
#include "frontend/core/shape_meshes.h"
#include "frontend/core/view_math.h"
#include "platform/camera.h"

namespace rf {
namespace {

// Checks the matrices handed to the renderer by sending the same points through them and through
// the engine's own Quat, Transform and Camera code, then comparing the results. Rotations come
// first, then object and look matrices, then projection times view against WorldToScreenPoint. The
// last test projects the box mesh and checks which way its triangles wind. Tests that use a
// GameSession step it once before they read its main camera.
Vec3 Apply(const glm::mat4& m, Vec3 p) {
  // The result's w is dropped without a divide, which suits the rotation and placement matrices
  // passed here; the clip-space checks below divide by w themselves.
  const glm::vec4 r = m * glm::vec4(p.x, p.y, p.z, 1.0f);
  return {r.x, r.y, r.z};
}

void ExpectNear(Vec3 a, Vec3 b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(ViewMath, RotationMatrixTurnsVectorsLikeTheGame) {
  const Quat rotations[] = {
      AngleAxis(90.0f, Vec3::Up()),     AngleAxis(225.0f, Vec3::Up()),
      AngleAxis(-30.0f, Vec3::Right()), AngleAxis(70.0f, Vec3::Forward()),
      Euler(20.0f, 135.0f, -45.0f),     LookRotation({0.3f, -0.8f, 0.5f}, Vec3::Up())};
  const Vec3 vectors[] = {Vec3::Forward(), Vec3::Right(), Vec3::Up(), {0.3f, -1.2f, 2.0f}};
  for (const Quat& q : rotations) {
    for (const Vec3& v : vectors)
      ExpectNear(Apply(ToGlm(q), v), q * v);
  }
  // The game's convention: a quarter turn about up takes +z to +x.
  ExpectNear(Apply(ToGlm(AngleAxis(90.0f, Vec3::Up())), Vec3::Forward()), Vec3::Right());
}

TEST(ViewMath, ObjectMatrixPlacesPointsLikeTheTransform) {
  Scene scene;
  ObjectRef parent = scene.CreateObject("parent");
  // The parent is moved, turned and scaled too, so a matrix built from the child's local values
  // alone would fail.
  parent->transform().localPosition = {2.0f, 1.0f, -3.0f};
  parent->transform().localRotation = AngleAxis(40.0f, Vec3::Up());
  parent->transform().localScale = {2.0f, 2.0f, 2.0f};
  ObjectRef child = scene.CreateObject("child", parent);
  child->transform().localPosition = {0.5f, 0.25f, 1.0f};
  child->transform().localRotation = AngleAxis(-15.0f, Vec3::Right());
  child->transform().localScale = {1.0f, 0.5f, 1.5f};
  // The zero point leaves out the child's own rotation and scale; the other two bring them in.
  for (Vec3 local : {Vec3{}, Vec3{0.5f, 0.5f, 0.5f}, Vec3{-1.0f, 2.0f, 0.25f}}) {
    ExpectNear(Apply(ObjectMatrix(*child.Get()), local), child->transform().TransformPoint(local));
  }
}

TEST(ViewMath, LookMatrixAddsOffsetThenSize) {
  Scene scene;
  ObjectRef object = scene.CreateObject("look");
  object->transform().localPosition = {1.0f, 2.0f, 3.0f};
  object->transform().localRotation = AngleAxis(90.0f, Vec3::Up());
  object->SetAppearance({Shape::Box, {0.5f, 2.0f, 0.25f}, {0.0f, 0.3f, 1.0f}, {}});
  // The look's corner (+0.5, +0.5, +0.5) sits at offset + size / 2 in the object's frame.
  const Vec3 local = Vec3{0.0f, 0.3f, 1.0f} + Vec3{0.25f, 1.0f, 0.125f};
  // Here local is (0.25, 1.3, 1.125). Applying the size after the offset would give (0.25, 1.6,
  // 0.375) instead.
  ExpectNear(Apply(LookMatrix(*object.Get()), {0.5f, 0.5f, 0.5f}),
             object->transform().TransformPoint(local));
}

// What the renderer draws at a point is where the game's picking finds it.
void ExpectProjectionMatchesPicking(Vec2 screen) {
  SessionOptions options;
  options.screenSize = screen;
  GameSession game(options);
  game.Step(1.0f / 60.0f);
  const Camera* camera = game.scene().mainCamera();
  // A fatal check returns from this helper only, which is enough to keep the null pointer from
  // being dereferenced below.
  ASSERT_NE(camera, nullptr);
  const glm::mat4 viewProjection = CameraProjection(*camera, screen) * CameraView(*camera);
  for (Vec3 p : {Vec3{0, 0.5f, 3}, Vec3{6, 0.5f, 0}, Vec3{3, 1.5f, 6}, Vec3{-1, 1, 3}}) {
    const Vec3 expected = camera->WorldToScreenPoint(p, screen);
    const Vec2 drawn = ProjectToScreen(viewProjection, p, screen);
    EXPECT_NEAR(drawn.x, expected.x, 0.05f) << ToString(p);
    EXPECT_NEAR(drawn.y, expected.y, 0.05f) << ToString(p);
    // And the point lies between the near and far planes.
    const glm::vec4 clip = viewProjection * glm::vec4(p.x, p.y, p.z, 1.0f);
    EXPECT_LT(std::abs(clip.z / clip.w), 1.0f) << ToString(p);
  }
}

TEST(ViewMath, ProjectionMatchesPickingInPortrait) {
  ExpectProjectionMatchesPicking({720, 1280});
}
TEST(ViewMath, ProjectionMatchesPickingInLandscape) {
  // Width and height swapped, with the same points, so a mistake in the aspect ratio cannot pass
  // by fitting one shape of screen.
  ExpectProjectionMatchesPicking({1280, 720});
}

TEST(ViewMath, PerspectiveProjectionMatchesPicking) {
  Scene scene;
  ObjectRef object = scene.CreateObject("camera");
  Camera& camera = object->AddBehaviour<Camera>();
  camera.orthographic = false;
  camera.fieldOfView = 50.0f;
  object->transform().localPosition = {-4.0f, 6.0f, 2.0f};
  object->transform().localRotation = LookRotation({1.0f, -1.0f, 0.3f});
  const Vec2 screen{800, 600};
  const glm::mat4 viewProjection = CameraProjection(camera, screen) * CameraView(camera);
  // In perspective, depth changes where a point lands, so these lie at different depths: about
  // 7.1, 7.4 and 8.7 units along the view.
  for (Vec3 p : {Vec3{0, 0, 3}, Vec3{2, 1, 1}, Vec3{1, -1, 4}}) {
    const Vec3 expected = camera.WorldToScreenPoint(p, screen);
    const Vec2 drawn = ProjectToScreen(viewProjection, p, screen);
    EXPECT_NEAR(drawn.x, expected.x, 0.05f);
    EXPECT_NEAR(drawn.y, expected.y, 0.05f);
  }
}

// Faces that look at the camera come out clockwise on screen: the renderer's front faces.
TEST(ViewMath, OutwardFacesTowardTheCameraAreClockwiseOnScreen) {
  SessionOptions options;
  GameSession game(options);
  game.Step(1.0f / 60.0f);
  const Camera& camera = *game.scene().mainCamera();
  const glm::mat4 viewProjection =
      CameraProjection(camera, options.screenSize) * CameraView(camera);
  // One direction serves for all faces, rather than a ray from each face to the camera.
  const Vec3 toCamera = -camera.transform().forward();
  const ShapeMesh box = BuildShapeMesh(Shape::Box);
  int facing = 0;
  for (size_t i = 0; i < box.indices.size(); i += 3) {
    const MeshVertex& a = box.vertices[box.indices[i]];
    // Besides faces turned away, this skips those nearly edge-on, whose area on screen is too
    // close to zero for its sign to be relied on.
    if (Dot(a.normal, toCamera) <= 0.01f)
      continue;
    ++facing;
    glm::vec2 s[3];
    for (int k = 0; k < 3; ++k) {
      // The box is only shifted, never turned or scaled, so the mesh normals used above still
      // hold.
      const Vec3 p = box.vertices[box.indices[i + static_cast<size_t>(k)]].position + Vec3{3, 0, 3};
      const glm::vec4 clip = viewProjection * glm::vec4(p.x, p.y, p.z, 1.0f);
      s[k] = glm::vec2(clip) / clip.w;  // GL's y up
    }
    // Twice the signed area; with y up, negative means clockwise. For (0,0), (0,1), (1,0) it is 0
    // * 0 - 1 * 1 = -1.
    const float area =
        (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
    EXPECT_EQ(area < 0.0f, kFrontFacesClockwise) << "triangle " << i / 3;
  }
  // Without this count the test would pass even if the loop had skipped every triangle.
  EXPECT_EQ(facing, 4);  // the top and the near side show, two triangles each
}

}  // namespace
}  // namespace rf
