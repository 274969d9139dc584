// Pacing of the window's frames, and where its texts go.
#include <gtest/gtest.h>

#include "frontend/core/frame_pacer.h"
#include "frontend/core/hud_layout.h"

namespace rf {
namespace {

TEST(FramePacer, FramesStartOnePeriodApart) {
  FramePacer pacer;
  pacer.Reset(10.0);
  EXPECT_NEAR(pacer.Wait(10.004, 60), 1.0 / 60.0 - 0.004, 1e-9);
  // A slow frame that overran its deadline a little starts the next one at once...
  EXPECT_NEAR(pacer.Wait(10.0 + 2.0 / 60.0 + 0.001, 60), 0.0, 1e-9);
  // ...and the one after keeps to the original beat.
  EXPECT_NEAR(pacer.Wait(10.0 + 2.0 / 60.0 + 0.002, 60), 1.0 / 60.0 - 0.002, 1e-9);
}

TEST(FramePacer, AStallDoesNotCauseARushOfFrames) {
  FramePacer pacer;
  pacer.Reset(0.0);
  EXPECT_EQ(pacer.Wait(1.0, 60), 0.0);  // a second-long stall
  EXPECT_NEAR(pacer.deadline(), 1.0, 1e-12);
  EXPECT_NEAR(pacer.Wait(1.001, 60), 1.0 / 60.0 - 0.001, 1e-9);
}

TEST(FramePacer, NoTargetMeansNoWaiting) {
  FramePacer pacer;
  pacer.Reset(0.0);
  EXPECT_EQ(pacer.Wait(0.001, 0), 0.0);
  EXPECT_EQ(pacer.Wait(0.002, -1), 0.0);
}

// A clock that moves only when slept on or read: each sleep wakes `lateness` after it was asked
// to, and each read of a spinning wait costs `perRead`.
class FakeWaitClock final : public WaitClock {
 public:
  FakeWaitClock(double start, double lateness, double perRead)
      : now_(start), lateness_(lateness), perRead_(perRead) {}
  double Now() override {
    const double now = now_;
    now_ += perRead_;
    if (sleeping_)
      spun_ += perRead_;
    return now;
  }
  void Sleep(double seconds) override {
    ++sleeps;
    now_ += seconds + lateness_;
    sleeping_ = true;  // from here on, reads are the spin after the sleep
  }
  double now() const { return now_; }
  double spun() const { return spun_; }
  int sleeps = 0;

 private:
  double now_, lateness_, perRead_;
  double spun_ = 0.0;
  bool sleeping_ = false;
};

TEST(FrameWait, SleepsMostOfTheWaitAndSpinsOnlyTheLastMoment) {
  struct Case {
    double wait, lateness;
  };
  for (const Case& c : {Case{0.012, 0.0}, Case{0.012, 0.0003}, Case{0.0161, 0.0001}}) {
    FakeWaitClock clock(100.0, c.lateness, 1e-6);
    WaitUntil(100.0 + c.wait, clock);
    EXPECT_GE(clock.now(), 100.0 + c.wait) << c.wait;
    EXPECT_LE(clock.now(), 100.0 + c.wait + kSpinMargin) << c.wait;
    EXPECT_GE(clock.sleeps, 1) << c.wait;
    EXPECT_LE(clock.spun(), kSpinMargin + 1e-5) << c.wait;
  }
}

TEST(FrameWait, AWakeTooLateOrADeadlinePassedEndsTheWaitAtOnce) {
  FakeWaitClock late(0.0, 0.004, 1e-6);  // the sleep overshoots the deadline
  WaitUntil(0.010, late);
  EXPECT_EQ(late.sleeps, 1);
  FakeWaitClock passed(5.0, 0.0, 1e-6);
  WaitUntil(4.0, passed);
  EXPECT_EQ(passed.sleeps, 0);
  EXPECT_LT(passed.now(), 5.0 + 1e-5);
}

TEST(HudLayout, TextIsCentredOnItsAnchorAndKeptOnScreen) {
  const Vec2 screen{720, 1280};
  EXPECT_EQ(AnchoredTextOrigin({0.5f, 0.5f}, screen, {200, 50}), (Vec2{260, 615}));
  // Near the top: the anchor point is the text's centre as long as it fits.
  EXPECT_NEAR(AnchoredTextOrigin({0.5f, 0.04f}, screen, {200, 50}).y, 51.2f - 25.0f, 1e-4f);
  // A wide text near the right edge is pushed back inside.
  const Vec2 right = AnchoredTextOrigin({0.9f, 0.04f}, screen, {300, 50}, 4.0f);
  EXPECT_FLOAT_EQ(right.x, 720.0f - 4.0f - 300.0f);
  // The top-left corner anchor keeps the margin.
  EXPECT_EQ(AnchoredTextOrigin({0.0f, 0.0f}, screen, {100, 40}, 12.0f), (Vec2{12, 12}));
  // Too wide to fit at all: centred.
  EXPECT_FLOAT_EQ(AnchoredTextOrigin({0.1f, 0.5f}, screen, {800, 40}).x, -40.0f);
}

TEST(HudLayout, UiScaleFollowsTheShorterSide) {
  EXPECT_FLOAT_EQ(UiScale({720, 1280}), 1.0f);
  EXPECT_FLOAT_EQ(UiScale({1280, 720}), 1.0f);
  EXPECT_FLOAT_EQ(UiScale({1440, 2560}), 2.0f);
  EXPECT_FLOAT_EQ(UiScale({100, 100}), 0.5f);
}

}  // namespace
}  // namespace rf
