// The script reader.
#include "session/script.h"

#include <cmath>
#include <optional>
#include <utility>

#include "platform/quoted_text.h"
#include "session/parse_number.h"

namespace rf {
namespace {

// Turns script text into events in frame order, or into the first error met. ParseScript cuts the
// text into lines, Words splits a line at blanks, and a single Reader checks the words and fills
// the event. The Reader remembers the last frame and which fingers are down, so each line is
// judged against those before it. Words returns views into the text, which must stay alive while
// they are used, and counts a carriage return as a blank so that Windows line ends read alike.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
      ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
      ++i;
    if (i > start)
      words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A finite number of pixels; "nan" and "inf" read as numbers but name no point.
std::optional<float> ScreenCoordinate(std::string_view word) {
  auto value = ParseNumber<float>(word);
  if (!value || !std::isfinite(*value))
    return std::nullopt;
  return value;
}

// One Reader serves a whole script, since its fields carry state from line to line. It keeps a
// view of the name and a reference to the bounds, so it must not outlive either.
struct Reader {
  std::string_view fileName;
  const ScriptBounds& bounds;
  int lineNumber = 0;
  long lastFrame = 1;
  bool fingerDown = false;
  bool secondDown = false;
  bool keyDown = false;

  ScriptError Error(const std::string& reason) const {
    return {ShownText(fileName) + ":" + std::to_string(lineNumber) + ": " + reason};
  }

  // The caller must have checked that a second word exists, because the first error quotes it.
  // Cells count from 0: a maze of 7 rows takes rows 0 to 6 and refuses 7. The event is changed
  // only once both numbers pass.
  std::optional<ScriptError> ReadCell(const std::vector<std::string_view>& w, ScriptEvent& e) {
    if (w.size() != 4)
      return Error("expected '" + std::string(w[1]) + " <row> <col>'");
    auto row = ParseNumber<int>(w[2]);
    auto col = ParseNumber<int>(w[3]);
    if (!row || !col)
      return Error("not a cell number: " + QuotedText(!row ? w[2] : w[3]));
    if (*row < 0 || *row >= bounds.rows || *col < 0 || *col >= bounds.cols) {
      return Error("cell (" + std::to_string(*row) + ", " + std::to_string(*col) +
                   ") is outside the " + std::to_string(bounds.rows) + " x " +
                   std::to_string(bounds.cols) + " maze");
    }
    e.row = *row;
    e.col = *col;
    return std::nullopt;
  }

  // Needs at least one word. An empty result means success; on an error the event may be half
  // filled, and ParseScript drops it.
  std::optional<ScriptError> Read(const std::vector<std::string_view>& w, ScriptEvent& e) {
    auto frame = ParseNumber<long>(w[0]);
    if (!frame)
      return Error("not a frame number: " + QuotedText(w[0]));
    if (*frame < 1)
      return Error("frame numbers start at 1");
    // Equal frames pass, so several events can share a frame: 5, 5, 8 is accepted and 5, 4 is
    // refused. RunSession::Step depends on this order.
    if (*frame < lastFrame) {
      return Error("frame " + std::to_string(*frame) + " comes after frame " +
                   std::to_string(lastFrame));
    }
    e.frame = lastFrame = *frame;
    if (w.size() < 2)
      return Error("missing event after the frame number");
    const std::string_view word = w[1];
    if (word == "down" || word == "move") {
      // The cell is checked before the finger's state, so a line wrong in both ways reports the
      // cell.
      if (auto error = ReadCell(w, e))
        return error;
      if (word == "down") {
        if (fingerDown)
          return Error("down while the finger is already down");
        fingerDown = true;
        e.action = ScriptAction::Down;
      } else {
        if (!fingerDown)
          return Error("move with no finger down");
        e.action = ScriptAction::Move;
      }
      return std::nullopt;
    }
    if (word == "up" || word == "cancel") {
      if (w.size() != 2)
        return Error("'" + std::string(word) + "' takes nothing more");
      if (!fingerDown)
        return Error(std::string(word) + " with no finger down");
      // Cancel frees the finger just as up does, so a new down may follow either.
      fingerDown = false;
      e.action = word == "up" ? ScriptAction::Up : ScriptAction::Cancel;
      return std::nullopt;
    }
    if (word == "second") {
      if (w.size() != 3 || (w[2] != "down" && w[2] != "up")) {
        return Error("expected 'second down' or 'second up'");
      }
      const bool down = w[2] == "down";
      // One comparison covers both mistakes, as each asks for the state the finger already has. An
      // "up" with no second finger down compares false with false and is refused. The primary
      // finger plays no part.
      if (down == secondDown) {
        return Error(down ? "second down while the second finger is down"
                          : "second up with no second finger down");
      }
      secondDown = down;
      e.action = down ? ScriptAction::SecondDown : ScriptAction::SecondUp;
      return std::nullopt;
    }
    if (word == "key") {
      if (w.size() != 4 || (w[3] != "down" && w[3] != "up"))
        return Error("expected 'key <name> down' or 'key <name> up'");
      auto key = KeyNamed(w[2]);
      if (!key) {
        return Error("unknown key " + QuotedText(w[2]) +
                     " (P, LEFT, RIGHT, UP, DOWN, ENTER or SPACE)");
      }
      e.key = *key;
      e.action = w[3] == "down" ? ScriptAction::KeyDown : ScriptAction::KeyUp;
      return std::nullopt;
    }
    if (word == "retry" || word == "hint") {
      if (w.size() != 2)
        return Error("'" + std::string(word) + "' takes nothing more");
      e.action = word == "retry" ? ScriptAction::Retry : ScriptAction::Hint;
      return std::nullopt;
    }
    if (word == "pointer") {
      if (w.size() != 4)
        return Error("expected 'pointer <x> <y>'");
      auto x = ScreenCoordinate(w[2]);
      auto y = ScreenCoordinate(w[3]);
      if (!x || !y)
        return Error("not a screen position: " + QuotedText(!x ? w[2] : w[3]));
      // The far edges count as inside, so x = 720 passes on a screen 720 wide. ScreenCoordinate
      // must have refused NaN already, since every one of these comparisons would be false for it
      // and let it through.
      if (*x < 0 || *y < 0 || *x > bounds.screen.x || *y > bounds.screen.y) {
        return Error("point is outside the screen");
      }
      e.action = ScriptAction::Pointer;
      e.point = {*x, *y};
      return std::nullopt;
    }
    return Error("unknown event " + QuotedText(word));
  }
};

// Both lookups read this one table, so a new entry works in both directions.
constexpr std::pair<std::string_view, Key> kKeyNames[] = {
    {"P", Key::P},       {"LEFT", Key::Left},   {"RIGHT", Key::Right}, {"UP", Key::Up},
    {"DOWN", Key::Down}, {"ENTER", Key::Enter}, {"SPACE", Key::Space},
};

}  // namespace

// The match is exact, case included: "LEFT" is found and "left" is not.
std::optional<Key> KeyNamed(std::string_view name) {
  for (const auto& [text, key] : kKeyNames) {
    if (name == text)
      return key;
  }
  return std::nullopt;
}

// A key without an entry gives an empty view.
std::string_view KeyName(Key key) {
  for (const auto& [text, named] : kKeyNames) {
    if (named == key)
      return text;
  }
  return {};
}

std::variant<std::vector<ScriptEvent>, ScriptError> ParseScript(std::string_view text,
                                                                std::string_view fileName,
                                                                const ScriptBounds& bounds) {
  std::vector<ScriptEvent> events;
  Reader reader{fileName, bounds};
  size_t start = 0;
  // The equality lets empty text, or the empty piece after a final newline, pass through as one
  // blank line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    const std::string_view line = text.substr(start, end - start);
    // Blank and comment lines are counted too, so errors show the number a text editor would.
    ++reader.lineNumber;
    start = end + 1;
    // Tested before comments are skipped, so a zero byte is refused even in a comment line.
    if (line.find('\0') != std::string_view::npos)
      return reader.Error("not a text line");
    const auto words = Words(line);
    // Words never yields an empty word, so front() is valid here. Only a line's first word can
    // start a comment: "5 retry # again" is refused for its extra words.
    if (words.empty() || words[0].front() == '#') {
      if (end == text.size())
        break;
      continue;
    }
    ScriptEvent event;
    event.line = reader.lineNumber;
    if (auto error = reader.Read(words, event))
      return *error;
    events.push_back(event);
    if (end == text.size())
      break;
  }
  return events;
}

}  // namespace rf
