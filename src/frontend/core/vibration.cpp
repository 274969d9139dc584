// Vibration patterns.
#include "frontend/core/vibration.h"

namespace rf {

// Tests the cues in falling order of weight and returns at the first one set, a win before a loss.
std::vector<int> VibrationFor(const SoundCues& cues, int volume) {
  if (volume <= 0)
    return {};
  if (cues.win)
    return {40, 60, 40, 60, 80};
  if (cues.loss)
    return {160};
  if (cues.refused)
    return {30};
  if (cues.coin)
    return {15};
  return {};
}

}  // namespace rf
