// The level lifecycle: starts every maze, spawns the drill and the train, holds the level events
// and turns a won or lost level into the next maze.
#pragma once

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

 private:
  void StartNewMaze();
  void StartNewMaze(int i);
  // The level end routines.
  Routine Timer(int time);
  Routine Timer();
  void EndLevel(bool rebuild);
  void SpawnVehicles();
};

}  // namespace rf
