// The page's pixel density: capped, lowered while frames come late, never below one.
#include <gtest/gtest.h>

#include "frontend/core/canvas_density.h"

namespace rf {
namespace {

// Feeds made-up frame intervals, screen densities and limits to a CanvasDensity and checks the
// density it settles on, with no real clock or page. Each test builds its own object, so lowering
// in one cannot leak into another. Feed drives the timing tests by counting how often
// AddFrameInterval reports a change. Exact comparison of doubles works because the expected values
// are multiples of a quarter.
constexpr double kOnTime = 1.0 / 60.0;
constexpr double kLate = 2.0 / 60.0;

// Feeds `frames` intervals of `seconds` each; how many times the density changed.
int Feed(CanvasDensity& density, int frames, double seconds) {
  int changes = 0;
  for (int i = 0; i < frames; ++i)
    changes += density.AddFrameInterval(seconds) ? 1 : 0;
  return changes;
}

TEST(CanvasDensity, TheScreensDensityIsCappedAtTwo) {
  // A screen reporting 0.0 falls back to 1.0, while 2.625 is cut to 2.0.
  const struct {
    double screen, expected;
  } cases[] = {{1.0, 1.0}, {1.5, 1.5}, {2.0, 2.0}, {2.625, 2.0}, {3.0, 2.0}, {0.0, 1.0}};
  for (const auto& c : cases) {
    CanvasDensity density(c.screen);
    EXPECT_EQ(density.density(), c.expected) << "screen " << c.screen;
  }
}

TEST(CanvasDensity, ALimitHoldsOnEveryScreenButNeverGoesBelowOne) {
  // The last column shows that the limit outlives a change of screen: 0.75 limited to 1.0 stays
  // 0.75, then becomes 1.0 on a screen of 3.0. A limit of 0.5 acts as 1.0, and one of 9.0 does not
  // lift the cap of 2.0.
  const struct {
    double screen, limit, expected, onScreenOfThree;
  } cases[] = {{3.0, 1.0, 1.0, 1.0},   {2.0, 1.5, 1.5, 1.5}, {1.75, 1.0, 1.0, 1.0},
               {0.75, 1.0, 0.75, 1.0}, {2.0, 0.5, 1.0, 1.0}, {1.25, 2.0, 1.25, 2.0},
               {3.0, 9.0, 2.0, 2.0}};
  for (const auto& c : cases) {
    CanvasDensity density(c.screen);
    density.LimitTo(c.limit);
    EXPECT_EQ(density.density(), c.expected) << "screen " << c.screen << ", limit " << c.limit;
    density.SetScreenDensity(3.0);  // the page moved to another screen
    EXPECT_EQ(density.density(), c.onScreenOfThree)
        << "screen " << c.screen << ", limit " << c.limit;
  }
}

TEST(CanvasDensity, LateFramesLowerItStepByStepDownToOne) {
  CanvasDensity density(3.0);
  // The first kFramesJudged intervals are not judged, so the first drop comes on the last frame of
  // the second batch.
  const int warmUp = CanvasDensity::kFramesJudged;
  const int judged = CanvasDensity::kFramesJudged;
  EXPECT_EQ(Feed(density, warmUp + judged - 1, kLate), 0);  // not judged yet
  EXPECT_EQ(Feed(density, 1, kLate), 1);
  EXPECT_EQ(density.density(), 1.75);
  // Three more steps of 0.25 lead from 1.75 to 1.0; the remaining late frames change nothing.
  EXPECT_EQ(Feed(density, 10 * judged, kLate), 3);
  EXPECT_EQ(density.density(), 1.0);
}

TEST(CanvasDensity, FramesOnTimeOrPausesKeepIt) {
  CanvasDensity density(2.0);
  EXPECT_EQ(Feed(density, 20 * CanvasDensity::kFramesJudged, kOnTime), 0);
  // The page hidden for a while, or the main thread busy loading: gaps, not slow frames.
  EXPECT_EQ(Feed(density, 20 * CanvasDensity::kFramesJudged, 0.5), 0);
  EXPECT_EQ(density.density(), 2.0);
}

TEST(CanvasDensity, AFewLateFramesAmongManyOnTimeKeepIt) {
  CanvasDensity density(2.0);
  // Every third frame is late, which is too small a share to lower the density.
  for (int i = 0; i < 20 * CanvasDensity::kFramesJudged; ++i)
    density.AddFrameInterval(i % 3 == 0 ? kLate : kOnTime);
  EXPECT_EQ(density.density(), 2.0);
}

TEST(CanvasDensity, ANewScreenStartsAgainFromItsDensity) {
  CanvasDensity density(2.0);
  Feed(density, 10 * CanvasDensity::kFramesJudged, kLate);
  ASSERT_EQ(density.density(), 1.0);
  // The new screen's 1.5 replaces the lowered 1.0 at once.
  density.SetScreenDensity(1.5);
  EXPECT_EQ(density.density(), 1.5);
  EXPECT_EQ(density.screenDensity(), 1.5);
}

TEST(CanvasDensity, AScreenBelowOneIsNeverRaisedOrLowered) {
  CanvasDensity density(0.75);
  Feed(density, 10 * CanvasDensity::kFramesJudged, kLate);
  EXPECT_EQ(density.density(), 0.75);
}

TEST(CanvasDensity, EdgesAreMultisampledUpToOneAndAHalf) {
  // The bound includes 1.5; 1.75, the first step down from 2.0, is already past it.
  EXPECT_TRUE(MultisampledAt(1.0));
  EXPECT_TRUE(MultisampledAt(1.5));
  EXPECT_FALSE(MultisampledAt(1.75));
  EXPECT_FALSE(MultisampledAt(2.0));
}

}  // namespace
}  // namespace rf
