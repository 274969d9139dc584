// Board framing for an orthographic camera.
#include "scenery/board_camera.h"

#include <algorithm>
#include <cmath>

namespace rf {
namespace {

constexpr float kStartApproach = 1.25f;  // the train's back waits this far behind the start cell
constexpr float kFinishRun = 6.0f;       // the water's head stops 5.5 cells past the finish cell

}  // namespace

void BoardCamera::Frame() {
  Camera* camera = gameObject().GetBehaviour<Camera>();
  if (camera == nullptr)
    return;
  const Vec2 screen = scene().screenSize();
  // Without a parent the placement depends on nothing but these values.
  const bool reusable = framed_ && !gameObject().parent().IsLive() && last_.rows == rows &&
                        last_.cols == cols && last_.margin == margin &&
                        last_.heightMargin == heightMargin && last_.minPitch == minPitch &&
                        last_.rayBudget == rayBudget && last_.topReserve == topReserve &&
                        last_.bottomReserve == bottomReserve && last_.screen == screen;
  if (reusable) {
    camera->orthographic = true;
    camera->orthographicSize = last_.orthographicSize;
    transform().SetRotation(last_.rotation);
    transform().SetPosition(last_.position);
    camera->nearClip = 0.3f;
    camera->farClip = last_.farClip;
    return;
  }
  const float length = static_cast<float>(std::max(rows, 1));
  const float width = static_cast<float>(std::max(cols, 1));
  // Tilt more on long boards so that every cell stays within reach of the pointer's ray.
  const float needed = std::acos(std::min(1.0f, rayBudget / (length + 2.0f))) * 57.29578f;
  const float pitch = std::max(minPitch, needed);
  const Quat rotation = AngleAxis(90.0f, Vec3::Up()) * AngleAxis(pitch, Vec3::Right());
  // What is framed: the board from the ground up to the wall tops and, beside the HUD's strips,
  // the vehicles' whole way from the train behind the start to the water's run past the finish.
  const bool stripsKept = topReserve > 0.0f || bottomReserve > 0.0f;
  const float low = stripsKept ? -0.5f - kStartApproach : -0.5f;
  const float high = stripsKept ? length - 0.5f + kFinishRun : length - 0.5f;
  const Vec3 center = stripsKept ? Vec3{(low + high) * 0.5f, 0.5f, (width - 1.0f) * 0.5f}
                                 : Vec3{(length - 1.0f) * 0.5f, 0.5f, (width - 1.0f) * 0.5f};
  const Vec3 forward = rotation * Vec3::Forward();
  const Vec3 right = rotation * Vec3::Right();
  const Vec3 up = rotation * Vec3::Up();

  float halfWidth = 0.0f, halfHeight = 0.0f, nearest = 0.0f;
  for (float x : {low, high}) {
    for (float z : {-0.5f, width - 0.5f}) {
      for (float y : {-0.5f, 1.5f}) {
        const Vec3 d = Vec3{x, y, z} - center;
        halfWidth = std::max(halfWidth, std::abs(Dot(d, right)));
        halfHeight = std::max(halfHeight, std::abs(Dot(d, up)));
        nearest = std::min(nearest, Dot(d, forward));
      }
    }
  }
  const float aspect = screen.y > 0.0f ? screen.x / screen.y : 1.0f;
  // The share of the screen's height left between the strips (never less than a fifth).
  const float clear =
      screen.y > 0.0f ? std::max(0.2f, 1.0f - (topReserve + bottomReserve) / screen.y) : 1.0f;
  // The strips are the room above and below: the board may reach right up to them.
  const float heightRoom = stripsKept ? 1.0f / clear : heightMargin;
  camera->orthographic = true;
  camera->orthographicSize = std::max(halfHeight * heightRoom, halfWidth / aspect * margin);
  // Raised or lowered so that the board sits in the middle of the room between the strips.
  const float unitsPerPixel = screen.y > 0.0f ? 2.0f * camera->orthographicSize / screen.y : 0.0f;
  const Vec3 lift = up * ((topReserve - bottomReserve) * 0.5f * unitsPerPixel);
  const float standOff = 4.0f - nearest;  // the nearest board point lies 4 units ahead
  const Vec3 position = center - forward * standOff + lift;
  transform().SetRotation(rotation);
  transform().SetPosition(position);
  camera->nearClip = 0.3f;
  camera->farClip = standOff + length + width + 10.0f;
  framed_ = true;
  last_ = {rows,           cols,          margin, heightMargin, minPitch, rayBudget,
           topReserve,     bottomReserve, screen, rotation,     position, camera->orthographicSize,
           camera->farClip};
}

}  // namespace rf
