// The following view.
#include "scenery/follow_camera.h"

#include <algorithm>
#include <cmath>

namespace rf {
namespace {

// Moves the view's centre and size part of the way toward a target in each Step, the one place
// where time is counted. The hand calls change the view at once and set a hold, which the next
// Step checks against the subject that the last Step recorded. A hand zoom also replaces the size
// that later steps ease to, until a new level clears it.
Vec2 Plus(Vec2 a, Vec2 b) {
  return {a.x + b.x, a.y + b.y};
}

Vec2 Minus(Vec2 a, Vec2 b) {
  return {a.x - b.x, a.y - b.y};
}

Vec2 Times(Vec2 a, float s) {
  return {a.x * s, a.y * s};
}

// The cell a followed point is on: the hand's hold ends when it changes.
bool SameCell(const FollowSubject& a, const FollowSubject& b) {
  return a.kind == b.kind && std::round(a.point.x) == std::round(b.point.x) &&
         std::round(a.point.y) == std::round(b.point.y);
}

// The range is inverted when the view is wider than the board, and std::clamp is undefined for
// that. A board from 0 to 10 with a half extent of 6 gives low 6 and high 4, so the view sits at
// 5.
float Middle(float value, float low, float high) {
  return low <= high ? std::clamp(value, low, high) : (low + high) * 0.5f;
}

}  // namespace

float FollowCamera::ZoomedSize(const FollowLimits& limits) const {
  return handSize_ > 0.0f ? handSize_ : limits.followSize;
}

Vec2 FollowCamera::Clamped(Vec2 center, float size, const FollowLimits& limits) const {
  const Vec2 half = Times(limits.extentPerSize, size);
  return {Middle(center.x, limits.boardLow.x + half.x, limits.boardHigh.x - half.x),
          Middle(center.y, limits.boardLow.y + half.y, limits.boardHigh.y - half.y)};
}

Vec2 FollowCamera::TargetCenter(const FollowFrame& frame, const FollowLimits& limits, float size) {
  if (handHeld_ && SameCell(frame.subject, heldFor_))
    return center_;
  // Once dropped, the hold does not come back when the subject returns to the old cell.
  handHeld_ = false;
  if (frame.subject.kind == FollowSubject::Kind::None)
    return center_;
  const Vec2 dead = Times(limits.extentPerSize, size * kDeadZone);
  const Vec2 at = frame.subject.point;
  // The centre moves only as far as needed: with the subject at 10, a dead zone of 3 and the
  // centre at 0, the target is 7; from 8 it stays at 8.
  const Vec2 target{std::clamp(center_.x, at.x - dead.x, at.x + dead.x),
                    std::clamp(center_.y, at.y - dead.y, at.y + dead.y)};
  return Clamped(target, size, limits);
}

void FollowCamera::Step(const FollowFrame& frame, const FollowLimits& limits, float seconds) {
  if (frame.newLevel) {
    center_ = limits.wholeCenter;
    size_ = limits.wholeSize;
    wholeLeft_ = kWholeBoardSeconds;
    handSize_ = 0.0f;
    handHeld_ = false;
    ended_ = wholeAtEnd_ = false;
  }
  if (frame.levelOver && !ended_) {
    ended_ = true;
    sinceEnd_ = 0.0f;
    handHeld_ = false;
  }
  if (ended_)
    sinceEnd_ += seconds;
  wholeLeft_ = std::max(0.0f, wholeLeft_ - seconds);
  wholeAtEnd_ = ended_ && sinceEnd_ >= kEndFollowSeconds;
  last_ = frame.subject;
  // Must run before the whole-board choice below, because it clears the timers that choice reads.
  // After the level's end it also restarts the wait for the whole board.
  if (frame.fingerDown && size_ > limits.reachSize)
    CatchFinger(frame.finger, limits);

  const bool whole = showingWholeBoard() && !frame.fingerDown;
  const float size = whole ? limits.wholeSize : ZoomedSize(limits);
  const Vec2 target = whole ? limits.wholeCenter : TargetCenter(frame, limits, size);
  // The exponential makes two half steps cover the same share as one full step toward a fixed
  // target. A step of 0.1 s covers about 0.33.
  const float share = 1.0f - std::exp(-kEaseRate * seconds);
  size_ += (size - size_) * share;
  Vec2 move = Times(Minus(target, center_), share);
  if (frame.fingerDown) {
    size_ = std::min(size_, limits.reachSize);
    const float length = std::hypot(move.x, move.y);
    const float most = kHeldSpeed * seconds;
    if (length > most)
      move = Times(move, most / length);
  }
  center_ = Plus(center_, move);
  lag_ = std::hypot(target.x - center_.x, target.y - center_.y);
}

void FollowCamera::CatchFinger(Vec2 finger, const FollowLimits& limits) {
  wholeLeft_ = 0.0f;
  wholeAtEnd_ = false;
  sinceEnd_ = 0.0f;
  // Scaling about the finger by the size ratio: if the size halves with the finger at 2 and the
  // centre at 10, the centre becomes 6.
  const float size = std::min(ZoomedSize(limits), limits.reachSize);
  if (size_ <= size)
    return;
  // The point under the finger stays under it.
  center_ = Plus(finger, Times(Minus(center_, finger), size / size_));
  size_ = size;
}

void FollowCamera::HoldByHand() {
  handHeld_ = true;
  heldFor_ = last_;
  wholeLeft_ = 0.0f;
}

void FollowCamera::ZoomAbout(Vec2 about, float factor, const FollowLimits& limits) {
  // Written as a negation so that a NaN factor is rejected too; size_ is a divisor below.
  if (!(factor > 0.0f) || size_ <= 0.0f)
    return;
  const float size = std::clamp(size_ * factor, limits.closestSize, limits.reachSize);
  center_ = Clamped(Plus(about, Times(Minus(center_, about), size / size_)), size, limits);
  size_ = handSize_ = size;
  HoldByHand();
}

void FollowCamera::PanBy(Vec2 delta, const FollowLimits& limits) {
  center_ = Clamped(Plus(center_, delta), size_, limits);
  HoldByHand();
}

}  // namespace rf
