// Switching the game to the first maze of another seed in the middle of a run (the menu's daily
// maze): the board then holds exactly the maze a run started with that seed shows first.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/random.h"
#include "platform/scene.h"

namespace rf {

// Builds the first maze of `seed` in place of the current level at once: the level is cleared as
// at a level's end, the shared random source is seeded, and two fresh mazes are built in a row,
// the second in place of the first, as the lifecycle's first frame does. Nothing without a
// lifecycle.
void StartFirstMazeOf(Scene& scene, uint64_t seed);
// Builds the maze of the level that began with the shared random source in `start` (a fresh
// build, as every level after a win or a loss is), in place of the current level at once, the
// same way: the first of the two mazes is built from whatever state the source is in, the second,
// the one that stays, from `start`.
void StartMazeFrom(Scene& scene, const Random::State& start);

// Holds a switch asked for while a level's end is pending (the 4-second wait after a win or a
// loss, whose next maze would replace the switched one) until that next maze is built.
class MazeSwitch {
 public:
  // Watches the lifecycle's maze starts; call once the scene is assembled.
  void Watch(Scene& scene);
  void Request(uint64_t seed) { requested_ = seed; }
  bool pending() const { return requested_.has_value(); }
  // Makes the switch asked for unless a level's end is pending; called again after every frame
  // until it has switched. True when it switched.
  bool SwitchIfReady(Scene& scene);

 private:
  std::optional<uint64_t> requested_;
  // Levels won and lost when the last maze started: more now means the next maze is coming.
  std::shared_ptr<long> outcomesAtStart_ = std::make_shared<long>(0);
};

}  // namespace rf
