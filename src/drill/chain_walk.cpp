// Walking the rail chain, shared by the drill and the water.
#include "drill/chain_walk.h"

#include "drill/bezier_curves.h"
#include "game/game_manager.h"
#include "rails/rails_placer.h"

namespace rf {

RailsPlacer* ChainPlacer(Scene& scene) {
  GameManager* lifecycle = GameManager::Instance(scene);
  return lifecycle != nullptr ? lifecycle->railsPlacer.Get() : nullptr;
}

PlacedRail* ChainEntry(const RailsPlacer* placer, int index) {
  if (placer == nullptr || index < 0)
    return nullptr;
  const RailChain& chain = placer->placedRails;
  if (static_cast<size_t>(index) >= chain.size())
    return nullptr;
  return chain[static_cast<size_t>(index)].get();
}

void WalkChainLeg(Transform& mover, Vec3 from, const ChainLeg& leg, float speed, float frameTime) {
  if (leg.isTurn && leg.turnCounter < 1.0f) {
    leg.turnCounter = leg.turnCounter + frameTime * kTurnRate;
    const TurnPose pose = PoseOnTurn(leg.beforeTurn, leg.corner, leg.target, leg.turnCounter);
    mover.SetPosition(pose.position);
    mover.SetRotation(pose.rotation);
    return;
  }
  if (leg.isTurn)
    return;  // the curve is done: rest on its end until the next arrival
  mover.SetPosition(MoveTowards(from, leg.target, speed * frameTime));
}

}  // namespace rf
