// The water (placeholder until the water lands).
#include "water/water_controller.h"

namespace rf {

void WaterController::Start() {}
void WaterController::Update() {}
void WaterController::StartTrain() { speed = 3; }
void WaterController::PlaceWater() {}
Routine WaterController::Delay() { co_return; }
void WaterController::peekingPoint(Vec3) {}
void WaterController::peekingPoint(Vec3, Vec3) {}
void WaterController::CheckForPlacedBlock() {}

}  // namespace rf
