// The window's render scale.
#include "frontend/core/render_scale.h"

#include <algorithm>
#include <cstdlib>

namespace rf {

bool RenderScale::AddFrame(double interval, double period) {
  if (pinned_ || period <= 0.0 || interval > kHitchSeconds)
    return false;
  // At a 1/60 s period, late means over about 20.8 ms.
  const bool late = interval > period * kLateFactor;
  ++frames_;
  late_ += late ? 1 : 0;
  onTime_ = late ? 0 : onTime_ + 1;
  if (sinceRise_ >= 0)
    ++sinceRise_;
  if (frames_ == kWindow) {
    const bool slow = late_ >= kLateToDrop;
    frames_ = late_ = 0;
    if (slow)
      return Drop();
  }
  // Even one late frame restarts this streak.
  return onTime_ >= riseAfter_ && Rise();
}

bool RenderScale::Drop() {
  onTime_ = 0;
  if (step_ + 1 >= kSteps.size())
    return false;
  ++step_;
  // The finer scale was tried and did not hold: try it again later.
  if (sinceRise_ >= 0 && sinceRise_ <= riseAfter_)
    riseAfter_ = std::min(riseAfter_ * 2, kMostRise);
  // Disarmed until the next rise, so a second drop in a row does not double the wait again.
  sinceRise_ = -1;
  return true;
}

bool RenderScale::Rise() {
  if (step_ == 0)
    return false;
  --step_;
  // A fresh window keeps late frames from the coarser scale from counting against the finer one.
  onTime_ = frames_ = late_ = 0;
  sinceRise_ = 0;
  return true;
}

std::optional<float> ParseRenderScale(const char* text) {
  if (text == nullptr || *text == '\0')
    return std::nullopt;
  char* end = nullptr;
  const float value = std::strtof(text, &end);
  // The negated range test also rejects NaN, which strtof accepts.
  if (*end != '\0' || !(value > 0.0f && value <= 1.0f))
    return std::nullopt;
  return value;
}

}  // namespace rf
