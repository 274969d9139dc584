// The waypoint car.
#include "water/car_controller.h"

namespace rf {

bool CarController::NodeUsable(int index) const {
  return index >= 0 && index < static_cast<int>(nodes.size()) &&
         nodes[static_cast<size_t>(index)].IsLive();
}

Vec3 CarController::NodePosition(int index) const {
  return nodes[static_cast<size_t>(index)]->transform().position();
}

void CarController::FixedUpdate() {
  if (!NodeUsable(currentNode))
    return;
  Drive();
  CheckWaypointDistance();

  const int last = static_cast<int>(nodes.size()) - 1;
  const int k = currentNode == last ? currentNode : currentNode + 1;
  if (!NodeUsable(k))
    return;
  const Vec3 look = NodePosition(k) - transform().position();
  // Standing on the waypoint it faces (one waypoint, or the last one reached) gives no
  // direction: keep the heading instead of snapping back to the world's forward.
  if (Normalized(look) == Vec3::Zero())
    return;
  const Quat wanted = LookRotation(look, Vec3::Up());
  transform().SetRotation(RotateTowards(transform().rotation(), wanted, kMaxTurnDegrees));
}

void CarController::Drive() {
  if (!NodeUsable(currentNode))
    return;
  transform().SetPosition(MoveTowards(transform().position(), NodePosition(currentNode), Speed));
}

void CarController::CheckWaypointDistance() {
  if (!NodeUsable(currentNode))
    return;
  if (Distance(transform().position(), NodePosition(currentNode)) < kArrival) {
    currentNode = currentNode == static_cast<int>(nodes.size()) - 1 ? 0 : currentNode + 1;
  }
}

}  // namespace rf
