// Where a scene object is: its position, rotation and scale relative to its parent.
#pragma once

#include <cmath>

#include "platform/math.h"

namespace rf {

class GameObject;
namespace detail {
struct TransformHolder;
}

// A unit rotation post-multiplied by a unit step, kept of unit length: the turn RotateLocalBy
// makes, for rotations kept outside a transform.
inline Quat TurnedBy(const Quat& a, const Quat& b) {
  Quat q{
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
      a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  // The product of unit rotations is unit up to rounding: one Newton step for 1 / sqrt(n)
  // about n = 1 takes the rounding out again without a square root or a division. A rotation
  // set from outside that is far from unit length is normalised in full.
  const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  float scale = 1.5f - 0.5f * lengthSquared;
  if (!(std::abs(lengthSquared - 1.0f) < 1e-3f))
    scale = lengthSquared > 0.0f ? 1.0f / std::sqrt(lengthSquared) : 1.0f;
  return {q.x * scale, q.y * scale, q.z * scale, q.w * scale};
}

// Where an object is in the world: what position(), rotation() and lossyScale() give.
struct WorldPose {
  Vec3 position;
  Quat rotation;
  Vec3 scale;
};

// The position, rotation and scale of a scene object, relative to its parent. Only a scene
// object makes one: a transform is a part of its object, found from the transform's address.
class Transform {
 public:
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  Vec3 localPosition;
  Quat localRotation = Quat::Identity();
  Vec3 localScale{1.0f, 1.0f, 1.0f};

  Vec3 position() const;
  void SetPosition(Vec3 world);
  Quat rotation() const;
  void SetRotation(Quat world);
  Vec3 lossyScale() const;
  // The world position, rotation and scale together, from one walk up the parent chain.
  WorldPose worldPose() const;
  // SetPosition then SetRotation, with the parent's placement worked out once.
  void SetPositionAndRotation(Vec3 world, Quat worldRotation);

  Vec3 forward() const { return rotation() * Vec3::Forward(); }
  Vec3 right() const { return rotation() * Vec3::Right(); }
  Vec3 up() const { return rotation() * Vec3::Up(); }

  // Turns the forward axis toward `point`, keeping the up axis as close to `up` as possible.
  void LookAt(Vec3 point, Vec3 up = Vec3::Up());
  // Post-multiplies the rotation by `degrees` about a local axis (right = local +x).
  void RotateLocal(Vec3 localAxis, float degrees);
  // Pre-multiplies the rotation by `degrees` about a world axis.
  void RotateWorld(Vec3 worldAxis, float degrees);
  // Post-multiplies the rotation by a unit rotation made beforehand (a spin step kept from
  // frame to frame) and keeps the result of unit length.
  void RotateLocalBy(Quat unitStep) { localRotation = TurnedBy(localRotation, unitStep); }

  // Local point to world, and world direction into local (rotation and scale, no translation).
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformDirection(Vec3 worldDirection) const;
  Vec3 InverseTransformVector(Vec3 worldVector) const;

 private:
  friend struct detail::TransformHolder;
  Transform() = default;
  const GameObject& owner() const;
  const Transform* parentTransform() const;
  // The local position that puts this object at `world` under a parent placed at `parent`.
  static Vec3 LocalPositionUnder(const WorldPose& parent, Vec3 world);
};

}  // namespace rf
