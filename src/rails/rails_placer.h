// The rails placer: turns the pointer over ground cells into the rail chain.
#pragma once

#include <string>

#include "platform/scene.h"
#include "rails/grid.h"
#include "rails/placed_rail.h"

namespace rf {

// Marks the cells a player may lay rail on. Has no work of its own.
class Way : public Behaviour {};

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
};

}  // namespace rf
