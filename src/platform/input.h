// The input model the game reads: touches with phases, the pointer, keys held.
#pragma once

#include <array>
#include <vector>

#include "platform/math.h"

namespace rf {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
  int fingerId = 0;
  Vec2 position;  // screen pixels, origin at the top left
  TouchPhase phase = TouchPhase::Began;
};

// P lets the drill drive with a finger down; the arrows and Enter play the board without a
// finger; Space fast-forwards the vehicles.
enum class Key { P, Left, Right, Up, Down, Enter, Space, Count };

// What the player is doing in the current frame; the front end or a script fills it in.
struct InputState {
  std::vector<Touch> touches;
  // Where the pointer is, or where the last finger was; it stays after the finger lifts.
  Vec2 pointer;
  std::array<bool, static_cast<size_t>(Key::Count)> keys{};

  int touchCount() const { return static_cast<int>(touches.size()); }
  bool GetKey(Key key) const { return keys[static_cast<size_t>(key)]; }
  void SetKey(Key key, bool held) { keys[static_cast<size_t>(key)] = held; }
};

}  // namespace rf
