// --set KEY=VALUE: which values parse, and what a run then finds in the settings store.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "headless/runner.h"
#include "platform/sqlite_store.h"
#include "session/options.h"
#include "support/headless_run.h"

namespace rf {
namespace {

using Settings = std::vector<std::pair<std::string, int>>;

std::variant<RunOptions, OptionError> Parse(std::vector<std::string> args) {
  return ParseOptions(args);
}

// The settings are compared as an ordered list of pairs, so the order of the options and any
// repeated key count as part of the result.
TEST(SetOption, GoodValues) {
  struct Case {
    std::vector<std::string> args;
    Settings expected;
  };
  // The longest key that is accepted; the table of bad values has the same key with 129
  // characters.
  const std::string longKey(128, 'k');
  // The option's text is split at its first '=', also in the one-word form --set=Coins=5. Leading
  // zeros do not make a number octal: 007 is 7. A key given twice is kept twice, in order, since
  // parsing does not merge; the later value wins when the run stores them. The lowest value is
  // written as -2147483647 - 1 because the literal 2147483648 does not fit a 32-bit int.
  const Case cases[] = {
      {{"--set", "Coins=5"}, {{"Coins", 5}}},
      {{"--set=Coins=5"}, {{"Coins", 5}}},
      {{"--set", "Coins=0"}, {{"Coins", 0}}},
      {{"--set", "Coins=-3"}, {{"Coins", -3}}},
      {{"--set", "Coins=007"}, {{"Coins", 7}}},
      {{"--set", "Coins=2147483647"}, {{"Coins", 2147483647}}},
      {{"--set", "Coins=-2147483648"}, {{"Coins", -2147483647 - 1}}},
      {{"--set", "level_count=2", "--set", "Coins=1"}, {{"level_count", 2}, {"Coins", 1}}},
      {{"--set", "Coins=1", "--set", "Coins=9"}, {{"Coins", 1}, {"Coins", 9}}},
      {{"--set", "a.b-c_d:e/f!~=1"}, {{"a.b-c_d:e/f!~", 1}}},
      {{"--set", longKey + "=4"}, {{longKey, 4}}},
  };
  for (const Case& c : cases) {
    auto parsed = Parse(c.args);
    // An ASSERT, not an EXPECT: std::get on the next line would throw if the variant held the
    // error.
    ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed)) << c.args.back();
    EXPECT_EQ(std::get<RunOptions>(parsed).settings, c.expected) << c.args.back();
  }
}

TEST(SetOption, BadValuesNameTheOptionAndTheReason) {
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  // An option with nothing after it is a missing value, while an empty text after it is a value
  // without '='. "Coins==5" has the good key Coins and the bad value "=5", so the reason is the
  // number and not the key. The last numbers tried, 2147483648 and -2147483649, are one step
  // outside the 32-bit range on either side.
  const Case cases[] = {
      {{"--set"}, "missing value"},
      {{"--set", "Coins"}, "expected KEY=VALUE"},
      {{"--set", ""}, "expected KEY=VALUE"},
      {{"--set="}, "expected KEY=VALUE"},
      {{"--set", "=5"}, "not a valid settings key"},
      {{"--set", "my coins=5"}, "not a valid settings key"},
      {{"--set", "M\xc3\xbcnzen=5"}, "not a valid settings key"},
      {{"--set", "tab\tkey=5"}, "not a valid settings key"},
      {{"--set", std::string(129, 'k') + "=5"}, "not a valid settings key"},
      {{"--set", "Coins="}, "not a 32-bit whole number"},
      {{"--set", "Coins=+5"}, "not a 32-bit whole number"},
      {{"--set", "Coins= 5"}, "not a 32-bit whole number"},
      {{"--set", "Coins=5 "}, "not a 32-bit whole number"},
      {{"--set", "Coins=5.0"}, "not a 32-bit whole number"},
      {{"--set", "Coins=1e3"}, "not a 32-bit whole number"},
      {{"--set", "Coins=0x10"}, "not a 32-bit whole number"},
      {{"--set", "Coins==5"}, "not a 32-bit whole number"},
      {{"--set", "Coins=--5"}, "not a 32-bit whole number"},
      {{"--set", "Coins=2147483648"}, "not a 32-bit whole number"},
      {{"--set", "Coins=-2147483649"}, "not a 32-bit whole number"},
      {{"--set", "Coins=five"}, "not a 32-bit whole number"},
  };
  for (const Case& c : cases) {
    auto parsed = Parse(c.args);
    ASSERT_TRUE(std::holds_alternative<OptionError>(parsed)) << c.args.back();
    const std::string& message = std::get<OptionError>(parsed).message;
    // Found at position 0, so the message must begin with the program and the option; the reason
    // may stand anywhere after that.
    EXPECT_EQ(message.rfind("railflow: --set: ", 0), 0u) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
}

class SetOptionRun : public ::testing::Test {
 protected:
  // The body runs after all members are initialised, so `dir` can be used here although it is
  // declared further down.
  SetOptionRun() { std::filesystem::create_directories(dir / "data"); }

  std::string Run(std::vector<std::string> args) {
    // All runs of a test share this data folder, which is how a later run finds what an earlier
    // one stored. The state file is shared too, so Run returns its text.
    args.insert(args.end(),
                {"--seed", "3", "--frames", "2", "--data-dir", (dir / "data").string()});
    return testing::RunHeadlessState(std::move(args), dir / "state.json");
  }
  // What the data folder's database holds, written as a settings file.
  std::string StoreFile() {
    // Opens the database afresh after the run, so it shows what reached the disk and not what the
    // game held in memory. The text is compared whole in the test: a key too many fails it as well
    // as a wrong value.
    const auto all = SqliteSettingsStore(dir / "data", {}).All();
    return SerializeSettings(SettingsMap(all.begin(), all.end()));
  }
  testing::TempFolder folder{"railflow-set"};
  const std::filesystem::path& dir = folder.path();
};

TEST_F(SetOptionRun, StoredBeforeTheSceneLoadsAndKeptForLaterRuns) {
  // Coins is given twice to show that the last value wins, both in the scene's first state and in
  // the store. The key `extra` shows that negative values are stored too.
  const std::string state = Run({"--set", "Coins=1", "--set", "Coins=12", "--set", "extra=-4"});
  EXPECT_NE(state.find("\"coins\":12"), std::string::npos) << state;
  EXPECT_EQ(StoreFile(), "railflow-settings 1\nCoins=12\nextra=-4\n");
  // A later run without --set finds the same values, and a later --set replaces, never adds.
  EXPECT_NE(Run({}).find("\"coins\":12"), std::string::npos);
  // Only Coins is named here, so extra must still be -4 afterwards.
  EXPECT_NE(Run({"--set", "Coins=5"}).find("\"coins\":5"), std::string::npos);
  EXPECT_EQ(StoreFile(), "railflow-settings 1\nCoins=5\nextra=-4\n");
}

}  // namespace
}  // namespace rf
