// --version: the project's version and the commit the game was built from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "session/build_info.h"
#include "session/options.h"

namespace rf {
namespace {

// Exit status of a shell command, its output thrown away.
int RunQuietly(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str());
}

// A short commit hash, with "-dirty" for uncommitted changes, or "unknown".
bool IsCommitName(std::string_view name) {
  if (name == "unknown")
    return true;
  if (name.ends_with("-dirty"))
    name.remove_suffix(std::string_view("-dirty").size());
  return name.size() >= 7 && name.size() <= 40 &&
         name.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

TEST(Version, NamesTheVersionAndTheCommit) {
  EXPECT_TRUE(IsCommitName(BuildCommit())) << BuildCommit();
  EXPECT_EQ(VersionText(),
            "railflow " RAILFLOW_VERSION " (commit " + std::string(BuildCommit()) + ")");
}

TEST(Version, TheCommitIsOneOfTheCheckouts) {
  const std::string commit(BuildCommit().substr(0, BuildCommit().find('-')));
  if (commit == "unknown")
    GTEST_SKIP() << "built outside a git checkout";
  EXPECT_EQ(RunQuietly("git -C '" RAILFLOW_SOURCE_DIR "' cat-file -e " + commit + "^{commit}"), 0)
      << commit;
}

TEST(Version, HelpSaysWhatVersionPrints) {
  const std::string help = UsageText();
  const size_t at = help.find("--version");
  ASSERT_NE(at, std::string::npos);
  const std::string line =
      help.substr(help.rfind('\n', at) + 1, help.find('\n', at) - help.rfind('\n', at) - 1);
  EXPECT_NE(line.find("commit"), std::string::npos) << line;
}

}  // namespace
}  // namespace rf
