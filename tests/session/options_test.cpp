// The command line: good values parse, bad ones get one clear line naming the option.
#include <gtest/gtest.h>

#include "session/options.h"

namespace rf {
namespace {

// Lets a test write a command line as plain literals. An empty list stands for a start without
// arguments, which is how the tests read the defaults.
std::variant<RunOptions, OptionError> Parse(std::initializer_list<const char*> args) {
  return ParseOptions(std::vector<std::string>(args.begin(), args.end()));
}

TEST(Options, GoodValuesParse) {
  // A value may follow its option as the next argument or after an equals sign, as --frames=10
  // does. A lone dash is taken as the value of --log, not as another option.
  auto parsed = Parse({"--headless", "--seed", "42", "--frames=10", "--rows", "9", "--cols", "11",
                       "--log", "-", "--state", "out.json", "--autoplay=cross", "--data-dir", "d"});
  ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed));
  const RunOptions& o = std::get<RunOptions>(parsed);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.frames, 10);
  EXPECT_EQ(o.rows, 9);
  EXPECT_EQ(o.cols, 11);
  EXPECT_EQ(o.logPath, "-");
  EXPECT_EQ(o.statePath, "out.json");
  EXPECT_EQ(o.autoplay, AutoplayMode::Cross);
  EXPECT_EQ(o.dataDir, "d");
  // Without a mode after an equals sign, --autoplay still turns the player on, with the shortest
  // path.
  EXPECT_EQ(std::get<RunOptions>(Parse({"--autoplay"})).autoplay, AutoplayMode::Shortest);
  EXPECT_EQ(std::get<RunOptions>(Parse({})).frames, 600);
}

TEST(Options, TheScreenIsCssPixelsAndADensity) {
  struct Case {
    const char* value;
    int width, height;
    float density;
  };
  // The densities are exact in binary, so the products can be compared without a tolerance. 412 at
  // 2.625 gives 1081.5 and is expected unrounded. The last case sits on the limits: 100 is
  // accepted where 99 is refused below, and 8192 at 2 makes exactly 16384 screen pixels, which is
  // not yet too many.
  const Case cases[] = {{"390x844@3", 390, 844, 3.0f},
                        {"1920x1080", 1920, 1080, 1.0f},
                        {"412x915@2.625", 412, 915, 2.625f},
                        {"100x8192@2", 100, 8192, 2.0f}};
  for (const Case& c : cases) {
    auto parsed = Parse({"--screen", c.value});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed)) << c.value;
    const ScreenOption& screen = std::get<RunOptions>(parsed).screen;
    EXPECT_EQ(screen.width, c.width) << c.value;
    EXPECT_EQ(screen.height, c.height) << c.value;
    EXPECT_EQ(screen.density, c.density) << c.value;
    EXPECT_EQ(screen.pixelWidth(), static_cast<float>(c.width) * c.density) << c.value;
  }
  // Copied rather than bound by reference, because the parsed options are a temporary that is gone
  // at the end of this statement.
  const ScreenOption fallback = std::get<RunOptions>(Parse({})).screen;
  EXPECT_EQ(fallback.pixelWidth(), 720.0f);
  EXPECT_EQ(fallback.pixelHeight(), 1280.0f);
}

TEST(Options, BadValuesNameTheOptionAndTheReason) {
  struct Case {
    std::vector<const char*> args;
    const char* expected;  // a part of the message
  };
  // Similar mistakes get different reasons. An option with nothing after it has a missing value,
  // while --state= has an empty one. A frame count of -5 is a whole number out of range, but a
  // seed has no sign, so -1 is not a number for it at all. 4294967296 is two to the power of 32,
  // one more than 32 bits can hold.
  const Case cases[] = {
      {{"--bogus"}, "--bogus: unknown option"},
      {{"--seed"}, "--seed: missing value"},
      {{"--seed", "abc"}, "--seed: not a whole number"},
      {{"--seed", "-1"}, "--seed: not a whole number"},
      {{"--seed", "99999999999999999999999"}, "--seed: not a whole number"},
      {{"--frames", "-5"}, "--frames: -5 is out of range"},
      {{"--frames", "1e3"}, "--frames: not a whole number"},
      {{"--frames", "99999999999"}, "--frames: 99999999999 is out of range"},
      {{"--rows", "2"}, "--rows: 2 is out of range"},
      {{"--cols", "4"}, "--cols: 4 is out of range"},
      {{"--cols", ""}, "--cols: not a whole number"},
      {{"--rows", "1001", "--cols", "1001"}, "too large"},
      {{"--log"}, "--log: missing value"},
      {{"--state="}, "--state: empty value"},
      {{"--autoplay=fast"}, "--autoplay: unknown mode"},
      {{"--headless=yes"}, "--headless: takes no value"},
      {{"--set", "Coins"}, "--set: expected KEY=VALUE"},
      {{"--set", "Coins=x"}, "--set: not a 32-bit whole number"},
      {{"--set", "Coins=4294967296"}, "--set: not a 32-bit whole number"},
      {{"--set", "=5"}, "--set: not a valid settings key"},
      {{"--screen"}, "--screen: missing value"},
      {{"--screen", "390"}, "--screen: expected WIDTHxHEIGHT[@DENSITY]"},
      {{"--screen", "390@3x844"}, "--screen: expected WIDTHxHEIGHT[@DENSITY]"},
      {{"--screen", "x844"}, "--screen: not a whole number"},
      {{"--screen", "390x"}, "--screen: not a whole number"},
      {{"--screen", "390.5x844"}, "--screen: not a whole number"},
      {{"--screen", "99x844"}, "--screen: 99 is out of range"},
      {{"--screen", "390x9000"}, "--screen: 9000 is out of range"},
      {{"--screen", "390x844@"}, "--screen: density is not a number"},
      {{"--screen", "390x844@0.1"}, "--screen: density is not a number"},
      {{"--screen", "390x844@nan"}, "--screen: density is not a number"},
      {{"--screen", "390x844@3@3"}, "--screen: density is not a number"},
      {{"--screen", "8000x8000@4"}, "more than 16384 screen pixels"},
  };
  for (const Case& c : cases) {
    auto parsed = ParseOptions(std::vector<std::string>(c.args.begin(), c.args.end()));
    // Stops the test here when bad arguments were accepted, since taking the error out of the
    // variant below would throw.
    ASSERT_TRUE(std::holds_alternative<OptionError>(parsed)) << c.expected;
    const std::string& message = std::get<OptionError>(parsed).message;
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << "one line";
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the message begins with the program's name.
    EXPECT_EQ(message.rfind("railflow: ", 0), 0u) << message;
  }
}

// A value from a web address or a shell can hold any bytes: the refusal shows it escaped and
// cut, on one line a terminal or a page can show as it is.
TEST(Options, RefusedValuesAreShownPrintableAndShort) {
  // Far longer than the 80 characters a message shows, so the cut and the three dots after it must
  // appear.
  const std::string longValue(5000, '7');
  struct Case {
    std::vector<std::string> args;
    std::string expected;  // the whole message
  };
  // The arguments hold real bytes, while the raw strings hold the escapes as text: one byte of
  // value 1 is expected as the four characters \x01. A quote is escaped because the value is shown
  // between quotes, and a backslash is doubled so that a typed one can't be taken for the start of
  // an escape. Bytes outside ASCII are escaped one by one, so a two-byte UTF-8 letter shows as two
  // escapes.
  const Case cases[] = {
      {{"--rows", "\x01"}, R"(railflow: --rows: not a whole number: '\x01')"},
      {{"--cols", "9\n--seed 1"}, R"(railflow: --cols: not a whole number: '9\n--seed 1')"},
      {{"--seed", "\x1b[2J"},
       R"(railflow: --seed: not a whole number from 0 to 18446744073709551615: '\x1b[2J')"},
      {{"--autoplay=it's"},
       R"(railflow: --autoplay: unknown mode 'it\x27s' (use shortest or cross))"},
      {{"--set", "Coins=\\7"}, R"(railflow: --set: not a 32-bit whole number: '\\7')"},
      {{"--frames", "\xc3\xa9"}, R"(railflow: --frames: not a whole number: '\xc3\xa9')"},
      {{"--rows", longValue},
       "railflow: --rows: not a whole number: '" + longValue.substr(0, 80) + "...'"},
      {{"--autoplay=" + std::string(3000, 'x')},
       "railflow: --autoplay: unknown mode '" + std::string(80, 'x') +
           "...' (use shortest or cross)"},
  };
  for (const Case& c : cases) {
    auto parsed = ParseOptions(c.args);
    ASSERT_TRUE(std::holds_alternative<OptionError>(parsed)) << c.expected;
    // The whole message is compared, so a change to its wording, its quotes or the length of the
    // cut fails here.
    EXPECT_EQ(std::get<OptionError>(parsed).message, c.expected);
  }
}

}  // namespace
}  // namespace rf
