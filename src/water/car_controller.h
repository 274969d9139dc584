// A vehicle that drives around a closed loop of waypoints, steering toward the waypoint ahead.
#pragma once

#include <vector>

#include "platform/scene.h"

namespace rf {

class CarController : public Behaviour {
 public:
  std::vector<ObjectRef> nodes;  // scene value: the waypoints, in driving order
  float Speed = 0.01f;           // distance per physics step
  int currentNode = 0;           // the waypoint being driven to

  static constexpr float kArrival = 0.001f;
  static constexpr float kMaxTurnDegrees = 6.0f;

  // Every physics step: Drive, CheckWaypointDistance, then steer. With no waypoints, or with
  // the waypoint ahead removed, the car stands still for that step.
  void FixedUpdate() override;

  void Drive();
  void CheckWaypointDistance();

 private:
  bool NodeUsable(int index) const;
  Vec3 NodePosition(int index) const;
};

}  // namespace rf
