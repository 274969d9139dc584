// How much game time a frame steps.
#pragma once

namespace rf {

// The longest step a real frame may take: after a stall (a dragged window, a debugger) the game
// carries on instead of jumping ahead.
inline constexpr float kMaxFrameStep = 0.1f;
// Recorded runs (a frame count or a script) and runs without a clock step exactly this much per
// frame.
inline constexpr float kFixedFrameStep = 1.0f / 60.0f;

// The game time a frame steps: the fixed step, or the real elapsed time clamped to
// [0, kMaxFrameStep].
float FrameStep(double elapsedSeconds, bool fixedStep);

}  // namespace rf
