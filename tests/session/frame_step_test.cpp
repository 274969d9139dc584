// Frame steps.
#include <gtest/gtest.h>

#include "session/frame_step.h"

namespace rf {
namespace {

// A negative time becomes zero instead of stepping backwards, and a recorded run ignores the time
// passed: 2.5 and 0.001 both give 1/60.
TEST(FrameStep, RealTimeIsClampedAndRecordedRunsStepFixed) {
  EXPECT_FLOAT_EQ(FrameStep(0.016, false), 0.016f);
  EXPECT_FLOAT_EQ(FrameStep(2.5, false), kMaxFrameStep);
  EXPECT_FLOAT_EQ(FrameStep(-0.001, false), 0.0f);
  EXPECT_FLOAT_EQ(FrameStep(2.5, true), 1.0f / 60.0f);
  EXPECT_FLOAT_EQ(FrameStep(0.001, true), 1.0f / 60.0f);
}

}  // namespace
}  // namespace rf
