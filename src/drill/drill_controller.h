// The drill: drives along the rail chain after each lifted finger, laying rail pieces, and at
// the cell in front of the finish starts the water and runs out past the finish.
#pragma once

#include "drill/bezier_curves.h"
#include "platform/scene.h"

namespace rf {

class RailsPlacer;
struct PlacedRail;

class DrillController : public Behaviour {
 public:
  float speed = 2.0f;                 // scene value: units per second on straight stretches
  Vec3 pos;                           // the current target point
  Vec3 temp;                          // centre of the cell being crossed, at the drill's height
  TemplateRef ForwardRail = nullptr;  // scene value
  TemplateRef TurnRail = nullptr;     // scene value
  int count = 0;  // chain index of the entry whose aim point is (or was last) the target
  bool isTurn = false;
  bool stop = false;      // the final stretch has begun; never cleared
  bool fingerUp = false;  // the last single touch has ended

  void Start() override;
  void Update() override;

  // The finish routine: one second after the approach, run out 3 units past the finish.
  Routine ToFinalPos();
  void RestPos();

  static Vec3 GetPointByLerp(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
    return BezierCurves::GetPointByLerp(p0, p1, p2, p3, t);
  }
  static Vec3 GetFirstDerivate(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
    return BezierCurves::GetFirstDerivate(p0, p1, p2, p3, t);
  }

  // Look-ahead, normal form: decides straight or turn and lays the crossed cell's piece.
  void peekingPoint(Vec3 goingTo);
  // Look-ahead, end form: from the approach cell into the finish cell.
  void peekingPoint(Vec3 goingTo, Vec3 EndRail);
  void SpawnTurn(float angle);
  void SpawnTurn(float angle, Vec3 positionEnd);
  // Hides earlier pieces on the cell in `temp` and flags their entries as blocking.
  void CheckForPlacedBlock();
  // Raises OnLoose when the cell at `pointTo` has maze blocks on three sides or more.
  void CheckForWalls(Vec3 pointTo);

  int spawnedCount() const { return spawnedCounter; }
  float turnProgress() const { return turnCounter; }

 private:
  // True when the drill may move this tick; keeps `fingerUp` up to date.
  bool InputGateOpen();
  // At an aim point: removes its marker, then heads into the finish or on to the next entry.
  void Arrive();
  void MoveFrom(Vec3 from);
  RailsPlacer* Placer() const;
  // Entry `index` of the rail chain, or null when there is no such entry.
  PlacedRail* Entry(int index) const;
  void LayStraightPiece(Vec3 lookTarget);
  void LayTurnPiece(float angle, Vec3 at);
  void StorePiece(ObjectRef piece);

  int spawnedCounter = 0;    // chain index of the entry that receives the next rail piece
  float turnCounter = 0.0f;  // curve parameter of the current stretch
  Vec3 PoisitionBeforeTurn;  // where the current stretch began
};

}  // namespace rf
