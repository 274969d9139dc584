// A run of the game as a driver plays it, prepared and started in this process, for the tests
// of what a run does between frames (switching the maze, sharing it, resetting progress).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "session/run_session.h"

namespace rf::testing {

// A prepared and started run of these arguments on a driver without a clock; null (with a test
// failure) when the arguments are refused.
inline std::unique_ptr<RunSession> StartedRun(const std::vector<std::string>& args) {
  auto parsed = ParseOptions(args);
  if (const auto* error = std::get_if<OptionError>(&parsed)) {
    ADD_FAILURE() << error->message;
    return nullptr;
  }
  auto run = std::make_unique<RunSession>(std::get<RunOptions>(parsed), RunDriver{});
  EXPECT_EQ(run->Prepare(), std::nullopt);
  run->Start();
  return run;
}

// Plays `frames` frames of the fixed step.
inline void PlayFrames(RunSession& run, int frames) {
  for (int i = 0; i < frames; ++i) {
    run.BeginFrame();
    run.Step(0.0);
  }
}

}  // namespace rf::testing
