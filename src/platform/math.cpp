// Vector and rotation maths on top of GLM, kept in the game's left-handed, y-up convention.
#include "platform/math.h"

#include <algorithm>
#include <cstdio>

#define GLM_FORCE_SILENT_WARNINGS
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace rf {
namespace {

glm::quat ToGlm(Quat q) {
  return glm::quat(q.w, q.x, q.y, q.z);
}
Quat FromGlm(glm::quat q) {
  return {q.x, q.y, q.z, q.w};
}
glm::vec3 ToGlm(Vec3 v) {
  return {v.x, v.y, v.z};
}

constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;

}  // namespace

bool ApproxEqual(Vec3 a, Vec3 b) {
  return SqrLength(a - b) < 1e-10f;
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
  const Vec3 delta = target - current;
  const float sqrDistance = SqrLength(delta);
  if (sqrDistance == 0.0f)
    return target;
  // Compare the distance itself, not its square: a step of exactly Distance(current, target)
  // must land on the target, and squaring that step again can round below sqrDistance.
  const float distance = std::sqrt(sqrDistance);
  if (maxDelta >= 0.0f && distance <= maxDelta)
    return target;
  return current + delta / distance * maxDelta;
}

float RoundHalfEven(float value) {
  return std::nearbyint(value);
}

std::string ToString(Vec3 v) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x),
                static_cast<double>(v.y), static_cast<double>(v.z));
  return text;
}

Quat AngleAxis(float degrees, Vec3 axis) {
  const Vec3 unit = Normalized(axis);
  if (unit == Vec3::Zero())
    return Quat::Identity();
  return FromGlm(glm::angleAxis(degrees * kDegToRad, ToGlm(unit)));
}

Quat Euler(float xDegrees, float yDegrees, float zDegrees) {
  return AngleAxis(yDegrees, Vec3::Up()) * AngleAxis(xDegrees, Vec3::Right()) *
         AngleAxis(zDegrees, Vec3::Forward());
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  const Vec3 f = Normalized(forward);
  if (f == Vec3::Zero())
    return Quat::Identity();
  Vec3 right = Normalized(Cross(up, f));
  if (right == Vec3::Zero()) {
    // Looking straight along `up`: any right axis perpendicular to forward will do.
    right = Normalized(Cross(Vec3::Forward(), f));
    if (right == Vec3::Zero())
      right = Normalized(Cross(Vec3::Right(), f));
  }
  const Vec3 trueUp = Cross(f, right);
  glm::mat3 basis(ToGlm(right), ToGlm(trueUp), ToGlm(f));
  return Normalized(FromGlm(glm::quat_cast(basis)));
}

float Angle(Quat a, Quat b) {
  const float dot = std::min(std::abs(glm::dot(ToGlm(a), ToGlm(b))), 1.0f);
  return dot > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(dot) * kRadToDeg;
}

Quat Slerp(Quat a, Quat b, float t) {
  const float s = std::clamp(t, 0.0f, 1.0f);
  return Normalized(FromGlm(glm::slerp(ToGlm(a), ToGlm(b), s)));
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
  const float angle = Angle(from, to);
  if (angle <= maxDegrees || angle == 0.0f)
    return to;
  return Slerp(from, to, maxDegrees / angle);
}

float YawDegrees(Quat q) {
  const Vec3 forward = q * Vec3::Forward();
  float yaw = std::atan2(forward.x, forward.z) * kRadToDeg;
  if (yaw < 0.0f)
    yaw += 360.0f;
  return yaw >= 360.0f ? 0.0f : yaw;
}

}  // namespace rf
