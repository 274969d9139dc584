// The level lifecycle: starts every maze, spawns the drill and the train, holds the level events
// and turns a won or lost level into the next maze.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "game/level_outcome.h"
#include "platform/events.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace rf {

class MapGenerator;
class RailsPlacer;

using CollideEvent = LevelEvent<Vec3, float>;

class GameManager : public Behaviour {
 public:
  Ref<TextLabel> LevelNum;      // scene value: the level text
  Ref<MapGenerator> generator;  // the level builder on this object, looked up at creation
  int length = 7;               // scene value: rows of every maze
  int height = 7;               // scene value: columns of every maze
  CollideEvent CollideMesh;
  GameEvent OnWin;
  GameEvent OnLoose;
  GameEvent OnStart;
  GameEvent StartTrain;
  Ref<RailsPlacer> railsPlacer;  // looked up at creation
  TemplateRef drill = nullptr;   // scene value
  TemplateRef train = nullptr;   // scene value
  int levelnum = 1;
  ObjectRef TrainSpawned;  // the train of the current maze

  // Outcomes handled since the start (for the runner's state and for tests).
  int levelsWon = 0;
  int levelsLost = 0;

  // The single lifecycle of the scene; null until one has been created, and after it is removed.
  static GameManager* Instance(const Scene& scene) { return scene.Instance<GameManager>(); }

  void Awake() override;
  void Start() override;

  void StartNewGame();
  // Rebuilds the current maze; the argument has no effect.
  void StartNewGame(int i);
  // Listener of OnWin: counts the level and schedules the next maze.
  void Win();
  // Listener of OnLoose: hides the train and schedules the next maze.
  void Loose();
  // Schedules the next maze after `time` seconds without counting the level.
  void Win(int time);
  // Schedules a rebuild of the current maze on the next frame.
  void Restart();

  // Builds the current level's maze again at once, exactly as it began (same blocks, finish
  // column and coins), without the coins already taken in it. A level end still waiting is
  // called off: it belonged to the attempt being replaced. Nothing happens before the first
  // maze.
  void Retry();

  // The last finished level's result; none before any level ended. Only the first win or loss
  // of a level counts: the drill goes on after a dead end, and the water may report a crossing
  // more than once.
  const std::optional<LevelOutcome>& outcome() const { return outcome_; }
  // Whether the current maze's level has been won or lost (its outcome is `outcome()`): true
  // through the wait before the next maze.
  bool levelEnded() const { return levelFinished_; }
  const std::optional<LevelStart>& levelStart() const { return levelStart_; }
  // Told by the drill and the water just before they raise OnLoose, so that the loss's
  // listeners know why. The cause of the latest loss of the current level, if any.
  void NoteLossCause(LevelResult cause, Cell cell);
  // The loss being raised: as noted, or, when nobody noted a cause, the water's crossing once the
  // water has set off and the drill's dead end before, with no cell.
  LevelOutcome CurrentLoss() const;
  // Told by a coin as it is collected.
  void NoteCoinTaken(Vec3 position);

  // Spends kHintPrice coins to show, for kHintSeconds of game time, a shortest way on from the
  // chain's last cell to the cell in front of the finish that neither crosses the chain nor
  // heads into a dead end. Nothing is spent or shown (false) with fewer coins, once the level
  // has ended, or when no such way is left.
  bool ShowHint();
  bool HintAffordable() const;
  // The cells of the hint being shown, in order; empty when none is.
  std::vector<Cell> ShownHint() const;

 private:
  void StartNewMaze();
  void StartNewMaze(int i);
  // The level end routines.
  Routine Timer(int time);
  Routine Timer();
  void EndLevel(bool rebuild);
  void SpawnVehicles();
  void BeginLevel(MazeBuild form);
  void Finish(LevelOutcome outcome);
  void RemoveTakenCoins();

  std::optional<LevelStart> levelStart_;
  std::optional<LevelOutcome> outcome_;
  std::optional<LevelOutcome> lossCause_;
  bool levelFinished_ = false;
  bool retrying_ = false;
  uint64_t trainStartsAtLevelStart_ = 0;
  // Raised by Retry: a level end routine that began before it no longer ends the level.
  uint64_t levelEndEpoch_ = 0;
  std::vector<Vec3> coinsTaken_;  // in the current level's maze, where they stood
  std::vector<Cell> hint_;
  double hintUntil_ = 0.0;  // game time
};

}  // namespace rf
