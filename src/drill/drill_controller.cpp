// The drill's motion (placeholder until the drill lands).
#include "drill/drill_controller.h"

namespace rf {

void DrillController::Start() {}
void DrillController::Update() {}
Routine DrillController::ToFinalPos() { co_return; }
void DrillController::RestPos() { pos = {0.0f, 1.0f, 3.0f}; }
void DrillController::peekingPoint(Vec3) {}
void DrillController::peekingPoint(Vec3, Vec3) {}
void DrillController::SpawnTurn(float) {}
void DrillController::SpawnTurn(float, Vec3) {}
void DrillController::CheckForPlacedBlock() {}
void DrillController::CheckForWalls(Vec3) {}

}  // namespace rf
