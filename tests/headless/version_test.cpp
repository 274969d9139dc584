// --version: the project's version and the commit the game was built from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "headless/build_info.h"
#include "headless/options.h"

namespace rf {
namespace {

// Exit status of a shell command, its output thrown away.
int RunQuietly(const std::string& command) {
  // The redirections are put at the end and bind to the last command of a list, so pass one simple
  // command. Callers compare the result with 0, which means the command ran and succeeded.
  return std::system((command + " >/dev/null 2>&1").c_str());
}

TEST(Version, NamesTheVersionAndTheCommit) {
  const std::string text = VersionText();
  std::smatch match;
  // regex_match has to match the whole text. Group 1 is the version and group 2 the commit with
  // its -dirty ending, if any. The match points into `text`, which is why that is a named
  // variable.
  ASSERT_TRUE(std::regex_match(
      text, match, std::regex(R"(railflow (\S+) \(commit ([0-9a-f]{7,40}(-dirty)?|unknown)\))")))
      << text;
  EXPECT_EQ(match[1].str(), RAILFLOW_VERSION);
  EXPECT_EQ(match[2].str(), BuildCommit());
}

TEST(Version, TheCommitIsOneOfTheCheckouts) {
  // Cuts off the ending that marks a changed checkout: "abc1234-dirty" gives "abc1234". Without a
  // '-', find returns npos and substr keeps the whole text, "unknown" included.
  const std::string commit(BuildCommit().substr(0, BuildCommit().find('-')));
  if (commit == "unknown")
    GTEST_SKIP() << "built outside a git checkout";
  // cat-file -e prints nothing and succeeds if the object exists; ^{commit} makes it fail for an
  // object that does not lead to a commit.
  EXPECT_EQ(RunQuietly("git -C '" RAILFLOW_SOURCE_DIR "' cat-file -e " + commit + "^{commit}"), 0)
      << commit;
}

TEST(Version, HelpSaysWhatVersionPrints) {
  const std::string help = UsageText();
  const size_t at = help.find("--version");
  ASSERT_NE(at, std::string::npos);
  // Cuts out the line around the match. With newlines at 10 and 30 it starts at 11 and is 19 long.
  // On the first line rfind gives npos, and npos + 1 wraps round to 0.
  const std::string line =
      help.substr(help.rfind('\n', at) + 1, help.find('\n', at) - help.rfind('\n', at) - 1);
  EXPECT_NE(line.find("commit"), std::string::npos) << line;
}

}  // namespace
}  // namespace rf
