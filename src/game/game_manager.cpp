// The level lifecycle.
#include "game/game_manager.h"

#include <algorithm>
#include <optional>
#include <string>

#include "game/hint.h"
#include "game/saturating.h"
#include "game/ui_manager.h"
#include "maze/map_generator.h"
#include "rails/rails_placer.h"

namespace rf {

// Runs a level from maze build to outcome and on to the next. StartNewMaze resets the level state
// through BeginLevel, builds the maze and spawns the vehicles. Win and Loose record the outcome
// and start a timer, which calls EndLevel to clear the old level and build again. Retry takes the
// same path at once, from the random state saved at the level's start.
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
  // Before OnStart: a listener that draws from the random source then draws again on a retry.
  BeginLevel(MazeBuild::Fresh);
  OnStart.Invoke();
  MapGenerator* builder = generator.Get();
  if (builder == nullptr || !builder->CheckSize(length, height))
    return;
  builder->GenerateNewMaze(length, height);
  SpawnVehicles();
}

// The int only selects this overload. Unlike the fresh build, it checks the size before touching
// level state and does not raise OnStart.
void GameManager::StartNewMaze(int /*i*/) {
  MapGenerator* builder = generator.Get();
  if (builder == nullptr || !builder->CheckSize(length, height))
    return;
  BeginLevel(MazeBuild::Rebuild);
  builder->GenerateNewMaze(length, height, MazeBuild::Rebuild);
  SpawnVehicles();
}

void GameManager::BeginLevel(MazeBuild form) {
  // Saved before the build draws any random numbers, so that Retry can replay the same draws.
  levelStart_ = LevelStart{scene().random().state(), form};
  levelFinished_ = false;
  lossCause_.reset();
  // The raise count runs on across levels, so CurrentLoss compares against this mark: 3 here and 4
  // at the loss means the train was started in this level.
  trainStartsAtLevelStart_ = StartTrain.raisedCount();
  // A retry keeps the list, because RemoveTakenCoins reads it after the rebuild.
  if (!retrying_)
    coinsTaken_.clear();
  hint_.clear();
}

void GameManager::SpawnVehicles() {
  // A missing template spawns nothing: a bare object would carry no tag and outlive the level.
  if (drill != nullptr)
    scene().Instantiate(drill, {-0.4f, 1.0f, 3.0f});
  TrainSpawned = train != nullptr ? scene().Instantiate(train, {-1.4f, 1.0f, 3.0f}) : ObjectRef{};
}

void GameManager::Finish(LevelOutcome outcome) {
  // The first outcome stands until BeginLevel clears the flag.
  if (levelFinished_)
    return;
  levelFinished_ = true;
  outcome_ = outcome;
}

void GameManager::NoteLossCause(LevelResult cause, Cell cell) {
  lossCause_ = LevelOutcome{cause, cell, levelnum};
}

LevelOutcome GameManager::CurrentLoss() const {
  // A cause noted beforehand takes precedence over the one inferred from StartTrain.
  if (lossCause_)
    return *lossCause_;
  const bool waterRunning = StartTrain.raisedCount() > trainStartsAtLevelStart_;
  return {waterRunning ? LevelResult::Crossed : LevelResult::DeadEnd, std::nullopt, levelnum};
}

void GameManager::NoteCoinTaken(Vec3 position) {
  coinsTaken_.push_back(position);
}

void GameManager::Win() {
  scene().log().Write("Win");
  // Recorded before levelnum moves on: winning level 5 stores 5, while the label then reads 6.
  Finish({LevelResult::Won, std::nullopt, levelnum});
  levelsWon = SaturatingIncrement(levelsWon);
  levelnum = SaturatingIncrement(levelnum);
  if (TextLabel* label = LevelNum.Get())
    label->text = "Level " + std::to_string(levelnum);
  StartRoutine(Timer(4));
  scene().log().ClearConsole();
}

void GameManager::Loose() {
  scene().log().Write("Loose");
  Finish(CurrentLoss());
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

bool GameManager::HintAffordable() const {
  UIManager* counter = UIManager::Instance(scene());
  return counter != nullptr && counter->CurrentCoins() >= kHintPrice;
}

bool GameManager::ShowHint() {
  const MapGenerator* builder = generator.Get();
  const RailsPlacer* placer = railsPlacer.Get();
  UIManager* counter = UIManager::Instance(scene());
  if (levelFinished_ || builder == nullptr || placer == nullptr || !placer->endRail ||
      counter == nullptr || counter->CurrentCoins() < kHintPrice)
    return false;
  const PlacedRail& finish = *placer->endRail;
  // The cell one row before the end rail: a finish at (9, 4) gives (8, 4).
  const Cell approach{static_cast<int>(finish.ClickX) - 1, static_cast<int>(finish.ClickZ)};
  std::vector<Cell> way = SafeWayOn(*builder, placer->placedRails, approach);
  // Coins are spent last, so a failed search costs nothing.
  if (way.empty() || !counter->SpendCoins(kHintPrice))
    return false;
  hint_ = std::move(way);
  hintUntil_ = scene().time().time + kHintSeconds;
  return true;
}

std::vector<Cell> GameManager::ShownHint() const {
  if (scene().time().time >= hintUntil_)
    return {};
  return hint_;
}

Routine GameManager::Timer(int time) {
  // Retry advances the epoch, so a timer still waiting from before it wakes to a different number
  // and does nothing. Without the check it would end the retried level.
  const uint64_t epoch = levelEndEpoch_;
  co_await WaitForSeconds{static_cast<float>(time)};
  if (epoch == levelEndEpoch_)
    EndLevel(false);
}

Routine GameManager::Timer() {
  const uint64_t epoch = levelEndEpoch_;
  co_await WaitForSeconds{0.0f};
  if (epoch == levelEndEpoch_)
    EndLevel(true);
}

void GameManager::Retry() {
  MapGenerator* builder = generator.Get();
  if (!levelStart_ || builder == nullptr || !builder->CheckSize(length, height))
    return;
  scene().log().Write("Retry");
  ++levelEndEpoch_;
  const LevelStart start = *levelStart_;
  // Must precede EndLevel, whose BeginLevel saves the state again; a further retry therefore
  // starts from the same point.
  scene().random().Restore(start.random);
  retrying_ = true;
  // Repeating the form also repeats whether OnStart is raised, which keeps its listeners' random
  // draws in step.
  EndLevel(start.form == MazeBuild::Rebuild);
  retrying_ = false;
  RemoveTakenCoins();
  scene().log().ClearConsole();
}

void GameManager::RemoveTakenCoins() {
  for (const ObjectRef& coin : scene().FindAllWithTag("Bonus")) {
    const Vec3 at = coin->transform().position();
    // Exact comparison relies on the replayed build putting coins at identical positions.
    if (std::find(coinsTaken_.begin(), coinsTaken_.end(), at) != coinsTaken_.end())
      scene().Remove(coin);
  }
}

void GameManager::EndLevel(bool rebuild) {
  // Without a next maze to build, the level stays as it is rather than lose its chain.
  MapGenerator* builder = generator.Get();
  if (builder == nullptr || !builder->CheckSize(length, height))
    return;
  CollideMesh.RemoveAllListeners();
  // Done before the build, while the tag can't yet match the drill that SpawnVehicles adds.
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
    // The emptied chain begins again with one record at the start marker. Halves round to the even
    // number: 2.5 gives 2 and 3.5 gives 4.
    auto record = std::make_shared<PlacedRail>();
    record->height = record->ClickX = RoundHalfEven(p.x);
    record->width = record->ClickZ = RoundHalfEven(p.z);
    placer->placedRails.push_back(std::move(record));
  }
}

}  // namespace rf
