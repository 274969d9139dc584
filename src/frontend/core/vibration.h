// The page's answer by touch on a phone: a short vibration for a refused move, a coin, a win and
// a loss, off when the sound is muted.
#pragma once

#include <vector>

#include "frontend/core/sound_watcher.h"

namespace rf {

// The vibration for a frame's cues, as the browser takes it: milliseconds on, off, on, ...;
// empty when nothing that is felt happened or the volume is 0 (muted). One pattern a frame: the
// level's end outweighs a refused move, which outweighs a coin taken in the same frame.
std::vector<int> VibrationFor(const SoundCues& cues, int volume);

}  // namespace rf
