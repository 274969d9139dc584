// The water: it waits in front of the start cell until the drill has reached the cell in front
// of the finish, then follows the rail chain entry by entry, pouring a water piece on every cell
// it heads for. At the cell in front of the finish it switches the water mill on and wins the
// level a second later; heading into a cell whose rail the drill found crossed loses it.
#include "water/water_controller.h"

#include "drill/chain_walk.h"
#include "drill/drill_cone_controller.h"
#include "drill/turn_classification.h"
#include "game/game_manager.h"
#include "rails/rails_placer.h"

namespace rf {
namespace {

constexpr float kWaterHeight = 1.0f;  // the water rides at this height
constexpr float kPieceHeight = 0.9f;  // water pieces lie at this height
constexpr float kRunOut = 6.0f;       // the finished water runs this far past the finish cell
constexpr int kStartedSpeed = 3;
constexpr float kWinDelay = 1.0f;

Vec3 CellCentre(const PlacedRail& entry) {
  return {entry.ClickX, kWaterHeight, entry.ClickZ};
}

}  // namespace

RailsPlacer* WaterController::Placer() const {
  return ChainPlacer(scene());
}

void WaterController::Start() {
  speed = 0;
  const Vec3 here = transform().position();
  pos = here;
  count = 0;
  PoisitionBeforeTurn = here;
  temp = {here.x, kWaterHeight, here.z};
  GameManager* lifecycle = GameManager::Instance(scene());
  if (lifecycle == nullptr)
    return;
  // Bound to this object: the event drops the listener when the water is removed.
  lifecycle->StartTrain.AddListener(this, &WaterController::StartTrain);
  if (RailsPlacer* placer = Placer()) {
    if (const PlacedRail* first = ChainEntry(placer, 0)) {
      transform().LookAt(CellCentre(*first));
    }
  }
}

void WaterController::Update() {
  const Vec3 here = transform().position();
  if (Distance(here, pos) < kArrivalDistance && !stop) {
    Arrive(here);
  } else if (stop) {
    if (RailsPlacer* placer = Placer(); placer != nullptr && placer->endRail != nullptr) {
      pos = {placer->endRail->height + kRunOut, kWaterHeight, placer->endRail->width};
    }
  }
  Move(here);
}

void WaterController::Arrive(Vec3 position) {
  RailsPlacer* placer = Placer();
  if (placer == nullptr || placer->endRail == nullptr)
    return;
  const PlacedRail* reached = ChainEntry(placer, count);
  if (reached == nullptr)
    return;
  // Keep the entry alive for the whole step, whatever the listeners raised below do to the chain.
  const PlacedRailPtr hold = placer->placedRails[static_cast<size_t>(count)];
  if (reached->pointMarker.IsLive())
    scene().Remove(reached->pointMarker);

  const PlacedRail& finish = *placer->endRail;
  if (reached->ClickX == finish.height - 1.0f && reached->ClickZ == finish.width) {
    // The cell in front of the finish: head into the finish cell and win.
    PoisitionBeforeTurn = position;
    temp = {reached->ClickX, position.y, reached->ClickZ};
    pos = CellCentre(finish);
    peekingPoint(pos, pos);
    count = 0;
    turnCounter = 0.0f;
    StartRoutine(Delay());
    stop = true;
    return;
  }
  if (static_cast<size_t>(count) + 1 < placer->placedRails.size()) {
    PoisitionBeforeTurn = position;
    temp = {reached->ClickX, position.y, reached->ClickZ};
    CheckForPlacedBlock();
    const PlacedRail* next = ChainEntry(placer, count + 1);
    if (next == nullptr)
      return;  // a listener of the loss emptied the chain
    count = count + 1;
    pos = {next->height, kWaterHeight, next->width};
    peekingPoint(pos);
    turnCounter = 0.0f;
  }
}

void WaterController::Move(Vec3 position) {
  WalkChainLeg(transform(), position, {isTurn, turnCounter, PoisitionBeforeTurn, temp, pos},
               static_cast<float>(speed), scene().time().deltaTime);
}

void WaterController::StartTrain() {
  speed = kStartedSpeed;
}

void WaterController::PlaceWater() {
  if (!(pos.x > 0.0f) || water == nullptr)
    return;
  scene().Instantiate(water, {RoundHalfEven(pos.x), kPieceHeight, RoundHalfEven(pos.z)});
}

Routine WaterController::Delay() {
  if (GameObject* mill = scene().FindWithTag("WaterMill").Get()) {
    if (auto* wheel = mill->GetBehaviour<DrillConeController>())
      wheel->check = true;
  }
  co_await WaitForSeconds{kWinDelay};
  if (GameManager* lifecycle = GameManager::Instance(scene()))
    lifecycle->OnWin.Invoke();
}

void WaterController::peekingPoint(Vec3 goingTo) {
  if (stop)
    return;
  RailsPlacer* placer = Placer();
  if (placer == nullptr)
    return;
  const PlacedRail* reached = ChainEntry(placer, count - 1);
  const PlacedRail* ahead = ChainEntry(placer, count);
  if (reached == nullptr || ahead == nullptr)
    return;
  if (reached->height == goingTo.x || reached->width == goingTo.z) {
    transform().LookAt(CellCentre(*ahead));
    isTurn = false;
    PlaceWater();
    return;
  }
  const PlacedRail* before = ChainEntry(placer, count - 2);
  if (before != nullptr && ClassifyTurn(*before, transform().position(), goingTo)) {
    isTurn = true;
    PlaceWater();
  }
}

void WaterController::peekingPoint(Vec3 goingTo, Vec3 /*EndRail*/) {
  scene().log().Write("End Rail placed on");
  if (stop)
    return;
  RailsPlacer* placer = Placer();
  if (placer == nullptr)
    return;
  // `count` still names the cell in front of the finish: the entry before it tells whether the
  // water comes in along +x (and runs straight on into the finish) or along z (and turns).
  const PlacedRail* cameFrom = ChainEntry(placer, count - 1);
  if (cameFrom != nullptr && (cameFrom->ClickX == goingTo.x || cameFrom->ClickZ == goingTo.z)) {
    transform().LookAt(goingTo);
    isTurn = false;
    return;
  }
  const PlacedRail* before = ChainEntry(placer, count - 2);
  if (before != nullptr && ClassifyTurn(*before, transform().position(), goingTo)) {
    isTurn = true;
  }
}

void WaterController::CheckForPlacedBlock() {
  RailsPlacer* placer = Placer();
  GameManager* lifecycle = GameManager::Instance(scene());
  if (placer == nullptr || lifecycle == nullptr)
    return;
  const PlacedRail* next = ChainEntry(placer, count + 1);
  if (next == nullptr)
    return;
  const float x = next->ClickX;
  const float z = next->ClickZ;
  // The length is read again on each pass: a listener of the loss may change the chain.
  for (size_t i = 0; i < placer->placedRails.size(); ++i) {
    const PlacedRail& entry = *placer->placedRails[i];
    if (entry.ClickX == x && entry.ClickZ == z && entry.isBlock) {
      scene().log().Write("We Lost bec of water");
      stop = true;
      lifecycle->NoteLossCause(LevelResult::Crossed, {static_cast<int>(x), static_cast<int>(z)});
      lifecycle->OnLoose.Invoke();
    }
  }
}

}  // namespace rf
