// Hand zoom and pan.
#include "frontend/core/board_gestures.h"

#include <cmath>

#include "game/game_manager.h"
#include "platform/camera.h"
#include "rails/rails_placer.h"
#include "scenery/board_camera.h"

namespace rf {
namespace {

BoardCamera* Framing(Scene& scene) {
  Camera* camera = scene.mainCamera();
  return camera != nullptr ? camera->gameObject().GetBehaviour<BoardCamera>() : nullptr;
}

Vec2 Midpoint(Vec2 a, Vec2 b) {
  return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}

float Spread(Vec2 a, Vec2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

// Zero when there is no game manager or no placer, so a press and a later check made without them
// compare equal.
size_t BoardGestures::ChainLength() const {
  GameManager* lifecycle = GameManager::Instance(*scene_);
  const RailsPlacer* placer = lifecycle ? lifecycle->railsPlacer.Get() : nullptr;
  return placer != nullptr ? placer->placedRails.size() : 0;
}

bool BoardGestures::BoardFollowed() const {
  const BoardCamera* framing = Framing(*scene_);
  return framing != nullptr && framing->following();
}

// The mouse is asked of the router because its presses don't pass through board_.
bool BoardGestures::FingerOnBoard() const {
  return !board_.empty() || router_->FingerOf(InputRouter::kMouse).has_value();
}

void BoardGestures::Press(int64_t contact, Vec2 windowPoint) {
  if (pinching()) {
    // After one pinch finger lifts, the pinch lives on with the other, and a new finger can take
    // the free place.
    if (pinch_.size() < 2)
      pinch_[contact] = windowPoint;
    return;  // a third finger does nothing
  }
  if (board_.size() == 1 && BoardFollowed() && ChainLength() == chainAtPress_) {
    StartPinch(contact, windowPoint);
    return;
  }
  // Taken before the contact joins board_, and only for the first finger, so later fingers still
  // compare against the length at that first landing.
  if (!FingerOnBoard())
    chainAtPress_ = ChainLength();
  board_[contact] = windowPoint;
  router_->Press(contact, windowPoint, false);
}

void BoardGestures::StartPinch(int64_t contact, Vec2 windowPoint) {
  // A copy, not a reference: both values are used after board_ is cleared.
  const auto [first, at] = *board_.begin();
  router_->Cancel(first);
  board_.clear();
  pinch_ = {{first, at}, {contact, windowPoint}};
}

void BoardGestures::Move(int64_t contact, Vec2 windowPoint) {
  if (pinch_.count(contact) != 0) {
    MovePinch(contact, windowPoint);
    return;
  }
  if (board_.count(contact) != 0)
    board_[contact] = windowPoint;
  router_->Move(contact, windowPoint);
}

void BoardGestures::MovePinch(int64_t contact, Vec2 windowPoint) {
  BoardCamera* framing = Framing(*scene_);
  if (pinch_.size() < 2 || framing == nullptr) {
    pinch_[contact] = windowPoint;
    return;
  }
  // The map orders fingers by contact, so a and b are the same fingers, in the same order, as c
  // and d below.
  const Vec2 a = pinch_.begin()->second, b = std::next(pinch_.begin())->second;
  const Vec2 before = Midpoint(a, b);
  const float spreadBefore = Spread(a, b);
  pinch_[contact] = windowPoint;
  const Vec2 c = pinch_.begin()->second, d = std::next(pinch_.begin())->second;
  const Vec2 after = Midpoint(c, d);
  const float spreadAfter = Spread(c, d);
  // Pan first, then zoom about the new midpoint. Fingers at x 100 and 200, the second moving to
  // 300: the midpoint goes from 150 to 200 and the zoom factor is 100 / 200 = 0.5.
  framing->PanBy(ToScreen(before), ToScreen(after));
  if (spreadBefore > 0.0f && spreadAfter > 0.0f)
    framing->ZoomBy(spreadBefore / spreadAfter, ToScreen(after));
}

void BoardGestures::Release(int64_t contact, Vec2 windowPoint) {
  // A pinch finger's lift stops here, since the router no longer holds its touch.
  if (pinch_.erase(contact) != 0)
    return;
  board_.erase(contact);
  router_->Move(contact, windowPoint);
  router_->Release(contact);
}

void BoardGestures::Wheel(float clicks, Vec2 windowPoint) {
  // Two clicks give 0.85 * 0.85 = 0.7225; one click back gives about 1.18.
  if (BoardCamera* framing = Framing(*scene_))
    framing->ZoomBy(std::pow(kWheelStep, clicks), ToScreen(windowPoint));
}

void BoardGestures::PanButton(bool down, Vec2 windowPoint) {
  panning_ = down && !FingerOnBoard() && !pinching();
  panAt_ = windowPoint;
}

void BoardGestures::PanMove(Vec2 windowPoint) {
  if (!panning_)
    return;
  // A finger landing ends the drag for good: it resumes only with a new button press.
  if (FingerOnBoard()) {
    panning_ = false;
    return;
  }
  if (BoardCamera* framing = Framing(*scene_))
    framing->PanBy(ToScreen(panAt_), ToScreen(windowPoint));
  panAt_ = windowPoint;
}

}  // namespace rf
