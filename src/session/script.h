// Scripted input: a finger's events, frame by frame, read from a text file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/input.h"
#include "platform/math.h"

namespace rf {

enum class ScriptAction {
  Down,
  Move,
  Up,
  Cancel,
  SecondDown,
  SecondUp,
  KeyDown,
  KeyUp,
  Pointer,
  Retry,
  Hint,
};

struct ScriptEvent {
  long frame = 1;  // the frame in which the event is seen; the first frame is 1
  ScriptAction action = ScriptAction::Down;
  int row = 0;  // Down and Move: the cell the finger is over
  int col = 0;
  Vec2 point;        // Pointer: screen pixels, origin top left
  Key key = Key::P;  // KeyDown and KeyUp
  int line = 0;
};

struct ScriptError {
  std::string message;  // "FILE:LINE: reason"
};

struct ScriptBounds {
  int rows = 7;
  int cols = 7;
  Vec2 screen{720.0f, 1280.0f};
};

// A key as script lines name it (P, LEFT, RIGHT, UP, DOWN, ENTER, SPACE), and back.
std::optional<Key> KeyNamed(std::string_view name);
std::string_view KeyName(Key key);

// Reads a script; blank lines and lines starting with # are ignored.
std::variant<std::vector<ScriptEvent>, ScriptError> ParseScript(std::string_view text,
                                                                std::string_view fileName,
                                                                const ScriptBounds& bounds);

}  // namespace rf
