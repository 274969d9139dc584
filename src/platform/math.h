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

float Dot(Vec3 a, Vec3 b);
Vec3 Cross(Vec3 a, Vec3 b);
float SqrLength(Vec3 v);
float Length(Vec3 v);
float Distance(Vec3 a, Vec3 b);
// Unit vector along v; the zero vector for a vector too short to normalise.
Vec3 Normalized(Vec3 v);
Vec3 Scale(Vec3 a, Vec3 b);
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
Quat operator*(Quat a, Quat b);
Vec3 operator*(Quat q, Vec3 v);
Quat Inverse(Quat q);
Quat Normalized(Quat q);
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
