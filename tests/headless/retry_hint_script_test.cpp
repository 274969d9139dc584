// The script's retry and hint lines, end to end: a run's state shows the hint while it lasts,
// the coins it cost, the maze rebuilt as it began, and the volume.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/headless_run.h"

namespace rf {
namespace {

namespace fs = std::filesystem;

// The text of a state member up to the next member at the same depth.
std::string Member(const std::string& state, const std::string& key) {
  const std::string name = "\"" + key + "\":";
  const size_t at = state.find(name);
  if (at == std::string::npos)
    return "<missing>";
  int depth = 0;
  size_t end = at + name.size();
  for (; end < state.size(); ++end) {
    const char c = state[end];
    if (c == '[' || c == '{')
      ++depth;
    if (c == ']' || c == '}')
      --depth;
    if (depth < 0 || (depth == 0 && c == ','))
      break;
  }
  return state.substr(at + name.size(), end - at - name.size());
}

class RetryHintScript : public ::testing::Test {
 protected:
  std::string Run(const std::string& name, const std::string& script, int frames) {
    const fs::path file = dir / (name + ".txt");
    std::ofstream(file) << script;
    return testing::RunHeadlessState({"--seed", "7", "--frames", std::to_string(frames), "--set",
                                      "Coins=4", "--set", "Volume=35", "--script", file.string()},
                                     dir / (name + ".json"));
  }

  testing::TempFolder folder{"railflow-retry-hint"};
  const fs::path& dir = folder.path();
};

TEST_F(RetryHintScript, AHintIsShownForThreeSecondsForThreeCoins) {
  const std::string script = "2 down 1 3\n6 move 2 3\n10 up\n20 hint\n30 hint\n";
  const std::string shown = Run("shown", script, 30);
  EXPECT_EQ(Member(shown, "coins"), "1") << "the second hint finds too few coins";
  const std::string hint = Member(shown, "hint");
  EXPECT_EQ(hint.rfind("[[", 0), 0u) << hint;
  EXPECT_EQ(Member(shown, "volume"), "35");
  EXPECT_EQ(Member(Run("gone", script, 20 + 180), "hint"), "null");
}

TEST_F(RetryHintScript, ARetryRebuildsTheMazeAsTheLevelBegan) {
  const std::string begun = Run("begun", "", 1);
  const std::string retried = Run("retried", "2 down 1 3\n6 move 2 3\n10 up\n100 retry\n", 100);
  for (const char* key : {"maze", "walls_placed"})
    EXPECT_EQ(Member(retried, key), Member(begun, key)) << key;
  EXPECT_EQ(Member(retried, "chain"), Member(begun, "chain"));
  EXPECT_EQ(Member(retried, "OnStart"), "3");
  EXPECT_EQ(Member(begun, "outcome"), "null");
}

}  // namespace
}  // namespace rf
