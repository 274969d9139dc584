// Fast-forward.
#include "session/fast_forward.h"

#include <algorithm>

#include "drill/drill_controller.h"
#include "game/game_manager.h"
#include "water/water_controller.h"

namespace rf {
namespace {

bool FingerOnBoard(const InputState& input) {
  return std::any_of(input.touches.begin(), input.touches.end(), [](const Touch& t) {
    return t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled;
  });
}

bool DrillDriving(Scene& scene) {
  ObjectRef object = scene.FindWithTag("Drill");
  const DrillController* drill = object ? object->GetBehaviour<DrillController>() : nullptr;
  if (drill == nullptr || !object->activeInHierarchy())
    return false;
  return (drill->fingerUp || scene.input().GetKey(Key::P)) && !drill->stop;
}

bool WaterRunning(const Scene& scene) {
  const GameManager* lifecycle = GameManager::Instance(scene);
  const GameObject* train = lifecycle ? lifecycle->TrainSpawned.Get() : nullptr;
  const WaterController* water = train ? train->GetBehaviour<WaterController>() : nullptr;
  return water != nullptr && train->activeInHierarchy() && water->speed > 0 && !water->stop;
}

}  // namespace

bool VehiclesDriving(Scene& scene) {
  if (FingerOnBoard(scene.input()))
    return false;
  return DrillDriving(scene) || WaterRunning(scene);
}

}  // namespace rf
