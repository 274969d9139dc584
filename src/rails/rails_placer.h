// The rails placer: turns the pointer over ground cells into the rail chain.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/scene.h"
#include "rails/grid.h"
#include "rails/placed_rail.h"

namespace rf {

// The cells the pointer test turned down as it moved onto them: a cell that is not a neighbour of
// the chain's last one, the cell before the last, a block or a wall. Only kept for whoever
// answers the player; no rule of the game reads it.
struct PointerRefusals {
  uint64_t count = 0;  // refused cells the pointer has moved onto, since the scene began
  int row = 0;         // the last of them
  int col = 0;
};

// Marks the cells a player may lay rail on. Has no work of its own.
class Way : public MarkerBehaviour {};

class RailsPlacer : public Behaviour {
 public:
  static constexpr float kRayLength = 50.0f;

  Ref<Grid> grid;  // looked up at creation
  // The rail chain, in the order the cells were laid. Never empty while a level runs; each level
  // begins with two identical start records.
  RailChain placedRails;
  // The finish record; replaced by the level builder at every build.
  PlacedRailPtr endRail = std::make_shared<PlacedRail>();
  TemplateRef poinMarker = nullptr;  // scene value: the point-marker template

  void Awake() override;
  // The pointer test, every physics tick.
  void FixedUpdate() override;

  void CheckPlacament(GameObject& temp, const RaycastHit& hit);
  void PlaceRailNear(Vec3 pos, GameObject& temp, PlacedRailPtr start);
  void FingerUp();

  const PointerRefusals& refusals() const { return refusals_; }

 private:
  struct TestedCell {
    int row = 0;
    int col = 0;
    bool operator==(const TestedCell&) const = default;
  };
  // Counts a refusal when the pointer has just moved onto a cell the test turned down.
  void NoteTested(std::optional<TestedCell> cell, bool refused);

  PointerRefusals refusals_;
  std::optional<TestedCell> lastTested_;  // the cell the previous tick's test was about
};

}  // namespace rf
