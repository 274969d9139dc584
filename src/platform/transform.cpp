// Transforms: world placement through the parent chain.
#include "platform/transform.h"

#include <type_traits>

#include "platform/scene.h"

namespace rf {

// The holder is standard-layout with the transform as its first member, so the two share an
// address; the holder is a base of the object.
static_assert(std::is_standard_layout_v<detail::TransformHolder>);

const GameObject& Transform::owner() const {
  // The first cast relies on the shared address asserted above, the second on the holder being a
  // base of a GameObject. A Transform living anywhere else would make this undefined behaviour.
  return static_cast<const GameObject&>(*reinterpret_cast<const detail::TransformHolder*>(this));
}

const Transform* Transform::parentTransform() const {
  const GameObject& owner = this->owner();
  // The parent is asked of the scene on each call and nothing is cached here, so world values
  // follow a changed parent or local value at the next read.
  GameObject* parent = owner.scene_->ParentOf(owner);
  return parent != nullptr ? &parent->transform_ : nullptr;
}

Vec3 Transform::position() const {
  const Transform* parent = parentTransform();
  if (parent == nullptr)
    return localPosition;
  return parent->TransformPoint(localPosition);
}

// Undoes TransformPoint in reverse order: translation, rotation, then scale. With an unrotated
// parent at x = 10 and scale 2, world x = 16 gives (16 - 10) / 2 = 3. An axis with scale 0 gives 0
// instead of a division by zero.
Vec3 Transform::LocalPositionUnder(const WorldPose& parent, Vec3 world) {
  const Vec3 scale = parent.scale;
  const Vec3 rotated = Inverse(parent.rotation) * (world - parent.position);
  return {scale.x != 0.0f ? rotated.x / scale.x : 0.0f,
          scale.y != 0.0f ? rotated.y / scale.y : 0.0f,
          scale.z != 0.0f ? rotated.z / scale.z : 0.0f};
}

void Transform::SetPosition(Vec3 world) {
  const Transform* parent = parentTransform();
  if (parent == nullptr) {
    localPosition = world;
    return;
  }
  localPosition = LocalPositionUnder(parent->worldPose(), world);
}

void Transform::SetPositionAndRotation(Vec3 world, Quat worldRotation) {
  const Transform* parent = parentTransform();
  if (parent == nullptr) {
    localPosition = world;
    localRotation = worldRotation;
    return;
  }
  const WorldPose pose = parent->worldPose();
  localPosition = LocalPositionUnder(pose, world);
  // World rotation is parent times local, so the parent's inverse goes on the left; quaternion
  // products don't commute.
  localRotation = Inverse(pose.rotation) * worldRotation;
}

Quat Transform::rotation() const {
  const Transform* parent = parentTransform();
  if (parent == nullptr)
    return localRotation;
  return parent->rotation() * localRotation;
}

void Transform::SetRotation(Quat world) {
  const Transform* parent = parentTransform();
  localRotation = parent == nullptr ? world : Inverse(parent->rotation()) * world;
}

Vec3 Transform::lossyScale() const {
  const Transform* parent = parentTransform();
  if (parent == nullptr)
    return localScale;
  // Scales multiply per axis without regard to rotation, so the skew of a rotated child under an
  // unevenly scaled parent is not represented.
  return Scale(parent->lossyScale(), localScale);
}

WorldPose Transform::worldPose() const {
  const Transform* parent = parentTransform();
  if (parent == nullptr)
    return {localPosition, localRotation, localScale};
  // Recursion climbs to the root and composes on the way back: the local position is scaled,
  // rotated, then moved by the parent's pose.
  const WorldPose above = parent->worldPose();
  return {above.position + above.rotation * Scale(above.scale, localPosition),
          above.rotation * localRotation, Scale(above.scale, localScale)};
}

void Transform::LookAt(Vec3 point, Vec3 up) {
  SetRotation(LookRotation(point - position(), up));
}

void Transform::RotateLocal(Vec3 localAxis, float degrees) {
  // The step stands on the right, so its axis is read in the object's own frame. Normalising keeps
  // rounding from building up over many turns.
  localRotation = Normalized(localRotation * AngleAxis(degrees, localAxis));
}

void Transform::RotateWorld(Vec3 worldAxis, float degrees) {
  // Here the step stands on the left of the world rotation, and SetRotation turns the result back
  // into a local one.
  SetRotation(Normalized(AngleAxis(degrees, worldAxis) * rotation()));
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  const WorldPose pose = worldPose();
  return pose.position + pose.rotation * Scale(pose.scale, local);
}

Vec3 Transform::InverseTransformDirection(Vec3 worldDirection) const {
  // Scale is left out, so a direction keeps its length.
  return Inverse(rotation()) * worldDirection;
}

// Unlike a direction, a vector is also divided by the world scale: x = 6 under scale 2 becomes 3,
// and an axis with scale 0 gives 0.
Vec3 Transform::InverseTransformVector(Vec3 worldVector) const {
  const WorldPose pose = worldPose();
  const Vec3 rotated = Inverse(pose.rotation) * worldVector;
  const Vec3 scale = pose.scale;
  return {scale.x != 0.0f ? rotated.x / scale.x : 0.0f,
          scale.y != 0.0f ? rotated.y / scale.y : 0.0f,
          scale.z != 0.0f ? rotated.z / scale.z : 0.0f};
}

}  // namespace rf
