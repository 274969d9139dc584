// What the drill and the water share as they walk the rail chain: where the chain is, its
// entries, when a mover has arrived, and one frame of moving along a straight leg or a turn.
#pragma once

#include "platform/scene.h"

namespace rf {

class RailsPlacer;
struct PlacedRail;

// A mover has reached its target when it is closer than this.
inline constexpr float kArrivalDistance = 0.001f;
// A turn's curve parameter grows by this much per second.
inline constexpr float kTurnRate = 3.0f;

// The rails placer that holds the chain, as the lifecycle knows it; null without either.
RailsPlacer* ChainPlacer(Scene& scene);
// Entry `index` of the placer's chain, or null when there is no placer or no such entry.
PlacedRail* ChainEntry(const RailsPlacer* placer, int index);

// The leg a mover is on: straight toward `target`, or, while `isTurn`, along the turn's curve
// from `beforeTurn` past the cell centre `corner` to `target`.
struct ChainLeg {
  bool isTurn = false;
  float& turnCounter;  // the curve parameter, 0 to 1 and a little past
  Vec3 beforeTurn;
  Vec3 corner;
  Vec3 target;
};

// One frame of moving from `from`: along the curve while the turn is under way, resting on its
// end once it is done, else straight toward the target at `speed` units a second.
void WalkChainLeg(Transform& mover, Vec3 from, const ChainLeg& leg, float speed, float frameTime);

}  // namespace rf
