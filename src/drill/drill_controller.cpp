// The drill: input gate, arrivals, straight and curved stretches, the finish run-out, and the
// decisions taken at the start of every stretch (look-ahead, rail pieces, crossings, dead ends).
#include "drill/drill_controller.h"

#include "drill/chain_walk.h"
#include "drill/turn_classification.h"
#include "game/game_manager.h"
#include "maze/map_generator.h"
#include "rails/rails_placer.h"

namespace rf {
namespace {

// A mover has reached its target when it is strictly closer than this.
// Curve parameter gained per second: a turn takes about a third of a second at any speed.
constexpr float kStraightPieceHeight = 0.525f;
constexpr float kTurnPieceHeight = 0.536f;
// Behind the start cell on its row: where the pieces of the two start entries look.
constexpr Vec3 kBehindStart{-2.0f, kStraightPieceHeight, 3.0f};
// The start cell at the drill's height; its entries are never flagged as blocking.
constexpr Vec3 kStartCell{0.0f, 1.0f, 3.0f};
constexpr float kRunOut = 3.0f;

Vec3 CellCentre(const PlacedRail& entry, float y) {
  return {entry.ClickX, y, entry.ClickZ};
}

}  // namespace

// ---- the frame ----

void DrillController::Start() {
  const Vec3 here = transform().position();
  pos = here;
  count = 0;
  PoisitionBeforeTurn = here;
  temp = {here.x, 1.0f, here.z};
  if (const PlacedRail* first = Entry(0))
    transform().LookAt(CellCentre(*first, 1.0f));
}

void DrillController::Update() {
  if (!InputGateOpen())
    return;
  const Vec3 here = transform().position();
  if (Distance(here, pos) < kArrivalDistance && !stop)
    Arrive();
  MoveFrom(here);
}

bool DrillController::InputGateOpen() {
  const InputState& input = scene().input();
  const bool debugKey = input.GetKey(Key::P);
  if (input.touchCount() == 1) {
    if (input.touches.front().phase == TouchPhase::Ended) {
      fingerUp = true;
      return true;
    }
    // Began, moved, stationary or cancelled: a finger is (or was just) on the board.
    fingerUp = false;
    return debugKey;
  }
  return fingerUp || debugKey;
}

void DrillController::Arrive() {
  RailsPlacer* placer = Placer();
  if (placer == nullptr)
    return;
  const int c = count;
  if (Entry(c) == nullptr)
    return;
  // Keep the record alive for the whole step, whatever a listener does to the chain.
  const PlacedRailPtr reached = placer->placedRails[static_cast<size_t>(c)];
  const PlacedRail& R = *reached;

  if (R.pointMarker.IsLive())
    scene().Remove(R.pointMarker);

  const PlacedRailPtr finish = placer->endRail;
  if (finish != nullptr && R.ClickX == finish->height - 1.0f && R.ClickZ == finish->width) {
    // The approach cell: head into the finish and let the water go.
    StartRoutine(ToFinalPos());
    const Vec3 here = transform().position();
    PoisitionBeforeTurn = here;
    temp = {R.ClickX, here.y, R.ClickZ};
    const Vec3 goal = CellCentre(*finish, here.y);
    scene().log().Write(ToString(goal));
    pos = goal;
    peekingPoint(goal, CellCentre(*finish, 1.0f));
    turnCounter = 0.0f;
    if (GameManager* game = GameManager::Instance(scene()))
      game->StartTrain.Invoke();
    stop = true;
    return;
  }

  if (c < static_cast<int>(placer->placedRails.size()) - 1) {
    const Vec3 here = transform().position();
    PoisitionBeforeTurn = here;
    temp = {R.ClickX, here.y, R.ClickZ};
    if (const PlacedRail* next = Entry(c + 1))
      CheckForWalls(CellCentre(*next, here.y));
    const PlacedRail* target = Entry(c + 1);
    if (target == nullptr)
      return;  // the chain was emptied by a loss listener
    count = c + 1;
    pos = {target->height, transform().position().y, target->width};
    peekingPoint(pos);
    turnCounter = 0.0f;
  }
  // Otherwise this is the chain's last entry: wait on it until the player draws on.
}

void DrillController::MoveFrom(Vec3 from) {
  WalkChainLeg(transform(), from, {isTurn, turnCounter, PoisitionBeforeTurn, temp, pos}, speed,
               scene().time().deltaTime);
}

Routine DrillController::ToFinalPos() {
  co_await WaitForSeconds{1.0f};
  isTurn = false;
  const Vec3 here = transform().position();
  const RailsPlacer* placer = Placer();
  const float finishZ =
      placer != nullptr && placer->endRail != nullptr ? placer->endRail->ClickZ : here.z;
  pos = {here.x + kRunOut, here.y, finishZ};
  transform().LookAt(pos);
}

void DrillController::RestPos() {
  pos = {0.0f, 1.0f, 3.0f};
}

// ---- look-ahead ----

void DrillController::peekingPoint(Vec3 goingTo) {
  const PlacedRail* A = Entry(count - 1);  // the cell just reached
  const PlacedRail* N = Entry(count);      // the cell ahead
  if (A == nullptr || N == nullptr)
    return;
  const Vec3 here = transform().position();

  if (A->height == goingTo.x || A->width == goingTo.z) {
    scene().log().Write("Stopped turn");
    transform().LookAt(CellCentre(*N, 1.0f));
    isTurn = false;
    CheckForPlacedBlock();
    const PlacedRail* before = Entry(count - 2);
    LayStraightPiece(count - 2 < 1 || before == nullptr
                         ? kBehindStart
                         : CellCentre(*before, kStraightPieceHeight));
    return;
  }

  // A turn needs the cell before the one just reached; the chain always has it here.
  const PlacedRail* B = Entry(count - 2);
  if (B == nullptr)
    return;
  if (const auto turn = ClassifyTurn(*B, here, goingTo)) {
    isTurn = true;
    SpawnTurn(turn->angle);
  }
}

// `count` still names the approach cell, where the drill stands on its aim point. Its own aim
// point decides straight or turn; the cell before it classifies the turn and is where a straight
// piece looks, so a chain that turned one cell earlier and runs straight in gets a straight piece.
void DrillController::peekingPoint(Vec3 goingTo, Vec3 /*EndRail*/) {
  scene().log().Write("End Rail placed on");
  const PlacedRail* A = Entry(count);      // the approach cell
  const PlacedRail* B = Entry(count - 1);  // the cell before it
  if (A == nullptr)
    return;
  const Vec3 here = transform().position();

  if (A->height == goingTo.x || A->width == goingTo.z) {
    transform().LookAt(goingTo);
    isTurn = false;
    LayStraightPiece(count - 1 < 1 || B == nullptr ? kBehindStart
                                                   : CellCentre(*B, kStraightPieceHeight));
    return;
  }

  if (B == nullptr)
    return;
  if (const auto turn = ClassifyTurn(*B, here, goingTo)) {
    isTurn = true;
    const RailsPlacer* placer = Placer();
    if (placer == nullptr || placer->endRail == nullptr)
      return;
    SpawnTurn(turn->angle, CellCentre(*placer->endRail, 1.0f));
  }
}

// ---- rail pieces ----

void DrillController::SpawnTurn(float angle) {
  CheckForPlacedBlock();
  LayTurnPiece(angle, {temp.x, kTurnPieceHeight, temp.z});
}

void DrillController::SpawnTurn(float angle, Vec3 positionEnd) {
  CheckForPlacedBlock();
  LayTurnPiece(angle, {positionEnd.x - 1.0f, kTurnPieceHeight, positionEnd.z});
}

void DrillController::LayStraightPiece(Vec3 lookTarget) {
  ObjectRef piece =
      scene().Instantiate(ForwardRail, {temp.x, kStraightPieceHeight, temp.z}, Quat::Identity());
  GameObject& object = *piece.Get();
  object.SetTag("Rail");
  StorePiece(piece);
  object.transform().LookAt(lookTarget);
}

void DrillController::LayTurnPiece(float angle, Vec3 at) {
  ObjectRef piece = scene().Instantiate(TurnRail, at, AngleAxis(angle, Vec3::Up()));
  piece->SetTag("Rail");
  StorePiece(piece);
}

void DrillController::StorePiece(ObjectRef piece) {
  if (PlacedRail* owner = Entry(spawnedCounter))
    owner->placedRail = piece;
  spawnedCounter = spawnedCounter + 1;
}

// ---- checks ----

void DrillController::CheckForPlacedBlock() {
  RailsPlacer* placer = Placer();
  if (placer == nullptr)
    return;
  const RailChain& chain = placer->placedRails;
  if (chain.size() < 3)
    return;
  for (size_t i = 0; i < chain.size(); ++i) {
    PlacedRail& entry = *chain[i];
    if (entry.ClickX != temp.x || entry.ClickZ != temp.z)
      continue;
    GameObject* piece = entry.placedRail.Get();
    if (piece == nullptr)
      continue;
    piece->SetActive(false);
    if (!ApproxEqual(CellCentre(entry, 1.0f), kStartCell))
      entry.isBlock = true;
  }
}

void DrillController::CheckForWalls(Vec3 pointTo) {
  GameManager* game = GameManager::Instance(scene());
  const MapGenerator* builder = game != nullptr ? game->generator.Get() : nullptr;
  if (builder == nullptr)
    return;
  int n = 0;
  for (const BlockCell& w : builder->wallsPlaced) {
    if ((w.ClickX == pointTo.x + 1.0f && w.ClickZ == pointTo.z) ||
        (w.ClickX == pointTo.x - 1.0f && w.ClickZ == pointTo.z) ||
        (w.ClickX == pointTo.x && w.ClickZ == pointTo.z - 1.0f) ||
        (w.ClickX == pointTo.x && w.ClickZ == pointTo.z + 1.0f)) {
      n = n + 1;
    }
  }
  if (n > 2) {
    game->NoteLossCause(LevelResult::DeadEnd,
                        {static_cast<int>(pointTo.x), static_cast<int>(pointTo.z)});
    game->OnLoose.Invoke();
  }
}

// ---- chain access ----

RailsPlacer* DrillController::Placer() const {
  return ChainPlacer(scene());
}

PlacedRail* DrillController::Entry(int index) const {
  return ChainEntry(Placer(), index);
}

}  // namespace rf
