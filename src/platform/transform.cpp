// Transforms: world placement through the parent chain.
#include "platform/transform.h"

#include "platform/scene.h"

namespace rf {

const Transform* Transform::parentTransform() const {
  GameObject* parent = owner_->scene_->ParentOf(*owner_);
  return parent != nullptr ? &parent->transform_ : nullptr;
}

Vec3 Transform::position() const {
  const Transform* parent = parentTransform();
  if (parent == nullptr)
    return localPosition;
  return parent->TransformPoint(localPosition);
}

void Transform::SetPosition(Vec3 world) {
  const Transform* parent = parentTransform();
  if (parent == nullptr) {
    localPosition = world;
    return;
  }
  const Vec3 scale = parent->lossyScale();
  const Vec3 rotated = Inverse(parent->rotation()) * (world - parent->position());
  localPosition = {scale.x != 0.0f ? rotated.x / scale.x : 0.0f,
                   scale.y != 0.0f ? rotated.y / scale.y : 0.0f,
                   scale.z != 0.0f ? rotated.z / scale.z : 0.0f};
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
  return Scale(parent->lossyScale(), localScale);
}

void Transform::LookAt(Vec3 point, Vec3 up) {
  SetRotation(LookRotation(point - position(), up));
}

void Transform::RotateLocal(Vec3 localAxis, float degrees) {
  localRotation = Normalized(localRotation * AngleAxis(degrees, localAxis));
}

void Transform::RotateWorld(Vec3 worldAxis, float degrees) {
  SetRotation(Normalized(AngleAxis(degrees, worldAxis) * rotation()));
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  return position() + rotation() * Scale(lossyScale(), local);
}

Vec3 Transform::InverseTransformDirection(Vec3 worldDirection) const {
  return Inverse(rotation()) * worldDirection;
}

Vec3 Transform::InverseTransformVector(Vec3 worldVector) const {
  const Vec3 rotated = Inverse(rotation()) * worldVector;
  const Vec3 scale = lossyScale();
  return {scale.x != 0.0f ? rotated.x / scale.x : 0.0f,
          scale.y != 0.0f ? rotated.y / scale.y : 0.0f,
          scale.z != 0.0f ? rotated.z / scale.z : 0.0f};
}

}  // namespace rf
