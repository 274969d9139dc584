// Fast-forward.
#include "session/fast_forward.h"

#include <algorithm>

#include "drill/chain_walk.h"
#include "drill/drill_controller.h"
#include "game/game_manager.h"
#include "rails/rails_placer.h"
#include "water/water_controller.h"

namespace rf {
namespace {

// Decides from the scene's current state whether a frame may be sped up, and keeps nothing between
// calls. VehiclesDriving refuses while a touch is down, then accepts either a released drill with
// chain left to drive or moving water. A touch in its Ended or Cancelled phase no longer counts as
// down, so the frame of the lift can already qualify.
bool FingerOnBoard(const InputState& input) {
  return std::any_of(input.touches.begin(), input.touches.end(), [](const Touch& t) {
    return t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled;
  });
}

// Arrived at the last cell drawn, short of the finish: nothing moves until the chain grows.
bool WaitingAtChainEnd(const Scene& scene, const DrillController& drill) {
  const GameManager* lifecycle = GameManager::Instance(scene);
  const RailsPlacer* placer = lifecycle ? lifecycle->railsPlacer.Get() : nullptr;
  if (placer == nullptr)
    return false;
  // With 5 rails placed, a count of 4 gives 5, which is past the last index; the drill must also
  // be within kArrivalDistance of its target.
  const size_t next = static_cast<size_t>(drill.count) + 1;
  return next >= placer->placedRails.size() &&
         Distance(drill.transform().position(), drill.pos) < kArrivalDistance;
}

bool DrillDriving(Scene& scene) {
  ObjectRef object = scene.FindWithTag("Drill");
  const DrillController* drill = object ? object->GetBehaviour<DrillController>() : nullptr;
  if (drill == nullptr || !object->activeInHierarchy() || drill->stop)
    return false;
  // P stands in for a lifted finger.
  const bool released = drill->fingerUp || scene.input().GetKey(Key::P);
  return released && !WaitingAtChainEnd(scene, *drill);
}

bool WaterRunning(const Scene& scene) {
  const GameManager* lifecycle = GameManager::Instance(scene);
  const GameObject* train = lifecycle ? lifecycle->TrainSpawned.Get() : nullptr;
  const WaterController* water = train ? train->GetBehaviour<WaterController>() : nullptr;
  // A water object that is present but inactive, at speed 0 or stopped does not count as running.
  return water != nullptr && train->activeInHierarchy() && water->speed > 0 && !water->stop;
}

}  // namespace

bool VehiclesDriving(Scene& scene) {
  if (FingerOnBoard(scene.input()))
    return false;
  return DrillDriving(scene) || WaterRunning(scene);
}

}  // namespace rf
