// The rails placer.
#include "rails/rails_placer.h"

#include <array>
#include <string_view>

#include "platform/camera.h"

namespace rf {
namespace {

// On each physics tick, casts a ray through the pointer and tries to extend the rail chain by the
// cell it hits. The cell needs the Way marker, must be where the grid snaps the hit point, and
// must share an edge with the chain's last cell. An accepted cell gets a marker object, a record
// and the tag "Rail". Whatever the outcome, the tick ends in NoteTested, which keeps the refusal
// count, unless there is no main camera.
constexpr std::array<std::string_view, 5> kRefusedTags = {"Generated Block", "Wall Block", "Bonus",
                                                          "Drill", "train"};
// Board pieces without the placeable marker that a finger can still move onto.
constexpr std::array<std::string_view, 3> kUnplaceablePieces = {"Generated Block", "Wall Block",
                                                                "Start Pos"};

bool IsUnplaceablePiece(const GameObject& object) {
  for (std::string_view tag : kUnplaceablePieces) {
    if (object.CompareTag(tag))
      return true;
  }
  return false;
}

int WholeNumber(float coordinate) {
  return static_cast<int>(RoundHalfEven(coordinate));
}

}  // namespace

void RailsPlacer::Awake() {
  grid = scene().FindBehaviour<Grid>();
}

void RailsPlacer::FixedUpdate() {
  Camera* camera = scene().mainCamera();
  if (camera == nullptr)
    return;
  const Ray ray = camera->ScreenPointToRay(scene().input().pointer, scene().screenSize());
  RaycastHit hit;
  if (!scene().Raycast(ray, kRayLength, hit)) {
    // Forgetting the tested cell here means that moving off the board and back onto a refused cell
    // counts as a new refusal.
    NoteTested(std::nullopt, false);
    return;
  }
  GameObject* temp = hit.object.Get();
  if (temp == nullptr) {
    NoteTested(std::nullopt, false);
    return;
  }
  const Vec3 at = temp->transform().position();
  const TestedCell cell{WholeNumber(at.x), WholeNumber(at.z)};
  // Resting on the chain's last cell adds nothing to the chain, yet must not count as a refusal.
  const bool onLast = !placedRails.empty() && WholeNumber(placedRails.back()->ClickX) == cell.row &&
                      WholeNumber(placedRails.back()->ClickZ) == cell.col;
  if (temp->GetBehaviour<Way>() == nullptr) {
    const bool piece = IsUnplaceablePiece(*temp);
    NoteTested(piece ? std::optional(cell) : std::nullopt, piece && !onLast);
    return;
  }
  // CheckPlacament returns no result, so a chain that has not grown is the sign that the cell was
  // turned down.
  const size_t chainBefore = placedRails.size();
  CheckPlacament(*temp, hit);
  NoteTested(cell, !onLast && placedRails.size() == chainBefore);
}

void RailsPlacer::NoteTested(std::optional<TestedCell> cell, bool refused) {
  // Counts on entry only: a pointer held on one refused cell for 50 ticks adds 1, not 50.
  if (refused && cell && cell != lastTested_) {
    ++refusals_.count;
    refusals_.row = cell->row;
    refusals_.col = cell->col;
  }
  lastTested_ = cell;
}

void RailsPlacer::CheckPlacament(GameObject& temp, const RaycastHit& hit) {
  for (std::string_view refused : kRefusedTags) {
    if (temp.CompareTag(refused))
      return;
  }
  Grid* snapping = grid.Get();
  if (snapping == nullptr || placedRails.empty())
    return;
  const Vec3 s = snapping->GetNearestPointOnGrid(hit.point);
  const Vec3 cell = temp.transform().position();
  if (s.x != cell.x || s.z != cell.z)
    return;  // the pointer must snap to the cell it hit

  const float X = RoundHalfEven(s.x);
  const float Z = RoundHalfEven(s.z);
  const PlacedRail& last = *placedRails.back();
  const float inset = 0.4f;
  float aimX = 0.0f;
  float aimZ = 0.0f;
  // The aim point lies 0.4 short of the new cell's centre, on the side facing the last cell: going
  // from (0, 3) to (1, 3) gives (0.6, 3).
  if (last.ClickX + 1.0f == X && last.ClickZ == Z) {
    aimX = X - inset;
    aimZ = Z;
  } else if (last.ClickZ + 1.0f == Z && last.ClickX == X) {
    aimX = X;
    aimZ = Z - inset;
  } else if (last.ClickX - 1.0f == X && last.ClickZ == Z) {
    aimX = X + inset;
    aimZ = Z;
  } else if (last.ClickZ - 1.0f == Z && last.ClickX == X) {
    aimX = X;
    aimZ = Z + inset;
  } else {
    return;  // the same cell, a diagonal one, or one further away
  }
  auto record = std::make_shared<PlacedRail>();
  record->ClickX = X;
  record->ClickZ = Z;
  record->height = aimX;
  record->width = aimZ;
  PlaceRailNear(s, temp, std::move(record));
}

void RailsPlacer::PlaceRailNear(Vec3 pos, GameObject& temp, PlacedRailPtr start) {
  if (placedRails.size() >= 2) {
    const PlacedRail& beforeLast = *placedRails[placedRails.size() - 2];
    // The finger went back onto the cell before the last one: nothing is undone.
    if (beforeLast.ClickX == start->ClickX && beforeLast.ClickZ == start->ClickZ)
      return;
  }
  ObjectRef marker = scene().Instantiate(poinMarker, pos);
  if (GameObject* object = marker.Get())
    object->SetTag("PointMarker");
  // The marker has to be stored before the push, because the move leaves `start` empty.
  start->pointMarker = marker;
  placedRails.push_back(std::move(start));
  temp.SetTag("Rail");
  scene().log().Write("Placed Rails");
}

void RailsPlacer::FingerUp() {
  scene().log().Write("MouseUp");
}

}  // namespace rf
