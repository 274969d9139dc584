// How finely the window draws the board: on a processor too slow for the screen's pixels the
// scene is drawn smaller and stretched to the window (the controls stay sharp), and drawn finely
// again once frames have kept time for a while.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace rf {

class RenderScale {
 public:
  // The share of the window's width and height the scene is drawn at, finest first.
  static constexpr std::array<float, 5> kSteps{1.0f, 0.85f, 0.72f, 0.6f, 0.5f};
  // Frames are judged in windows of this many; this many late ones in a window draw coarser.
  static constexpr int kWindow = 60;
  static constexpr int kLateToDrop = 6;
  // A frame is late when it began this much later than a period after the one before.
  static constexpr double kLateFactor = 1.25;
  // A frame this long is a hitch (a level being built, the window moved), not slowness.
  static constexpr double kHitchSeconds = 0.25;
  // Frames in a row on time before the scene is drawn finer again; doubled, up to the most,
  // each time the finer scale proves too slow soon after it was tried.
  static constexpr int kFirstRise = 300;
  static constexpr int kMostRise = 4800;

  float scale() const { return pinned_ ? *pinned_ : kSteps[step_]; }
  // A fixed scale from now on (a screenshot, a test); the frames no longer change it.
  void Pin(float scale) { pinned_ = scale; }
  // One frame began `interval` seconds after the one before, aiming at one every `period`
  // seconds. True when the scale changed.
  bool AddFrame(double interval, double period);

 private:
  bool Drop();
  bool Rise();

  size_t step_ = 0;
  int frames_ = 0, late_ = 0;  // in the current window
  int onTime_ = 0;             // frames in a row
  int riseAfter_ = kFirstRise;
  int sinceRise_ = -1;  // frames since the last rise (-1: none yet)
  std::optional<float> pinned_;
};

// The scale a RAILFLOW_RENDER_SCALE value pins ("1", "0.5"), if it is one in (0, 1].
std::optional<float> ParseRenderScale(const char* text);

}  // namespace rf
