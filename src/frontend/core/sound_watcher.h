// What the player should hear after a frame, read from the scene without changing it.
#pragma once

#include <cstddef>
#include <optional>

#include "frontend/core/board_feedback.h"
#include "frontend/core/synth.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace rf {

// What happened in the last frame, as sounds.
struct SoundCues {
  bool coin = false;         // the coin count went up
  bool win = false;          // a level was won
  bool loss = false;         // a level was lost
  bool rail = false;         // the chain grew by a cell
  bool drillMoving = false;  // the drill drove (or did within the last few frames)
  bool waterMoving = false;  // the water ran (or did within the last few frames)
  bool refused = false;      // the finger moved onto a cell the chain cannot take
};

// Compares the scene after each frame with the one before. The first frame watched only takes
// the scene's measure: a game that starts with coins saved does not chime for them.
class SoundWatcher {
 public:
  SoundCues Watch(Scene& scene);

  // Frames a mover is still heard after it stops: the physics steps do not fall on every frame,
  // and a loop cut on each step that missed one would stutter.
  static constexpr int kHoldFrames = 8;
  // A move longer than this in one frame is a new level putting the piece back, not a drive.
  static constexpr float kJump = 1.0f;

 private:
  struct Mover {
    std::optional<Vec3> last;
    int heldFrames = 0;
    bool Moved(std::optional<Vec3> now);
  };
  struct Counts {
    int coins = 0;
    int won = 0;
    int lost = 0;
    std::size_t chain = 0;
  };
  static Counts CountsOf(Scene& scene);

  std::optional<Counts> last_;
  RefusalWatch refusals_;
  Mover drill_;
  Mover water_;
};

// Starts the one-shot sounds of `cues` and turns the loops on or off to match them.
void PlayCues(const SoundCues& cues, Mixer& mixer);

}  // namespace rf
