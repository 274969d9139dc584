// The real railflow binary given bad input: every option and script fault stops it with one line
// on standard error and exit status 2, before anything is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "headless/railflow_process.h"

namespace rf {
namespace {

namespace fs = std::filesystem;

// Runs the binary with one fault at a time. Paths given to it are relative and are looked for
// under `dir` afterwards.
class BadInput : public RailflowProcess {
 protected:
  // The fault is reported as one line holding `expected`, exit status 2, and neither the log
  // nor the state named before the fault is created.
  void ExpectRefused(std::vector<std::string> args, const std::string& expected) {
    // The common options go in front so that the faulty words come last: a bare --seed then ends
    // the command line and finds no following word to take as its value.
    args.insert(args.begin(), {"--headless", "--frames", "3", "--data-dir", "data", "--log",
                               "refused.log", "--state", "refused.json"});
    const ProcessResult r = Run(args);
    // The whole command line goes into each failure message, since one helper serves all rows of
    // the tables.
    std::string shown;
    for (const std::string& a : args)
      shown += a + " ";
    EXPECT_EQ(r.status, 2) << shown;
    // One newline, and that one at the very end, means a single complete line with no unfinished
    // text after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << "\n" << r.err;
    EXPECT_TRUE(r.err.ends_with("\n")) << shown;
    EXPECT_NE(r.err.find(expected), std::string::npos) << shown << "\n" << r.err;
    // The message belongs on standard error alone, so a caller reading standard output gets
    // nothing from a refused run.
    EXPECT_EQ(r.out, "") << shown;
    EXPECT_FALSE(fs::exists(dir / "refused.log")) << shown;
    EXPECT_FALSE(fs::exists(dir / "refused.json")) << shown;
    // The run must stop before it sets up a folder for saves as well, not just before its named
    // outputs.
    EXPECT_FALSE(fs::exists(dir / "xdg")) << shown;
  }
};

// A word of 200 letters is shown by its first 80.
const std::string kLongWord(200, 'z');
// The dots stand inside the closing quote: of 200 letters, 80 are kept and 120 give way to "...".
const std::string kLongWordShown = "'" + std::string(80, 'z') + "...'";

TEST_F(BadInput, EveryOptionFault) {
  // `expected` is only a part of the message, so a row can stop early, as "(4 to" does before the
  // upper limit.
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  // Numbers fail in two ways. 2147483648 is one more than the largest int, but can still be read,
  // so --frames calls it out of range; a number of 23 digits cannot be read at all and is "not a
  // whole number". The seed limit is 2^64 - 1, so 2^64 is the first one refused. 1001 is accepted
  // as a single side, but 1001 x 1001 is refused as a pair. A raw newline in an echoed word would
  // split the message in two, hence the expected backslash and n.
  const Case cases[] = {
      {{"--bogus"}, "railflow: --bogus: unknown option"},
      {{"-x"}, "railflow: -x: unknown option"},
      {{"headless"}, "railflow: headless: unknown option"},
      {{"--seed"}, "railflow: --seed: missing value"},
      {{"--seed", "abc"}, "railflow: --seed: not a whole number"},
      {{"--seed", "-1"}, "railflow: --seed: not a whole number"},
      {{"--seed", "+1"}, "railflow: --seed: not a whole number"},
      {{"--seed", "0x10"}, "railflow: --seed: not a whole number"},
      {{"--seed", "18446744073709551616"}, "railflow: --seed: not a whole number"},
      {{"--frames"}, "railflow: --frames: missing value"},
      {{"--frames", ""}, "railflow: --frames: not a whole number"},
      {{"--frames", "-1"}, "railflow: --frames: -1 is out of range"},
      {{"--frames", "2147483648"}, "railflow: --frames: 2147483648 is out of range"},
      {{"--frames", "99999999999999999999999"}, "railflow: --frames: not a whole number"},
      {{"--frames", "1.5"}, "railflow: --frames: not a whole number"},
      {{"--frames", " 5"}, "railflow: --frames: not a whole number"},
      {{"--rows"}, "railflow: --rows: missing value"},
      {{"--rows", "3"}, "railflow: --rows: 3 is out of range (4 to"},
      {{"--rows", "-7"}, "railflow: --rows: -7 is out of range"},
      {{"--rows", "1002"}, "railflow: --rows: 1002 is out of range"},
      {{"--cols", "4"}, "railflow: --cols: 4 is out of range"},
      {{"--cols", "-2147483649"}, "railflow: --cols: -2147483649 is out of range"},
      {{"--cols", "99999999999999999999999"}, "railflow: --cols: not a whole number"},
      {{"--rows", "1001", "--cols", "1001"}, "railflow: --rows/--cols: 1001 x 1001 is too large"},
      {{"--screen", "390x844@-3"}, "railflow: --screen: density is not a number from 0.5 to 8"},
      {{"--screen=390*844"}, "railflow: --screen: expected WIDTHxHEIGHT[@DENSITY]"},
      {{"--data-dir"}, "railflow: --data-dir: missing value"},
      {{"--data-dir="}, "railflow: --data-dir: empty value"},
      {{"--log="}, "railflow: --log: empty value"},
      {{"--state", ""}, "railflow: --state: empty value"},
      {{"--script"}, "railflow: --script: missing value"},
      {{"--screenshot"}, "railflow: --screenshot: missing value"},
      {{"--autoplay=fast"}, "railflow: --autoplay: unknown mode 'fast'"},
      {{"--autoplay="}, "railflow: --autoplay: unknown mode ''"},
      {{"--headless=yes"}, "railflow: --headless: takes no value"},
      {{"--help=1"}, "railflow: --help: takes no value"},
      {{"--set"}, "railflow: --set: missing value"},
      {{"--set", "Coins"}, "railflow: --set: expected KEY=VALUE"},
      {{"--set", "Coins="}, "railflow: --set: not a 32-bit whole number"},
      {{"--set", "Coins=2147483648"}, "railflow: --set: not a 32-bit whole number"},
      {{"--set", "Coins=-2147483649"}, "railflow: --set: not a 32-bit whole number"},
      {{"--set", "=5"}, "railflow: --set: not a valid settings key"},
      {{"--set", "two words=5"}, "railflow: --set: not a valid settings key"},
      {{"--set", std::string(129, 'k') + "=5"}, "railflow: --set: not a valid settings key"},
      // What the user typed is echoed on one line, control characters escaped, long words cut.
      {{"--seed", "1\n2"},
       "railflow: --seed: not a whole number from 0 to 18446744073709551615: "
       "'1\\n2'"},
      {{"--frames", "\t5"}, "railflow: --frames: not a whole number: '\\t5'"},
      {{"--bo\x1bgus"}, "railflow: --bo\\x1bgus: unknown option"},
      {{"--autoplay=\x01"}, "railflow: --autoplay: unknown mode '\\x01'"},
      {{"--set", "Coins=" + kLongWord},
       "railflow: --set: not a 32-bit whole number: " + kLongWordShown},
      {{"--script", "no\x7fsuch.txt"}, "railflow: --script: cannot read 'no\\x7fsuch.txt'"},
  };
  for (const Case& c : cases)
    ExpectRefused(c.args, c.expected);
}

TEST_F(BadInput, EveryScriptFault) {
  // The text is a string_view because one script holds a zero byte, at which a plain C string
  // would end.
  struct Case {
    std::string_view text;
    const char* expected;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"1 fly\n", "bad.txt:1: unknown event 'fly'"},
      {"1 down 0 3\n2 up\n3 up\n", "bad.txt:3: up with no finger down"},
      {"0 down 0 3\n", "bad.txt:1: frame numbers start at 1"},
      {"-1 down 0 3\n", "bad.txt:1: frame numbers start at 1"},
      {"99999999999999999999 down 0 3\n", "bad.txt:1: not a frame number"},
      {"1 down 7 3\n", "bad.txt:1: cell (7, 3) is outside the 7 x 7 maze"},
      {"1 down 0 -3\n", "bad.txt:1: cell (0, -3) is outside"},
      {"1 down 0 99999999999\n", "bad.txt:1: not a cell number"},
      {"1 down 0 3\n2 down 1 3\n", "bad.txt:2: down while the finger is already down"},
      {"3 down 0 3\n2 up\n", "bad.txt:2: frame 2 comes after frame 3"},
      {"1 second up\n", "bad.txt:1: second up with no second finger down"},
      {"1 key Q down\n", "bad.txt:1: unknown key 'Q'"},
      {"1 pointer -1 5\n", "bad.txt:1: point is outside the screen"},
      {"1 pointer 1e99 5\n", "bad.txt:1: not a screen position"},
      {"1 pointer inf 5\n", "bad.txt:1: not a screen position"},
      // The word named is the one at fault, even when it reads as a number.
      {"1 pointer nan 5\n", "bad.txt:1: not a screen position: 'nan'"},
      {"1 pointer 5 -inf\n", "bad.txt:1: not a screen position: '-inf'"},
      {"1 pointer 5 x\n", "bad.txt:1: not a screen position: 'x'"},
      {"1 fl\x01y\n", "bad.txt:1: unknown event 'fl\\x01y'"},
      {"1 key \x7f down\n", "bad.txt:1: unknown key '\\x7f'"},
      {"1 down 0 \x02\n", "bad.txt:1: not a cell number: '\\x02'"},
      {"1 \x1b[2J\n", "bad.txt:1: unknown event '\\x1b[2J'"},
      {"1 down 0 3\n2 up\n\0003 down 0 3\n"sv, "bad.txt:3: not a text line"},
  };
  for (const Case& c : cases) {
    // The same file is written anew for each row, so every expected message can name bad.txt.
    WriteFile("bad.txt", std::string(c.text));
    ExpectRefused({"--script", "bad.txt"}, c.expected);
  }
  // This case stands apart because its expected text is joined at run time, and the table holds
  // only plain C strings.
  WriteFile("bad.txt", "1 " + kLongWord + "\n");
  ExpectRefused({"--script", "bad.txt"}, "bad.txt:1: unknown event " + kLongWordShown);
  // The maze size given on the command line is the one the cells are checked against.
  WriteFile("bad.txt", "1 down 0 3\n2 move 8 3\n");
  ExpectRefused({"--rows", "8", "--script", "bad.txt"}, "bad.txt:2: cell (8, 3) is outside");
}

TEST_F(BadInput, ScriptsThatCannotBeRead) {
  ExpectRefused({"--script", "missing.txt"}, "railflow: --script: cannot read 'missing.txt'");
  // A path that exists but is a folder gets the same message as a missing file.
  fs::create_directory(dir / "folder");
  ExpectRefused({"--script", "folder"}, "railflow: --script: cannot read 'folder'");
  // 16 MiB are 16777216 bytes, and this file has one byte more, the smallest size over the limit.
  WriteFile("huge.txt", std::string(16 * 1024 * 1024 + 1, '#'));
  ExpectRefused({"--script", "huge.txt"}, "railflow: --script: 'huge.txt' is larger than 16 MiB");
  fs::remove(dir / "huge.txt");
  if (::geteuid() != 0) {  // root reads a file of mode 000 all the same
    WriteFile("locked.txt", "1 down 0 3\n");
    // The file can stay at mode 000, because deleting it later takes write permission on its
    // folder, not on the file.
    fs::permissions(dir / "locked.txt", fs::perms::none);
    ExpectRefused({"--script", "locked.txt"}, "railflow: --script: cannot read 'locked.txt'");
  }
}

TEST_F(BadInput, OutputsThatCannotBeWritten) {
  fs::create_directory(dir / "folder");
  // These runs call the binary directly, as ExpectRefused brings its own --log and --state. The
  // state is named first here and can be written, yet the fault in the later --log must keep it
  // from being created.
  const ProcessResult log = Run({"--headless", "--frames", "3", "--data-dir", "data", "--state",
                                 "refused.json", "--log", "no/such/dir/out.log"});
  EXPECT_EQ(log.status, 2);
  EXPECT_EQ(log.err, "railflow: --log: cannot write 'no/such/dir/out.log'\n");
  EXPECT_FALSE(fs::exists(dir / "refused.json"));
  const ProcessResult state =
      Run({"--headless", "--frames", "3", "--data-dir", "data", "--state", "folder"});
  EXPECT_EQ(state.status, 2);
  // Comparing the whole text also proves that there is just one line and nothing beside it.
  EXPECT_EQ(state.err, "railflow: --state: cannot write 'folder'\n");
}

// A bad --state neither creates the log nor empties one that was there.
TEST_F(BadInput, ABadStateLeavesTheLogAlone) {
  WriteFile("kept.log", "an earlier run\n");
  // The two names cover both harms: kept.log could lose its content and fresh.log could appear.
  // Avoiding both means finding the bad state path before the log is started.
  for (const char* logName : {"kept.log", "fresh.log"}) {
    const ProcessResult r = Run({"--headless", "--frames", "3", "--data-dir", "data", "--log",
                                 logName, "--state", "no/such/dir/out.json"});
    EXPECT_EQ(r.status, 2);
  }
  EXPECT_EQ(ReadFile(dir / "kept.log"), "an earlier run\n");
  EXPECT_FALSE(fs::exists(dir / "fresh.log"));
}

// The largest seed is a valid one: the state names it as the log does.
TEST_F(BadInput, TheLargestSeedIsStatedAsGiven) {
  // 2^64 - 1 fits only an unsigned 64-bit number. Passed through a signed one it would come out as
  // -1, and through a double it would be rounded up to 2^64.
  const ProcessResult r = Run({"--headless", "--frames", "1", "--seed", "18446744073709551615",
                               "--data-dir", "data", "--log", "run.log", "--state", "run.json"});
  EXPECT_EQ(r.status, 0) << r.err;
  // rfind from position 0 can match only at the very start, so a result of 0 means that the log
  // opens with this line.
  EXPECT_EQ(ReadFile(dir / "run.log").rfind("Seed 18446744073709551615\n", 0), 0u);
  // The comma after the digits makes sure that the number ends there.
  EXPECT_NE(ReadFile(dir / "run.json").find("\"seed\":18446744073709551615,"), std::string::npos);
}

// Unlike a bad --log or --state, a data folder that cannot be made does not stop the run: it ends
// with status 0, and the warning is in its log.
TEST_F(BadInput, ADataDirThatIsAFileOnlyWarns) {
  WriteFile("plain-file", "not a folder\n");
  const ProcessResult r =
      Run({"--headless", "--frames", "3", "--seed", "1", "--data-dir", "plain-file", "--log",
           "run.log", "--state", "run.json", "--set", "Coins=4"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string log = ReadFile(dir / "run.log");
  EXPECT_NE(log.find("settings: cannot create folder plain-file"), std::string::npos) << log;
  // Frame 3 in the state shows that the run went on to its last frame despite the warning.
  EXPECT_NE(ReadFile(dir / "run.json").find("\"frame\":3"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "plain-file"), "not a folder\n") << "the file is left as it was";
}

}  // namespace
}  // namespace rf
