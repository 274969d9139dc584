// Switching to the first maze of another seed.
#include "session/maze_switch.h"

#include "game/game_manager.h"
#include "rails/rails_placer.h"

namespace rf {
namespace {

long Outcomes(const GameManager& lifecycle) {
  return static_cast<long>(lifecycle.levelsWon) + lifecycle.levelsLost;
}

}  // namespace

void StartFirstMazeOf(Scene& scene, uint64_t seed) {
  GameManager* lifecycle = GameManager::Instance(scene);
  if (lifecycle == nullptr)
    return;
  lifecycle->CollideMesh.RemoveAllListeners();
  scene.Remove(scene.FindWithTag("Drill"));
  if (RailsPlacer* placer = lifecycle->railsPlacer.Get())
    placer->placedRails.clear();
  scene.random().Seed(seed);
  lifecycle->StartNewGame();
  lifecycle->StartNewGame();
}

void MazeSwitch::Watch(Scene& scene) {
  GameManager* lifecycle = GameManager::Instance(scene);
  if (lifecycle == nullptr)
    return;
  lifecycle->OnStart.BindWithScene(
      lifecycle->objectRef(),
      [lifecycle, outcomes = outcomesAtStart_] { *outcomes = Outcomes(*lifecycle); });
}

bool MazeSwitch::SwitchIfReady(Scene& scene) {
  const GameManager* lifecycle = GameManager::Instance(scene);
  if (!requested_ || lifecycle == nullptr || Outcomes(*lifecycle) > *outcomesAtStart_)
    return false;
  StartFirstMazeOf(scene, *requested_);
  requested_.reset();
  return true;
}

}  // namespace rf
