// The level's banner.
#include "frontend/core/hud_banner.h"

#include "game/game_manager.h"
#include "rails/rails_placer.h"

namespace rf {
std::string BannerText(BannerKind kind, int level) {
  switch (kind) {
    case BannerKind::Won:
      return "Level " + std::to_string(level) + " complete";
    case BannerKind::Crossed:
      return "Your path crosses itself";
    case BannerKind::DeadEnd:
      return "Dead end";
  }
  return {};
}

namespace {

BannerKind KindOf(LevelResult result) {
  switch (result) {
    case LevelResult::Won:
      return BannerKind::Won;
    case LevelResult::Crossed:
      return BannerKind::Crossed;
    case LevelResult::DeadEnd:
      return BannerKind::DeadEnd;
  }
  return BannerKind::Won;
}

}  // namespace

const std::optional<Banner>& BannerWatcher::Watch(Scene& scene) {
  const GameManager* lifecycle = GameManager::Instance(scene);
  const RailsPlacer* placer = lifecycle ? lifecycle->railsPlacer.Get() : nullptr;
  if (lifecycle == nullptr || placer == nullptr) {
    // The last counts stay in last_, so once both objects are back they are compared with what was
    // seen before.
    banner_.reset();
    return banner_;
  }
  Seen now{lifecycle->levelsWon + lifecycle->levelsLost, placer->endRail};
  // A new finish rail, compared by pointer, marks a new maze. This clearing comes before the check
  // for an ended level, so a banner set in this same call survives it.
  if (!last_ || now.finish != last_->finish)
    banner_.reset();
  const std::optional<LevelOutcome>& outcome = lifecycle->outcome();
  // Wins and losses are summed, so either one raises the count; 3 won and 1 lost going to 3 and 2
  // shows the loss.
  if (last_ && now.ended > last_->ended && outcome) {
    const BannerKind kind = KindOf(outcome->result);
    banner_ = Banner{kind, outcome->level, BannerText(kind, outcome->level)};
  }
  last_ = std::move(now);
  return banner_;
}

}  // namespace rf
