// Frame pacing.
#include "frontend/core/frame_pacer.h"

#include <algorithm>

namespace rf {

double FramePacer::Wait(double now, int targetFrameRate) {
  if (targetFrameRate <= 0) {
    deadline_ = now;
    return 0.0;
  }
  const double period = 1.0 / static_cast<double>(targetFrameRate);
  deadline_ += period;
  // At 60 frames a second a deadline 10 ms past is kept, so the next wait is shorter and the
  // rhythm holds.
  if (deadline_ < now - period)
    deadline_ = now;  // fell behind: start again from now
  return std::max(0.0, deadline_ - now);
}

void WaitUntil(double deadline, WaitClock& clock) {
  // Reads the clock afresh each pass, so an early wake just waits again.
  for (double left = deadline - clock.Now(); left > 0.0; left = deadline - clock.Now()) {
    if (left > kSpinMargin)
      clock.Sleep(left - kSpinMargin);
  }
}

}  // namespace rf
