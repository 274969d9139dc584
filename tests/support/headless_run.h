// Runs the headless game in this process, with its state written to a file, for tests of whole
// runs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "headless/runner.h"
#include "session/options.h"
#include "support/temp_folder.h"

namespace rf::testing {

// Runs `railflow --headless ARGS --state STATE` and returns the state JSON it wrote.
inline std::string RunHeadlessState(std::vector<std::string> args,
                                    const std::filesystem::path& state) {
  args.insert(args.end(), {"--headless", "--state", state.string()});
  auto parsed = ParseOptions(args);
  EXPECT_TRUE(std::holds_alternative<RunOptions>(parsed));
  if (!std::holds_alternative<RunOptions>(parsed))
    return {};
  EXPECT_EQ(RunHeadless(std::get<RunOptions>(parsed)), 0);
  return ReadFile(state);
}

}  // namespace rf::testing
