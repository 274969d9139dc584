// The board played by keys: an arrow lays the path one cell on from the chain's head, Enter lifts.
// The keys hold a finger of their own and move it onto the neighbouring cell's point on the
// screen, so the rails placer takes or refuses each step exactly as it does a finger's.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/scene.h"
#include "platform/touch_driver.h"
#include "session/autoplayer.h"

namespace rf {

// The neighbour of `from` that lies toward `key` (an arrow) as the screen shows the board: the
// one whose projected centre is most nearly that way from `from`'s. None for other keys, or
// without a camera.
std::optional<Cell> NeighbourOnScreen(const Scene& scene, Cell from, Key key);

class KeyboardPlayer {
 public:
  // Plays the presses of the coming frame, in order, then keeps the finger it holds over its
  // cell however the camera has moved. A press waits while the placer has not yet seen the
  // finger's last move (a frame may run no physics step), so quick presses are never skipped.
  void BeforeFrame(Scene& scene, TouchDriver& touches, const std::vector<Key>& presses);
  // Whether the keys hold the primary finger down now.
  bool holdsFinger() const { return fingerCell_.has_value(); }

 private:
  bool MovePending(const Scene& scene) const;
  void Play(Scene& scene, TouchDriver& touches, Key key);
  void StepToward(Scene& scene, TouchDriver& touches, Key arrow);
  void KeepOnCell(const Scene& scene, TouchDriver& touches) const;

  std::deque<Key> waiting_;
  std::optional<Cell> fingerCell_;  // the cell the held finger was last sent to
  int64_t movedAtStep_ = -1;        // the physics step count when it was sent there
  // The finger touched again in the frame it lifted: it lands only at the next frame's start.
  bool landsNextFrame_ = false;
};

}  // namespace rf
