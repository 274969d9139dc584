// Camera projection in the game's left-handed frame.
#include "platform/camera.h"

#include <cmath>

namespace rf {
namespace {

// Converts between screen pixels and world space, using the half width and half height of the view
// at a given depth. Both directions take these from ViewExtents and flip y, as pixels count
// downwards while the view's y points up.
constexpr float kDegToRad = 0.017453292519943295f;

Vec2 ViewExtents(const Camera& camera, Vec2 screenSize, float depth) {
  const float aspect = screenSize.y > 0.0f ? screenSize.x / screenSize.y : 1.0f;
  const float halfHeight = camera.orthographic
                               ? camera.orthographicSize
                               : std::tan(camera.fieldOfView * 0.5f * kDegToRad) * depth;
  return {halfHeight * aspect, halfHeight};
}

}  // namespace

Ray Camera::ScreenPointToRay(Vec2 screenPoint, Vec2 screenSize) const {
  // Maps pixels to -1 to 1 across the screen: x = 600 on a width of 800 gives 0.5.
  const float nx = screenSize.x > 0.0f ? screenPoint.x / screenSize.x * 2.0f - 1.0f : 0.0f;
  const float ny = screenSize.y > 0.0f ? 1.0f - screenPoint.y / screenSize.y * 2.0f : 0.0f;
  const Transform& t = transform();
  const Quat rotation = t.rotation();
  if (orthographic) {
    const Vec2 extents = ViewExtents(*this, screenSize, 1.0f);
    const Vec3 local{nx * extents.x, ny * extents.y, nearClip};
    return {t.position() + rotation * local, rotation * Vec3::Forward()};
  }
  const Vec2 extents = ViewExtents(*this, screenSize, 1.0f);
  const Vec3 direction = Normalized(rotation * Vec3{nx * extents.x, ny * extents.y, 1.0f});
  // The near distance is measured along the view axis, so a slanted ray travels further to reach
  // it: where the dot product is 0.5, twice as far.
  const Vec3 origin = t.position() + direction * (nearClip / Dot(direction, t.forward()));
  return {origin, direction};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world, Vec2 screenSize) const {
  const Transform& t = transform();
  const Vec3 local = Inverse(t.rotation()) * (world - t.position());
  const float depth = local.z;
  const Vec2 extents = ViewExtents(*this, screenSize, orthographic ? 1.0f : depth);
  // A perspective view has zero extents at depth 0; the point then lands on the screen's centre
  // instead of dividing by zero.
  const float nx = extents.x != 0.0f ? local.x / extents.x : 0.0f;
  const float ny = extents.y != 0.0f ? local.y / extents.y : 0.0f;
  return {(nx + 1.0f) * 0.5f * screenSize.x, (1.0f - ny) * 0.5f * screenSize.y, depth};
}

}  // namespace rf
