/*
 * Judges frame intervals in batches and lowers the density one step when a batch's median is late.
 * A new screen density restarts the warm-up and drops the batch. A new limit can only lower the
 * current density, so nothing but SetScreenDensity raises it again.
 */
#include "frontend/core/canvas_density.h"

#include <algorithm>

namespace rf {

void CanvasDensity::SetScreenDensity(double screenDensity) {
  screen_ = screenDensity > 0.0 ? screenDensity : 1.0;
  density_ = std::min(screen_, most_);
  warmUp_ = kFramesJudged;
  intervals_.clear();
}

void CanvasDensity::LimitTo(double most) {
  most_ = std::clamp(most, 1.0, kMax);
  density_ = std::min(density_, std::max(most_, std::min(screen_, 1.0)));
}

bool CanvasDensity::AddFrameInterval(double seconds) {
  if (seconds <= 0.0 || seconds > kPauseSeconds)
    return false;
  if (warmUp_ > 0) {
    --warmUp_;
    return false;
  }
  intervals_.push_back(seconds);
  if (intervals_.size() < static_cast<size_t>(kFramesJudged))
    return false;
  // The 16th smallest of 30, so up to 14 late frames in a batch are ignored.
  auto middle = intervals_.begin() + kFramesJudged / 2;
  std::nth_element(intervals_.begin(), middle, intervals_.end());
  const bool late = *middle > kLateSeconds;
  intervals_.clear();
  const double lowest = std::min(screen_, 1.0);
  if (!late || density_ <= lowest)
    return false;
  density_ = std::max(lowest, density_ - kStep);
  return true;
}

}  // namespace rf
