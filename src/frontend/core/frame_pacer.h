// Frame timing of the window: how long each frame steps the game and when the next one starts.
#pragma once

namespace rf {

// The longest step a real frame may take: after a stall (a dragged window, a debugger) the game
// carries on instead of jumping ahead.
inline constexpr float kMaxFrameStep = 0.1f;
// Recorded runs (a frame count, a script or a screenshot) step exactly this much per frame.
inline constexpr float kFixedFrameStep = 1.0f / 60.0f;

// The game time a frame steps: the fixed step, or the real elapsed time clamped to
// [0, kMaxFrameStep].
float FrameStep(double elapsedSeconds, bool fixedStep);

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
