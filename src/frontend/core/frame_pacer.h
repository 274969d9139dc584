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

// The clock a wait reads and the sleep it takes (the real ones in the window, fakes in tests).
class WaitClock {
 public:
  virtual ~WaitClock() = default;
  virtual double Now() = 0;
  virtual void Sleep(double seconds) = 0;  // may wake a little late, never much early
};

// How close to a deadline a wait stops sleeping: a sleep may wake this late, and the rest is
// spun. Spinning costs a processor, so it is kept short.
inline constexpr double kSpinMargin = 0.0005;

// Waits until `deadline`: sleeps to within kSpinMargin of it, then spins out the rest.
void WaitUntil(double deadline, WaitClock& clock);

}  // namespace rf
