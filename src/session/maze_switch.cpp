// Switching to the first maze of another seed.
#include "session/maze_switch.h"

#include "game/game_manager.h"
#include "rails/rails_placer.h"

namespace rf {
namespace {

long Outcomes(const GameManager& lifecycle) {
  return static_cast<long>(lifecycle.levelsWon) + lifecycle.levelsLost;
}

// Clears the level as a level's end does before the next maze; the lifecycle, or null.
GameManager* ClearLevel(Scene& scene) {
  GameManager* lifecycle = GameManager::Instance(scene);
  if (lifecycle == nullptr)
    return nullptr;
  lifecycle->CollideMesh.RemoveAllListeners();
  scene.Remove(scene.FindWithTag("Drill"));
  if (RailsPlacer* placer = lifecycle->railsPlacer.Get())
    placer->placedRails.clear();
  return lifecycle;
}

}  // namespace

// Two builds in a row, as on the first frame: each puts a start record on the chain (the
// teardown leaves the chain alone), so the level begins with the two every level begins with.
void StartFirstMazeOf(Scene& scene, uint64_t seed) {
  GameManager* lifecycle = ClearLevel(scene);
  if (lifecycle == nullptr)
    return;
  scene.random().Seed(seed);
  lifecycle->StartNewGame();
  lifecycle->StartNewGame();
}

void StartMazeFrom(Scene& scene, const Random::State& start) {
  GameManager* lifecycle = ClearLevel(scene);
  if (lifecycle == nullptr)
    return;
  lifecycle->StartNewGame();
  scene.random().Restore(start);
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
