// Vectors and rotations in the game's convention: left-handed, y up, +z forward, 32-bit floats.
#pragma once

#include <cmath>
#include <string>

namespace rf {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  static constexpr Vec3 Zero() { return {0.0f, 0.0f, 0.0f}; }
  static constexpr Vec3 Up() { return {0.0f, 1.0f, 0.0f}; }
  static constexpr Vec3 Right() { return {1.0f, 0.0f, 0.0f}; }
  static constexpr Vec3 Forward() { return {0.0f, 0.0f, 1.0f}; }

  // Exact component-wise comparison of the 32-bit values.
  friend bool operator==(const Vec3&, const Vec3&) = default;
  friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
  friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend Vec3 operator*(float s, Vec3 a) { return {a.x * s, a.y * s, a.z * s}; }
  friend Vec3 operator/(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
  Vec3& operator+=(Vec3 b) { return *this = *this + b; }
  Vec3& operator-=(Vec3 b) { return *this = *this - b; }
};

// The small vector and rotation operations are defined here so that they inline; each keeps the
// exact order of operations of the GLM form it stands for, so results are the same to the bit.
inline float Dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float SqrLength(Vec3 v) {
  return Dot(v, v);
}
inline float Length(Vec3 v) {
  return std::sqrt(SqrLength(v));
}
inline float Distance(Vec3 a, Vec3 b) {
  return Length(a - b);
}
// Unit vector along v; the zero vector for a vector too short to normalise.
inline Vec3 Normalized(Vec3 v) {
  const float length = Length(v);
  if (length <= 1e-5f)
    return Vec3::Zero();
  return v / length;
}
inline Vec3 Scale(Vec3 a, Vec3 b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}
// Equal within 1e-10: the squared distance is below 1e-10.
bool ApproxEqual(Vec3 a, Vec3 b);
// Steps from current toward target by at most maxDelta and never past it.
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta);
// Nearest whole number, exact halves to the even neighbour.
float RoundHalfEven(float value);
// The engine's text form of a vector: "(x.xx, y.yy, z.zz)".
std::string ToString(Vec3 v);

struct Quat {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  static constexpr Quat Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  friend bool operator==(const Quat&, const Quat&) = default;
};

// Composition: (a * b) applies b first, then a.
inline Quat operator*(Quat p, Quat q) {
  return {
      p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z,
      p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}
inline Vec3 operator*(Quat q, Vec3 v) {
  // v + ((u x v) w + u x (u x v)) 2, with u the vector part; the cross products are written out
  // in GLM's operand order.
  const Vec3 u{q.x, q.y, q.z};
  const Vec3 uv{u.y * v.z - v.y * u.z, u.z * v.x - v.z * u.x, u.x * v.y - v.x * u.y};
  const Vec3 uuv{u.y * uv.z - uv.y * u.z, u.z * uv.x - uv.z * u.x, u.x * uv.y - uv.x * u.y};
  return v + ((uv * q.w) + uuv) * 2.0f;
}
// The four-component dot product, summed in pairs as GLM does.
inline float QuatDot(Quat a, Quat b) {
  return (a.w * b.w + a.x * b.x) + (a.y * b.y + a.z * b.z);
}
inline Quat Inverse(Quat q) {
  const float d = QuatDot(q, q);
  return {-q.x / d, -q.y / d, -q.z / d, q.w / d};
}
inline Quat Normalized(Quat q) {
  const float length = std::sqrt(QuatDot(q, q));
  if (length <= 0.0f)
    return Quat::Identity();
  const float oneOverLength = 1.0f / length;
  return {q.x * oneOverLength, q.y * oneOverLength, q.z * oneOverLength, q.w * oneOverLength};
}
// A positive angle about the world up axis turns +z toward +x.
Quat AngleAxis(float degrees, Vec3 axis);
// Rotation from Euler angles in degrees, applied z, then x, then y.
Quat Euler(float xDegrees, float yDegrees, float zDegrees);
// Forward axis along `forward`, up axis as close to `up` as possible; identity for a zero forward.
Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
// Angle in degrees between two rotations.
float Angle(Quat a, Quat b);
// Spherical interpolation along the shortest path, t clamped to [0, 1].
Quat Slerp(Quat a, Quat b, float t);
// Turns from `from` toward `to` by at most maxDegrees.
Quat RotateTowards(Quat from, Quat to, float maxDegrees);
// Yaw of a rotation about the world up axis, in degrees [0, 360).
float YawDegrees(Quat q);

}  // namespace rf
