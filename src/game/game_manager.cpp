// The level lifecycle.
#include "game/game_manager.h"

#include <string>

#include "game/saturating.h"
#include "maze/map_generator.h"
#include "rails/rails_placer.h"

namespace rf {

void GameManager::Awake() {
  if (Instance(scene()) == nullptr)
    scene().SetInstance(this);
  generator = gameObject().GetBehaviour<MapGenerator>();
  railsPlacer = scene().FindBehaviour<RailsPlacer>();
  scene().SetTargetFrameRate(60);
}

void GameManager::Start() {
  StartNewMaze();
  StartNewMaze();
  OnWin.AddListener(this, &GameManager::Win);
  OnLoose.AddListener(this, &GameManager::Loose);
}

void GameManager::StartNewGame() {
  StartNewMaze();
}

void GameManager::StartNewGame(int i) {
  StartNewMaze(i);
}

void GameManager::StartNewMaze() {
  OnStart.Invoke();
  MapGenerator* builder = generator.Get();
  if (builder == nullptr || !builder->CheckSize(length, height))
    return;
  builder->GenerateNewMaze(length, height);
  SpawnVehicles();
}

void GameManager::StartNewMaze(int /*i*/) {
  MapGenerator* builder = generator.Get();
  if (builder == nullptr || !builder->CheckSize(length, height))
    return;
  builder->GenerateNewMaze(length, height, MazeBuild::Rebuild);
  SpawnVehicles();
}

void GameManager::SpawnVehicles() {
  // A missing template spawns nothing: a bare object would carry no tag and outlive the level.
  if (drill != nullptr)
    scene().Instantiate(drill, {-0.4f, 1.0f, 3.0f});
  TrainSpawned = train != nullptr ? scene().Instantiate(train, {-1.4f, 1.0f, 3.0f}) : ObjectRef{};
}

void GameManager::Win() {
  scene().log().Write("Win");
  levelsWon = SaturatingIncrement(levelsWon);
  levelnum = SaturatingIncrement(levelnum);
  if (TextLabel* label = LevelNum.Get())
    label->text = "Level " + std::to_string(levelnum);
  StartRoutine(Timer(4));
  scene().log().ClearConsole();
}

void GameManager::Loose() {
  scene().log().Write("Loose");
  levelsLost = SaturatingIncrement(levelsLost);
  StartRoutine(Timer(4));
  scene().log().ClearConsole();
  if (GameObject* spawned = TrainSpawned.Get())
    spawned->SetActive(false);
}

void GameManager::Win(int time) {
  scene().log().Write("Win");
  StartRoutine(Timer(time));
  scene().log().ClearConsole();
}

void GameManager::Restart() {
  scene().log().Write("Win");
  StartRoutine(Timer());
  scene().log().ClearConsole();
}

Routine GameManager::Timer(int time) {
  co_await WaitForSeconds{static_cast<float>(time)};
  EndLevel(false);
}

Routine GameManager::Timer() {
  co_await WaitForSeconds{0.0f};
  EndLevel(true);
}

void GameManager::EndLevel(bool rebuild) {
  // Without a next maze to build, the level stays as it is rather than lose its chain.
  MapGenerator* builder = generator.Get();
  if (builder == nullptr || !builder->CheckSize(length, height))
    return;
  CollideMesh.RemoveAllListeners();
  scene().Remove(scene().FindWithTag("Drill"));
  if (!railsPlacer.IsLive())
    railsPlacer = scene().FindBehaviour<RailsPlacer>();
  RailsPlacer* placer = railsPlacer.Get();
  if (placer != nullptr)
    placer->placedRails.clear();
  if (rebuild) {
    StartNewGame(1);
  } else {
    StartNewGame();
  }
  ObjectRef start = scene().FindWithTag("Start Pos");
  if (placer != nullptr && start.IsLive()) {
    const Vec3 p = start->transform().position();
    auto record = std::make_shared<PlacedRail>();
    record->height = record->ClickX = RoundHalfEven(p.x);
    record->width = record->ClickZ = RoundHalfEven(p.z);
    placer->placedRails.push_back(std::move(record));
  }
}

}  // namespace rf
