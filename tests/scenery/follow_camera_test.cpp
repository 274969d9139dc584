// The view that follows the play on a board larger than the screen: whole at a level's start,
// then eased onto what it follows with a dead zone, slow under a held finger, held by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "scenery/follow_camera.h"

namespace rf {
namespace {

constexpr float kStep = 0.02f;

FollowLimits Limits() {
  FollowLimits limits;
  limits.wholeCenter = {15.0f, 15.0f};
  limits.wholeSize = 30.0f;
  limits.followSize = 8.0f;
  limits.reachSize = 10.0f;
  limits.closestSize = 3.0f;
  limits.extentPerSize = {1.25f, 0.5f};  // ground half extents: 10 rows and 4 columns at size 8
  limits.boardLow = {-1.75f, -1.0f};
  limits.boardHigh = {36.5f, 31.0f};
  return limits;
}

FollowFrame Following(Vec2 at, bool fingerDown = false) {
  FollowFrame frame;
  frame.subject = {FollowSubject::Kind::Head, at};
  frame.fingerDown = fingerDown;
  frame.finger = at;
  return frame;
}

// A camera following `at` after a level's start, put by hand with `at` in the middle.
FollowCamera SettledOn(Vec2 at) {
  FollowCamera camera;
  FollowFrame start = Following(at);
  start.newLevel = true;
  camera.Step(start, Limits(), kStep);
  for (int i = 0; i < 500; ++i)
    camera.Step(Following(at), Limits(), kStep);
  camera.PanBy({at.x - camera.center().x, at.y - camera.center().y}, Limits());
  return camera;
}

TEST(FollowView, ALevelStartsWithTheWholeBoardThenEasesOntoTheStart) {
  FollowCamera camera;
  FollowFrame start = Following({0.0f, 3.0f});
  start.newLevel = true;
  camera.Step(start, Limits(), kStep);
  EXPECT_TRUE(camera.showingWholeBoard());
  int steps = 1;
  for (; camera.showingWholeBoard(); ++steps) {
    EXPECT_EQ(camera.size(), 30.0f);
    camera.Step(Following({0.0f, 3.0f}), Limits(), kStep);
  }
  EXPECT_NEAR(steps * kStep, FollowCamera::kWholeBoardSeconds, kStep * 1.5f);
  float last = camera.size();
  for (int i = 0; i < 200; ++i) {
    camera.Step(Following({0.0f, 3.0f}), Limits(), kStep);
    EXPECT_LE(camera.size(), last);  // eased, never back and forth
    last = camera.size();
  }
  EXPECT_NEAR(camera.size(), 8.0f, 0.01f);
  // As close to the start as the edge of the ground lets it (row 0 near the bottom), with the
  // start at the edge of the dead zone (1.4 columns from the middle).
  EXPECT_NEAR(camera.center().x, -1.75f + 10.0f, 0.01f);
  EXPECT_NEAR(camera.center().y, 3.0f + 1.4f, 0.01f);
}

TEST(FollowView, ItMovesOnlyOnceWhatItFollowsLeavesTheDeadZone) {
  const Vec2 middle{20.0f, 15.0f};
  struct Case {
    Vec2 to;
    Vec2 center;  // where the view settles
  };
  // The dead zone is 3.5 rows and 1.4 columns each way at size 8.
  const Case cases[] = {{{22.0f, 16.0f}, middle},
                        {{17.0f, 14.0f}, middle},
                        {{26.0f, 15.0f}, {22.5f, 15.0f}},
                        {{20.0f, 10.0f}, {20.0f, 11.4f}},
                        {{14.0f, 18.0f}, {17.5f, 16.6f}}};
  for (const Case& c : cases) {
    FollowCamera camera = SettledOn(middle);
    ASSERT_NEAR(camera.center().x, middle.x, 1e-3f);
    for (int i = 0; i < 500; ++i)
      camera.Step(Following(c.to), Limits(), kStep);
    EXPECT_NEAR(camera.center().x, c.center.x, 0.01f) << c.to.x << "," << c.to.y;
    EXPECT_NEAR(camera.center().y, c.center.y, 0.01f) << c.to.x << "," << c.to.y;
  }
}

TEST(FollowView, TheBoardSlidesSlowlyUnderAHeldFinger) {
  for (Vec2 to : {Vec2{30.0f, 15.0f}, Vec2{20.0f, 2.0f}, Vec2{5.0f, 28.0f}}) {
    FollowCamera camera = SettledOn({20.0f, 15.0f});
    float travelled = 0.0f;
    for (int i = 0; i < 50; ++i) {
      const Vec2 before = camera.center();
      camera.Step(Following(to, true), Limits(), kStep);
      const float moved = std::hypot(camera.center().x - before.x, camera.center().y - before.y);
      EXPECT_LE(moved, FollowCamera::kHeldSpeed * kStep * 1.0001f);
      travelled += moved;
    }
    EXPECT_GT(travelled, 0.5f);  // but it does follow
  }
}

TEST(FollowView, AFingerOnTheWholeBoardZoomsInAboutItself) {
  FollowCamera camera;
  FollowFrame start = Following({0.0f, 3.0f});
  start.newLevel = true;
  camera.Step(start, Limits(), kStep);
  ASSERT_EQ(camera.size(), 30.0f);
  const Vec2 finger{6.0f, 20.0f};
  // Where the finger is in the view, in sizes from its middle, before and after.
  const Vec2 offset{(finger.x - camera.center().x) / camera.size(),
                    (finger.y - camera.center().y) / camera.size()};
  camera.Step(Following({0.0f, 3.0f}, true), Limits(), kStep);
  EXPECT_LE(camera.size(), Limits().reachSize);
  EXPECT_FALSE(camera.showingWholeBoard());
  FollowCamera caught;
  caught.Step(start, Limits(), kStep);
  caught.CatchFinger(finger, Limits());
  EXPECT_EQ(caught.size(), 8.0f);
  EXPECT_NEAR((finger.x - caught.center().x) / caught.size(), offset.x, 1e-5f);
  EXPECT_NEAR((finger.y - caught.center().y) / caught.size(), offset.y, 1e-5f);
}

TEST(FollowView, AHandPanHoldsUntilWhatIsFollowedMovesToAnotherCell) {
  FollowCamera camera = SettledOn({20.0f, 15.0f});
  camera.PanBy({6.0f, -3.0f}, Limits());
  const Vec2 panned = camera.center();
  EXPECT_NEAR(panned.x, 26.0f, 1e-3f);
  EXPECT_NEAR(panned.y, 12.0f, 1e-3f);
  for (int i = 0; i < 300; ++i)
    camera.Step(Following({20.2f, 15.1f}), Limits(), kStep);  // the same cell
  EXPECT_EQ(camera.center(), panned);
  for (int i = 0; i < 300; ++i)
    camera.Step(Following({21.0f, 15.0f}), Limits(), kStep);  // the next cell
  EXPECT_NEAR(camera.center().x, 21.0f + 3.5f, 0.01f);
  EXPECT_NEAR(camera.center().y, 15.0f - 1.4f, 0.01f);
}

TEST(FollowView, AHandZoomKeepsThePointAboutWhichItZoomsAndStaysInItsLimits) {
  struct Case {
    float factor;
    float size;
  };
  for (const Case& c : {Case{0.5f, 4.0f}, Case{0.1f, 3.0f}, Case{1.2f, 9.6f}, Case{4.0f, 10.0f}}) {
    FollowCamera camera = SettledOn({20.0f, 15.0f});
    const Vec2 about{22.0f, 14.0f};
    const Vec2 offset{(about.x - camera.center().x) / camera.size(),
                      (about.y - camera.center().y) / camera.size()};
    camera.ZoomAbout(about, c.factor, Limits());
    EXPECT_NEAR(camera.size(), c.size, 1e-4f) << c.factor;
    EXPECT_NEAR((about.x - camera.center().x) / camera.size(), offset.x, 1e-4f) << c.factor;
    EXPECT_NEAR((about.y - camera.center().y) / camera.size(), offset.y, 1e-4f) << c.factor;
    // The zoom stays for the level: following on keeps it.
    for (int i = 0; i < 300; ++i)
      camera.Step(Following({30.0f, 15.0f}), Limits(), kStep);
    EXPECT_NEAR(camera.size(), c.size, 1e-3f) << c.factor;
  }
}

TEST(FollowView, AMomentAfterALevelEndsTheWholeBoardShows) {
  FollowCamera camera = SettledOn({20.0f, 15.0f});
  FollowFrame over = Following({30.0f, 15.0f});
  over.levelOver = true;
  int steps = 0;
  for (; !camera.showingWholeBoard() && steps < 1000; ++steps)
    camera.Step(over, Limits(), kStep);
  EXPECT_NEAR(steps * kStep, FollowCamera::kEndFollowSeconds, kStep * 1.5f);
  for (int i = 0; i < 500; ++i)
    camera.Step(over, Limits(), kStep);
  EXPECT_NEAR(camera.size(), 30.0f, 0.01f);
  EXPECT_NEAR(camera.center().x, 15.0f, 0.01f);
}

}  // namespace
}  // namespace rf
