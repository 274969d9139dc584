// Frame timing of the window: when the next frame starts.
#pragma once

namespace rf {

// Deadline pacing to a target frame rate: frames start one period apart; a loop that falls more
// than a period behind starts again from now rather than racing to catch up.
class FramePacer {
 public:
  void Reset(double now) { deadline_ = now; }
  // Seconds to wait from `now` until the next frame may start (0 when it is already due).
  // A target of zero or less means as fast as possible.
  double Wait(double now, int targetFrameRate);
  double deadline() const { return deadline_; }

 private:
  double deadline_ = 0.0;
};

}  // namespace rf
