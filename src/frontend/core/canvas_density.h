// How many pixels the page draws per CSS pixel.
#pragma once

#include <vector>

namespace rf {

// The canvas's pixel density: the screen's, but never more than two pixels per CSS pixel (a
// third is not seen on a phone and costs more than twice the filling), and lowered a step while
// the frames come late, down to one pixel per CSS pixel. It does not climb back within a run: a
// device that was too slow once would be again, and every change resizes the canvas.
class CanvasDensity {
 public:
  static constexpr double kMax = 2.0;
  static constexpr double kStep = 0.25;
  static constexpr int kFramesJudged = 30;  // frame intervals judged together
  static constexpr double kLateSeconds = 1.5 / 60.0;
  static constexpr double kPauseSeconds = 0.25;  // longer gaps are pauses, not slow frames

  explicit CanvasDensity(double screenDensity = 1.0) { SetScreenDensity(screenDensity); }

  // The screen changed (moved to another one, zoomed): its density, capped, from scratch.
  void SetScreenDensity(double screenDensity);
  // Never more than `most` pixels per CSS pixel from now on, on this screen and any other (but
  // not below one, or the screen's own density when that is lower): a browser that draws WebGL
  // in software, where every pixel costs the processor, starts where late frames would take it.
  void LimitTo(double most);
  // The time from the last frame to this one. True when the density changed.
  bool AddFrameInterval(double seconds);

  double density() const { return density_; }
  double screenDensity() const { return screen_; }

 private:
  double screen_ = 1.0;
  double density_ = 1.0;
  double most_ = kMax;
  int warmUp_ = kFramesJudged;  // the first frames build fonts and shaders: not judged
  std::vector<double> intervals_;
};

// Whether the edges are smoothed by multisampling at this density: above 1.5 pixels per CSS
// pixel the pixels are fine enough, and sampling each of them four times costs too much.
inline bool MultisampledAt(double density) {
  return density <= 1.5;
}

}  // namespace rf
