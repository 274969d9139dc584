// Builds the frame's touches from finger events, the way a touch screen reports them: a touch
// begins, moves or stays, and ends or is cancelled; ended touches are gone the next frame.
#pragma once

#include <utility>
#include <vector>

#include "platform/input.h"

namespace rf {

class TouchDriver {
 public:
  static constexpr int kPrimary = 0;
  static constexpr int kSecond = 1;

  explicit TouchDriver(InputState& input) : input_(&input) {}

  // Call once before each frame's events: ended touches leave, the others become stationary.
  void BeginFrame();

  void Down(int finger, Vec2 position);
  void Move(int finger, Vec2 position);
  void Up(int finger);
  void Cancel(int finger);
  // A key goes down or up; each press (up to down) is also kept, in order, until taken.
  void SetKey(Key key, bool held);
  // A held key repeats (the system's auto-repeat): one more press, the key still down.
  void RepeatKey(Key key);
  // The keys pressed since the last call, in the order they went down: a press and release
  // within one frame still counts.
  std::vector<Key> TakePresses() { return std::exchange(presses_, {}); }
  // Moves the pointer with no touch (a mouse hovering).
  void Hover(Vec2 position);
  // The screen's pixels changed size: every touch and the pointer, each coordinate times
  // `factor`, stay where they were on the glass. Phases are kept (a finger held still has not
  // moved).
  void Rescale(Vec2 factor);

  bool IsDown(int finger) const;

 private:
  Touch* Find(int finger);
  const Touch* Find(int finger) const;
  InputState* input_;
  // A finger that touched again in the frame it lifted: its new touch begins next frame, so the
  // lift is still seen as one.
  std::vector<Touch> deferred_;
  std::vector<Key> presses_;
};

}  // namespace rf
