// The curve helpers.
#include "drill/bezier_curves.h"

namespace rf {
namespace {

float Clamp01(float t) {
  if (t < 0.0f)
    return 0.0f;
  if (t > 1.0f)
    return 1.0f;
  return t;
}

// A turn's parameter can step past 1 on its last frame; the clamp keeps the mover from
// overshooting the target.
Vec3 Blend(Vec3 a, Vec3 b, float t) {
  return a + (b - a) * Clamp01(t);
}

}  // namespace

Vec3 BezierCurves::GetPointByLerp(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
  const Vec3 a = Blend(p0, p1, t);
  const Vec3 b = Blend(p1, p2, t);
  const Vec3 c = Blend(p2, p3, t);
  const Vec3 d = Blend(a, b, t);
  // At t = 0.5 this weighs p0 to p3 by 1/8, 1/2, 1/4, 1/8; the cubic gives both middle points 3/8.
  const Vec3 e = Blend(p1, c, t);
  return Blend(d, e, t);
}

Vec3 BezierCurves::GetFirstDerivate(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
  const float s = Clamp01(t);
  const float u = 1.0f - s;
  return (p3 - p2) * (s * (s * 3.0f)) +
         ((p1 - p0) * (u * (u * 3.0f)) + (p2 - p1) * (s * (u * 6.0f)));
}

// The facing runs from start toward corner at t = 0 to corner toward target at t = 1.
TurnPose PoseOnTurn(Vec3 start, Vec3 corner, Vec3 target, float t) {
  const Vec3 p0 = start;
  const Vec3 p1 = p0 + (corner - p0) * 0.4f;
  const Vec3 p2 = corner + (target - corner) * 0.6f;
  const Vec3 p3 = target;
  return {BezierCurves::GetPointByLerp(p0, p1, p2, p3, t),
          LookRotation(BezierCurves::GetFirstDerivate(p0, p1, p2, p3, t))};
}

}  // namespace rf
