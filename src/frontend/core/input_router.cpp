// Pointer contacts to touches.
#include "frontend/core/input_router.h"

namespace rf {

Vec2 WindowToScreen(Vec2 windowPoint, Vec2 windowSize, Vec2 screenSize) {
  const float sx = windowSize.x > 0.0f ? screenSize.x / windowSize.x : 1.0f;
  const float sy = windowSize.y > 0.0f ? screenSize.y / windowSize.y : 1.0f;
  return {windowPoint.x * sx, windowPoint.y * sy};
}

void InputRouter::SetViewport(Vec2 windowSize, Vec2 screenSize) {
  const Vec2 before = ToScreen({1.0f, 1.0f});
  windowSize_ = windowSize;
  screenSize_ = screenSize;
  const Vec2 after = ToScreen({1.0f, 1.0f});
  if (after != before && before.x > 0.0f && before.y > 0.0f)
    touches_->Rescale({after.x / before.x, after.y / before.y});
}

Vec2 InputRouter::ToScreen(Vec2 windowPoint) const {
  return WindowToScreen(windowPoint, windowSize_, screenSize_);
}

int InputRouter::FreeFinger() const {
  for (int finger = TouchDriver::kPrimary;; ++finger) {
    bool taken = false;
    for (const auto& [key, contact] : contacts_)
      taken = taken || contact.finger == finger;
    // A finger held by another source (the built-in player) is not free either.
    if (!taken && !touches_->IsDown(finger))
      return finger;
  }
}

void InputRouter::Press(int64_t key, Vec2 windowPoint, bool overControls) {
  if (Holds(key))
    Release(key);  // a lost release: end the old contact first
  Contact contact;
  if (!overControls) {
    contact.finger = FreeFinger();
    touches_->Down(contact.finger, ToScreen(windowPoint));
  }
  contacts_[key] = contact;
}

void InputRouter::Move(int64_t key, Vec2 windowPoint) {
  auto it = contacts_.find(key);
  // A mouse moving with no button down is not a finger on the board: the pointer stays where
  // the last touch was, as on a touch screen (the rails placer samples the pointer every step,
  // so a hovering pointer would lay rail).
  if (it == contacts_.end())
    return;
  if (it->second.finger >= 0)
    touches_->Move(it->second.finger, ToScreen(windowPoint));
}

void InputRouter::Release(int64_t key) {
  auto it = contacts_.find(key);
  if (it == contacts_.end())
    return;
  if (it->second.finger >= 0)
    touches_->Up(it->second.finger);
  contacts_.erase(it);
}

void InputRouter::Hover(Vec2 windowPoint) {
  for (const auto& [key, contact] : contacts_) {
    if (contact.finger >= 0)
      return;  // a finger on the board owns the pointer
  }
  touches_->Hover(ToScreen(windowPoint));
}

void InputRouter::CancelAll() {
  for (const auto& [key, contact] : contacts_) {
    if (contact.finger >= 0)
      touches_->Cancel(contact.finger);
  }
  contacts_.clear();
}

void InputRouter::Cancel(int64_t key) {
  auto it = contacts_.find(key);
  if (it == contacts_.end())
    return;
  if (it->second.finger >= 0)
    touches_->Cancel(it->second.finger);
  contacts_.erase(it);
}

std::optional<int> InputRouter::FingerOf(int64_t key) const {
  auto it = contacts_.find(key);
  if (it == contacts_.end() || it->second.finger < 0)
    return std::nullopt;
  return it->second.finger;
}

}  // namespace rf
