// The window's render scale: coarser while frames come late, finer again once they keep time,
// and no back and forth between two scales.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "frontend/core/render_scale.h"

namespace rf {
namespace {

constexpr double kPeriod = 1.0 / 60.0;
constexpr double kOnTime = kPeriod * 1.02;  // a sleep wakes a little late
constexpr double kLate = kPeriod * 2.0;     // a missed frame

// Feeds `count` frames of `interval` seconds; returns how often the scale changed.
int Feed(RenderScale& scale, int count, double interval) {
  int changes = 0;
  for (int i = 0; i < count; ++i)
    changes += scale.AddFrame(interval, kPeriod) ? 1 : 0;
  return changes;
}

// A window of frames with `late` late ones among them, spread out.
int FeedWindow(RenderScale& scale, int late) {
  int changes = 0;
  for (int i = 0; i < RenderScale::kWindow; ++i) {
    const bool isLate = i * late / RenderScale::kWindow != (i + 1) * late / RenderScale::kWindow;
    changes += scale.AddFrame(isLate ? kLate : kOnTime, kPeriod) ? 1 : 0;
  }
  return changes;
}

TEST(RenderScale, StaysFullWhileFramesKeepTime) {
  struct Case {
    double interval;
    int late;  // late frames a window
  };
  const Case cases[] = {
      {kOnTime, 0},
      {kOnTime, RenderScale::kLateToDrop - 1},  // a few late ones are no reason
      {1.0, RenderScale::kWindow},              // hitches (a build, the window dragged)
  };
  for (const Case& c : cases) {
    RenderScale scale;
    int changes = 0;
    for (int window = 0; window < 100; ++window) {
      if (c.interval > RenderScale::kHitchSeconds)
        changes += Feed(scale, RenderScale::kWindow, c.interval);
      else
        changes += FeedWindow(scale, c.late);
    }
    EXPECT_EQ(changes, 0) << c.interval << " " << c.late;
    EXPECT_EQ(scale.scale(), 1.0f);
  }
}

TEST(RenderScale, DropsAStepAWindowWhileFramesComeLate) {
  RenderScale scale;
  for (size_t step = 1; step < RenderScale::kSteps.size(); ++step) {
    EXPECT_EQ(FeedWindow(scale, RenderScale::kLateToDrop), 1);
    EXPECT_EQ(scale.scale(), RenderScale::kSteps[step]);
  }
  EXPECT_EQ(Feed(scale, 20 * RenderScale::kWindow, kLate), 0);  // no lower than the lowest
  EXPECT_EQ(scale.scale(), RenderScale::kSteps.back());
}

TEST(RenderScale, RisesAgainOnlyAfterFramesKeptTimeAWhile) {
  RenderScale scale;
  FeedWindow(scale, RenderScale::kWindow);
  ASSERT_EQ(scale.scale(), RenderScale::kSteps[1]);
  EXPECT_EQ(Feed(scale, RenderScale::kFirstRise - 1, kOnTime), 0);
  EXPECT_EQ(Feed(scale, 1, kOnTime), 1);
  EXPECT_EQ(scale.scale(), 1.0f);
}

// A finer scale that proves too slow right after it was tried is tried again later each time:
// the scale settles instead of flickering between two.
TEST(RenderScale, WaitsLongerEachTimeTheFinerScaleFails) {
  RenderScale scale;
  FeedWindow(scale, RenderScale::kWindow);
  int wait = RenderScale::kFirstRise;
  for (int attempt = 0; attempt < 4; ++attempt) {
    ASSERT_EQ(scale.scale(), RenderScale::kSteps[1]);
    EXPECT_EQ(Feed(scale, wait - 1, kOnTime), 0) << attempt;
    EXPECT_EQ(Feed(scale, 1, kOnTime), 1) << attempt;                  // tried finer
    EXPECT_EQ(FeedWindow(scale, RenderScale::kWindow), 1) << attempt;  // and too slow
    wait = std::min(wait * 2, RenderScale::kMostRise);
  }
}

TEST(RenderScale, APinnedScaleNeverMoves) {
  RenderScale scale;
  scale.Pin(0.6f);
  EXPECT_EQ(Feed(scale, 10 * RenderScale::kWindow, kLate), 0);
  EXPECT_EQ(Feed(scale, 10 * RenderScale::kFirstRise, kOnTime), 0);
  EXPECT_EQ(scale.scale(), 0.6f);
}

TEST(RenderScale, ReadsAPinnedScale) {
  struct Case {
    const char* text;
    std::optional<float> scale;
  };
  const Case cases[] = {
      {"1", 1.0f},          {"0.5", 0.5f},          {nullptr, std::nullopt},
      {"", std::nullopt},   {"0", std::nullopt},    {"1.5", std::nullopt},
      {"-1", std::nullopt}, {"half", std::nullopt}, {"0.5x", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseRenderScale(c.text), c.scale) << (c.text ? c.text : "(none)");
}

}  // namespace
}  // namespace rf
