// Touch synthesis.
#include "platform/touch_driver.h"

namespace rf {

// Lifted touches go first, so a deferred touch of the same finger never sits beside its old entry.
// Deferred touches are added after the phase reset, or their Began would turn into Stationary
// before a frame saw it.
void TouchDriver::BeginFrame() {
  auto& touches = input_->touches;
  std::erase_if(touches, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
  });
  for (Touch& t : touches)
    t.phase = TouchPhase::Stationary;
  for (const Touch& t : deferred_) {
    touches.push_back(t);
    if (t.fingerId == kPrimary)
      input_->pointer = t.position;
  }
  deferred_.clear();
}

Touch* TouchDriver::Find(int finger) {
  for (Touch& t : input_->touches) {
    if (t.fingerId == finger)
      return &t;
  }
  return nullptr;
}

const Touch* TouchDriver::Find(int finger) const {
  for (const Touch& t : input_->touches) {
    if (t.fingerId == finger)
      return &t;
  }
  return nullptr;
}

// A deferred finger counts as down even though the touch list still shows its earlier touch as
// ended.
bool TouchDriver::IsDown(int finger) const {
  for (const Touch& d : deferred_) {
    if (d.fingerId == finger)
      return true;
  }
  const Touch* t = Find(finger);
  return t != nullptr && t->phase != TouchPhase::Ended && t->phase != TouchPhase::Cancelled;
}

void TouchDriver::Down(int finger, Vec2 position) {
  Touch* t = Find(finger);
  if (t != nullptr && (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Cancelled)) {
    // The ended entry stays for this frame and the new touch waits for BeginFrame, which also
    // moves the pointer then. Erasing first keeps one waiting touch per finger.
    std::erase_if(deferred_, [finger](const Touch& d) { return d.fingerId == finger; });
    deferred_.push_back({finger, position, TouchPhase::Began});
    return;
  }
  if (t == nullptr) {
    input_->touches.push_back({finger, position, TouchPhase::Began});
  } else {
    *t = {finger, position, TouchPhase::Began};
  }
  if (finger == kPrimary)
    input_->pointer = position;
}

void TouchDriver::Move(int finger, Vec2 position) {
  // The waiting touch is looked up first: Find would return the finger's ended entry, and setting
  // Moved on it would hide the lift.
  for (Touch& d : deferred_) {
    if (d.fingerId == finger) {
      d.position = position;
      return;
    }
  }
  Touch* t = Find(finger);
  if (t == nullptr)
    return;
  t->position = position;
  // A finger that lands and moves within one frame stays Began, at its newest position.
  if (t->phase != TouchPhase::Began)
    t->phase = TouchPhase::Moved;
  if (finger == kPrimary)
    input_->pointer = position;
}

void TouchDriver::Up(int finger) {
  // A touch shorter than the rest of a frame that already saw a lift is dropped.
  if (std::erase_if(deferred_, [finger](const Touch& d) { return d.fingerId == finger; }) > 0) {
    return;
  }
  if (Touch* t = Find(finger))
    t->phase = TouchPhase::Ended;
}

void TouchDriver::Cancel(int finger) {
  // Dropping a waiting touch leaves the earlier entry's Ended phase alone, so that lift isn't
  // turned into a cancel.
  if (std::erase_if(deferred_, [finger](const Touch& d) { return d.fingerId == finger; }) > 0) {
    return;
  }
  if (Touch* t = Find(finger))
    t->phase = TouchPhase::Cancelled;
}

namespace {

// Presses nobody takes are dropped past a bound, so a driver that never asks keeps no backlog.
constexpr size_t kMaxKeptPresses = 64;

}  // namespace

void TouchDriver::SetKey(Key key, bool held) {
  // The old state must be read before SetKey below changes it; a key already held adds no press.
  // With 64 presses kept, a new one is dropped but the held state still changes.
  if (held && !input_->GetKey(key) && presses_.size() < kMaxKeptPresses)
    presses_.push_back(key);
  input_->SetKey(key, held);
}

void TouchDriver::RepeatKey(Key key) {
  if (input_->GetKey(key) && presses_.size() < kMaxKeptPresses)
    presses_.push_back(key);
}

void TouchDriver::Hover(Vec2 position) {
  input_->pointer = position;
}

void TouchDriver::Rescale(Vec2 factor) {
  const auto scaled = [factor](Vec2 p) { return Vec2{p.x * factor.x, p.y * factor.y}; };
  for (Touch& t : input_->touches)
    t.position = scaled(t.position);
  // Waiting touches enter the list next frame with their stored position, so they need the new
  // scale too.
  for (Touch& d : deferred_)
    d.position = scaled(d.position);
  input_->pointer = scaled(input_->pointer);
}

}  // namespace rf
