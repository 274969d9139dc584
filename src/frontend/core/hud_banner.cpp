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

const std::optional<Banner>& BannerWatcher::Watch(Scene& scene) {
  const GameManager* lifecycle = GameManager::Instance(scene);
  const RailsPlacer* placer = lifecycle ? lifecycle->railsPlacer.Get() : nullptr;
  if (lifecycle == nullptr || placer == nullptr) {
    banner_.reset();
    return banner_;
  }
  Seen now{lifecycle->levelsWon, lifecycle->levelsLost, placer->endRail,
           lifecycle->StartTrain.raisedCount()};
  if (!last_ || now.finish != last_->finish) {
    banner_.reset();
    trainsAtMazeStart_ = now.trains;
  }
  if (last_ && now.won > last_->won) {
    const int level = lifecycle->levelnum - 1;
    banner_ = Banner{BannerKind::Won, level, BannerText(BannerKind::Won, level)};
  } else if (last_ && now.lost > last_->lost) {
    // The drill loses before it lets the water go; the water loses after.
    const BannerKind kind =
        now.trains > trainsAtMazeStart_ ? BannerKind::Crossed : BannerKind::DeadEnd;
    banner_ = Banner{kind, lifecycle->levelnum, BannerText(kind, lifecycle->levelnum)};
  }
  last_ = std::move(now);
  return banner_;
}

}  // namespace rf
