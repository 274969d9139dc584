// Scene matrices.
#include "frontend/core/view_math.h"

#include <glm/gtc/matrix_transform.hpp>

namespace rf {

glm::mat4 ToGlm(Quat q) {
  // The game's rotations follow the usual quaternion algebra (a positive turn about y takes +z
  // toward +x), so the standard rotation matrix applies unchanged.
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  glm::mat4 m(1.0f);
  m[0] = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y), 0.0f};
  m[1] = {2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x), 0.0f};
  m[2] = {2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y), 0.0f};
  return m;
}

glm::mat4 ObjectMatrix(const GameObject& object) {
  const Transform& t = object.transform();
  const Vec3 p = t.position();
  const Vec3 s = t.lossyScale();
  glm::mat4 m = ToGlm(t.rotation());
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  m[3] = {p.x, p.y, p.z, 1.0f};
  return m;
}

glm::mat4 LookMatrix(const GameObject& object) {
  const Appearance& look = object.appearance();
  glm::mat4 m = glm::translate(ObjectMatrix(object), {look.offset.x, look.offset.y, look.offset.z});
  return glm::scale(m, {look.size.x, look.size.y, look.size.z});
}

glm::mat4 CameraView(const Camera& camera) {
  const Transform& t = camera.transform();
  glm::mat4 world = ToGlm(t.rotation());
  const Vec3 p = t.position();
  world[3] = {p.x, p.y, p.z, 1.0f};
  const glm::mat4 mirrorZ = glm::scale(glm::mat4(1.0f), {1.0f, 1.0f, -1.0f});
  return mirrorZ * glm::inverse(world);
}

glm::mat4 CameraProjection(const Camera& camera, Vec2 screenSize) {
  const float aspect = screenSize.y > 0.0f ? screenSize.x / screenSize.y : 1.0f;
  if (camera.orthographic) {
    const float h = camera.orthographicSize;
    // A camera tilted down over a wide view has the ground behind its plane along the bottom
    // edge: draw from that far behind it, so the ground reaches the screen's edge. (Picking
    // rays still start on the camera's own near plane.)
    const float behind = 2.0f * h;
    return glm::ortho(-h * aspect, h * aspect, -h, h, camera.nearClip - behind, camera.farClip);
  }
  return glm::perspective(glm::radians(camera.fieldOfView), aspect, camera.nearClip,
                          camera.farClip);
}

Vec2 ProjectToScreen(const glm::mat4& viewProjection, Vec3 world, Vec2 screenSize) {
  const glm::vec4 clip = viewProjection * glm::vec4(world.x, world.y, world.z, 1.0f);
  const float nx = clip.x / clip.w, ny = clip.y / clip.w;
  return {(nx + 1.0f) * 0.5f * screenSize.x, (1.0f - ny) * 0.5f * screenSize.y};
}

}  // namespace rf
