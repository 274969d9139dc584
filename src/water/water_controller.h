// The water: after StartTrain it follows the rail chain, places water pieces, and wins the level
// one second after reaching the cell in front of the finish, or loses it at a flagged cell.
#pragma once

#include "drill/bezier_curves.h"
#include "platform/scene.h"

namespace rf {

class RailsPlacer;

class WaterController : public Behaviour {
 public:
  int speed = 0;                // units per second; 0 on the first frame, 3 after StartTrain
  Vec3 pos;                     // the current target point
  TemplateRef water = nullptr;  // scene value: a water piece
  int count = 0;
  float turnCounter = 0.0f;
  bool isTurn = false;
  bool stop = false;  // finished: set by the finish approach or the loss check; never cleared
  Vec3 temp;
  Vec3 PoisitionBeforeTurn;

  void Start() override;
  void Update() override;

  // Listener of the StartTrain event.
  void StartTrain();
  void PlaceWater();
  // The win routine: switches the water mill on and raises OnWin one second later.
  Routine Delay();

  void peekingPoint(Vec3 goingTo);
  void peekingPoint(Vec3 goingTo, Vec3 EndRail);
  // Loses the level when the cell about to become the target belongs to a flagged entry.
  void CheckForPlacedBlock();

  static Vec3 GetPointByLerp(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
    return BezierCurves::GetPointByLerp(p0, p1, p2, p3, t);
  }
  static Vec3 GetFirstDerivate(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
    return BezierCurves::GetFirstDerivate(p0, p1, p2, p3, t);
  }

 private:
  // The arrival step, with the water's position at the start of the tick.
  void Arrive(Vec3 position);
  // The movement step: along the curve of a turn, or straight toward `pos`.
  void Move(Vec3 position);
  // The rails placer of the level, holder of the rail chain; null when the level has none.
  RailsPlacer* Placer() const;
};

}  // namespace rf
