// The view of a board too large for the screen at a fingertip's cell size: where it looks and
// how much it shows, stepped in the game's fixed time step so that a run replays the same.
//
// At a level's start the whole board shows for a moment, then the view eases onto the start
// cell. It follows the chain's head while a finger draws, the drill while it drives and then the
// water, each kept inside a dead zone in the middle of the view so that the camera moves well
// before what it follows reaches the edge; while a finger is down the board under it slides
// slowly. A moment after a level is won or lost the whole board shows again.
//
// By hand: a zoom holds for the rest of the level; a zoom or a pan holds the view where it was
// put until what the camera follows moves on to another cell (or a level starts or ends), and
// the camera then eases back to following it.
#pragma once

#include "platform/math.h"

namespace rf {

struct FollowSubject {
  enum class Kind { None, Head, Drill, Water };
  Kind kind = Kind::None;
  Vec2 point;  // on the ground: x along the rows, y along the columns
};

// What the camera sees of the game in one step.
struct FollowFrame {
  bool newLevel = false;   // a maze was built since the last step
  bool levelOver = false;  // the level has been won or lost
  bool fingerDown = false;
  Vec2 finger;  // the ground point under the finger
  FollowSubject subject;
};

// The view's sizes are the camera's half height in world units.
struct FollowLimits {
  Vec2 wholeCenter;  // the view of the whole board
  float wholeSize = 1.0f;
  float followSize = 1.0f;   // cells at the size the view zooms to
  float reachSize = 1.0f;    // cells at the smallest size a finger may draw on
  float closestSize = 1.0f;  // the nearest a hand zoom goes
  Vec2 extentPerSize;        // ground half extents of the view per unit of size
  Vec2 boardLow, boardHigh;  // what the view may show of the ground
};

class FollowCamera {
 public:
  static constexpr float kWholeBoardSeconds = 1.0f;  // at a level's start
  static constexpr float kEndFollowSeconds = 1.0f;   // after a win or a loss, before the whole
  static constexpr float kEaseRate = 4.0f;           // share of the way per second, about
  static constexpr float kHeldSpeed = 4.0f;          // cells per second under a held finger
  static constexpr float kDeadZone = 0.35f;          // of the view's half extents

  void Step(const FollowFrame& frame, const FollowLimits& limits, float seconds);
  // A finger landed on a view whose cells are too small to draw on: zoom in about it at once.
  void CatchFinger(Vec2 finger, const FollowLimits& limits);
  // Shows the whole board as it is framed now.
  void ShowWhole(const FollowLimits& limits) {
    center_ = limits.wholeCenter;
    size_ = limits.wholeSize;
  }
  // By hand: zoom by `factor` (above 1 shows more) keeping `about` where it is on the screen.
  void ZoomAbout(Vec2 about, float factor, const FollowLimits& limits);
  // By hand: move the view by `delta` on the ground.
  void PanBy(Vec2 delta, const FollowLimits& limits);

  Vec2 center() const { return center_; }
  float size() const { return size_; }
  // How far the view's middle is from where it is heading, in cells.
  float lag() const { return lag_; }
  bool showingWholeBoard() const { return wholeLeft_ > 0.0f || wholeAtEnd_; }

 private:
  float ZoomedSize(const FollowLimits& limits) const;
  Vec2 TargetCenter(const FollowFrame& frame, const FollowLimits& limits, float size);
  Vec2 Clamped(Vec2 center, float size, const FollowLimits& limits) const;
  void HoldByHand();

  Vec2 center_;
  float size_ = 0.0f;
  float handSize_ = 0.0f;  // zero: no zoom by hand this level
  bool handHeld_ = false;
  FollowSubject heldFor_;  // what was followed when the hand took the view
  FollowSubject last_;
  float wholeLeft_ = 0.0f;
  bool ended_ = false;
  float sinceEnd_ = 0.0f;
  bool wholeAtEnd_ = false;
  float lag_ = 0.0f;
};

}  // namespace rf
