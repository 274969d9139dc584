// Frame steps.
#include "session/frame_step.h"

#include <algorithm>

namespace rf {

// A fixed step ignores the measured time; otherwise 0.25 seconds steps 0.1 and a negative reading
// steps 0.
float FrameStep(double elapsedSeconds, bool fixedStep) {
  if (fixedStep)
    return kFixedFrameStep;
  return static_cast<float>(std::clamp(elapsedSeconds, 0.0, static_cast<double>(kMaxFrameStep)));
}

}  // namespace rf
