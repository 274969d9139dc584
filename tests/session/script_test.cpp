// The script reader: events in order, and one line naming the file and line for each fault.
#include <gtest/gtest.h>

#include "session/script.h"

namespace rf {
namespace {

// Feeds short scripts to ParseScript and checks the variant that comes back: a vector of
// ScriptEvent when the whole text reads, or a ScriptError when a line is at fault. Good scripts
// are compared event by event, in the order of their lines. Faulty ones are compared by the start
// of the message. Each parse stands alone, so the cases share no state and can be reordered or
// extended freely.
TEST(Script, ReadsEveryKindOfEvent) {
  const char* text =
      "# a comment\n"
      "\n"
      "1 down 0 3\n"
      "4 move 1 3\n"
      "4 key P down\n"
      "6 second down\n"
      "7 second up\n"
      "8 up\n"
      "9 pointer 10.5 20\n"
      "9 key P up\n"
      "10 down 1 3\n"
      "11 cancel\n"
      "12 retry\n"
      "12 hint";
  auto parsed = ParseScript(text, "s.txt", {});
  // The streamed std::get runs only when the assertion fails, and then the variant holds the
  // ScriptError, so it cannot throw.
  ASSERT_TRUE(std::holds_alternative<std::vector<ScriptEvent>>(parsed))
      << std::get<ScriptError>(parsed).message;
  const auto& events = std::get<std::vector<ScriptEvent>>(parsed);
  // The script has to be legal as well as complete: move, up and cancel each need a finger down,
  // which is why a second down stands before the cancel. Frames may repeat, as 4, 9 and 12 do, but
  // not go back.
  const std::vector<ScriptAction> actions = {
      ScriptAction::Down,     ScriptAction::Move,   ScriptAction::KeyDown, ScriptAction::SecondDown,
      ScriptAction::SecondUp, ScriptAction::Up,     ScriptAction::Pointer, ScriptAction::KeyUp,
      ScriptAction::Down,     ScriptAction::Cancel, ScriptAction::Retry,   ScriptAction::Hint};
  // Fatal, because the loop and the fixed indices below would read past the end of a shorter
  // vector.
  ASSERT_EQ(events.size(), actions.size());
  for (size_t i = 0; i < actions.size(); ++i)
    EXPECT_EQ(events[i].action, actions[i]) << i;
  EXPECT_EQ(events[1].frame, 4);
  EXPECT_EQ(events[1].row, 1);
  EXPECT_EQ(events[1].col, 3);
  EXPECT_EQ(events[1].line, 4);
  EXPECT_EQ(events[6].point, (Vec2{10.5f, 20.0f}));
}

TEST(Script, ReadsEveryKey) {
  struct Case {
    const char* line;
    Key key;
    ScriptAction action;
  };
  // Names are upper case, and a key may go up with no down before it, unlike a finger. The last
  // row mixes double spaces, a tab and a trailing space to show that they only separate words.
  const Case cases[] = {
      {"3 key P down", Key::P, ScriptAction::KeyDown},
      {"3 key LEFT down", Key::Left, ScriptAction::KeyDown},
      {"3 key RIGHT up", Key::Right, ScriptAction::KeyUp},
      {"3 key UP down", Key::Up, ScriptAction::KeyDown},
      {"3 key DOWN up", Key::Down, ScriptAction::KeyUp},
      {"3 key ENTER down", Key::Enter, ScriptAction::KeyDown},
      {"3  key\tSPACE   up ", Key::Space, ScriptAction::KeyUp},
  };
  for (const Case& c : cases) {
    auto parsed = ParseScript(c.line, "s.txt", {});
    ASSERT_TRUE(std::holds_alternative<std::vector<ScriptEvent>>(parsed)) << c.line;
    const auto& events = std::get<std::vector<ScriptEvent>>(parsed);
    ASSERT_EQ(events.size(), 1u) << c.line;
    EXPECT_EQ(events[0].frame, 3) << c.line;
    EXPECT_EQ(events[0].key, c.key) << c.line;
    EXPECT_EQ(events[0].action, c.action) << c.line;
  }
}

TEST(Script, FaultsNameTheFileLineAndReason) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"1 jump", "s.txt:1: unknown event 'jump'"},
      {"x down 0 3", "s.txt:1: not a frame number"},
      {"0 down 0 3", "s.txt:1: frame numbers start at 1"},
      {"-3 down 0 3", "s.txt:1: frame numbers start at 1"},
      {"1 down 0 3\n\n# c\n5 move 1 x", "s.txt:4: not a cell number: 'x'"},
      {"1 down 7 3", "s.txt:1: cell (7, 3) is outside the 7 x 7 maze"},
      {"1 down -1 3", "s.txt:1: cell (-1, 3) is outside"},
      {"1 down 0", "s.txt:1: expected 'down <row> <col>'"},
      {"5 down 0 3\n4 up", "s.txt:2: frame 4 comes after frame 5"},
      {"1 up", "s.txt:1: up with no finger down"},
      {"1 cancel", "s.txt:1: cancel with no finger down"},
      {"1 move 1 3", "s.txt:1: move with no finger down"},
      {"1 down 0 3\n2 down 1 3", "s.txt:2: down while the finger is already down"},
      {"1 second up", "s.txt:1: second up with no second finger down"},
      {"1 key Q down", "s.txt:1: unknown key 'Q'"},
      {"1 key left down", "s.txt:1: unknown key 'left'"},
      {"1 key RETURN down", "s.txt:1: unknown key 'RETURN'"},
      {"1 key LEFT", "s.txt:1: expected 'key <name> down' or 'key <name> up'"},
      {"1 key SPACE held", "s.txt:1: expected 'key <name> down' or 'key <name> up'"},
      {"1 key ENTER down now", "s.txt:1: expected 'key <name> down' or 'key <name> up'"},
      {"1 pointer 1 nan", "s.txt:1: not a screen position"},
      {"1 pointer 9999 1", "s.txt:1: point is outside the screen"},
      {"1 up extra", "s.txt:1: 'up' takes nothing more"},
      {"1 retry now", "s.txt:1: 'retry' takes nothing more"},
      {"1 hint 3", "s.txt:1: 'hint' takes nothing more"},
      {"99999999999999999999 up", "s.txt:1: not a frame number"},
  };
  for (const Case& c : cases) {
    auto parsed = ParseScript(c.text, "s.txt", {});
    ASSERT_TRUE(std::holds_alternative<ScriptError>(parsed)) << c.text;
    const std::string& message = std::get<ScriptError>(parsed).message;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // An expected text may therefore stop early, as the one for row -1 does.
    EXPECT_EQ(message.rfind(c.expected, 0), 0u) << message;
  }
}

}  // namespace
}  // namespace rf
