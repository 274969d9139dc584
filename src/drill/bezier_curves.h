// The curve helpers the drill and the water ride their turns on.
#pragma once

#include "platform/scene.h"

namespace rf {

class BezierCurves : public Behaviour {
 public:
  // A point built from six clamped blends; the second blend of the second level takes p1 itself,
  // so this is not the cubic Bezier point.
  static Vec3 GetPointByLerp(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t);
  // The first derivative of the cubic Bezier curve through the four points.
  static Vec3 GetFirstDerivate(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t);
};

// Where a mover stands, and which way it faces, at parameter t of a turn that began at `start`,
// passes the cell centre `corner` and ends on `target` (the drill and the water ride the same).
struct TurnPose {
  Vec3 position;
  Quat rotation;
};
TurnPose PoseOnTurn(Vec3 start, Vec3 corner, Vec3 target, float t);

}  // namespace rf
