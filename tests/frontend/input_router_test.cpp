// Pointer contacts to the game's touches.
#include <gtest/gtest.h>

#include "frontend/core/input_router.h"

namespace rf {
namespace {

struct Fixture {
  InputState input;
  TouchDriver touches{input};
  InputRouter router{touches};

  const Touch* Find(int finger) const {
    for (const Touch& t : input.touches) {
      if (t.fingerId == finger)
        return &t;
    }
    return nullptr;
  }
};

TEST(InputRouter, MouseDragIsOneFingerInScreenPixels) {
  Fixture f;
  // A HiDPI window: 360 x 640 window units over 720 x 1280 drawable pixels.
  f.router.SetViewport({360, 640}, {720, 1280});
  f.touches.BeginFrame();
  f.router.Press(InputRouter::kMouse, {100, 200}, false);
  ASSERT_EQ(f.input.touchCount(), 1);
  EXPECT_EQ(f.input.touches[0].fingerId, TouchDriver::kPrimary);
  EXPECT_EQ(f.input.touches[0].phase, TouchPhase::Began);
  EXPECT_EQ(f.input.touches[0].position, (Vec2{200, 400}));
  EXPECT_EQ(f.input.pointer, (Vec2{200, 400}));

  f.touches.BeginFrame();
  EXPECT_EQ(f.input.touches[0].phase, TouchPhase::Stationary);  // held still
  f.router.Move(InputRouter::kMouse, {110, 220});
  EXPECT_EQ(f.input.touches[0].phase, TouchPhase::Moved);
  EXPECT_EQ(f.input.pointer, (Vec2{220, 440}));

  f.touches.BeginFrame();
  f.router.Release(InputRouter::kMouse);
  EXPECT_EQ(f.input.touches[0].phase, TouchPhase::Ended);
  f.touches.BeginFrame();
  EXPECT_EQ(f.input.touchCount(), 0);
  EXPECT_EQ(f.input.pointer, (Vec2{220, 440}));  // the pointer stays where the finger lifted
}

TEST(InputRouter, PressOnTheControlsNeverReachesTheBoard) {
  Fixture f;
  f.touches.BeginFrame();
  f.router.Hover({50, 60});
  f.router.Press(InputRouter::kMouse, {10, 10}, true);
  EXPECT_TRUE(f.router.Holds(InputRouter::kMouse));
  EXPECT_FALSE(f.router.FingerOf(InputRouter::kMouse));
  f.router.Move(InputRouter::kMouse, {300, 600});  // dragged off the button over the board
  f.router.Release(InputRouter::kMouse);
  EXPECT_EQ(f.input.touchCount(), 0);
  EXPECT_EQ(f.input.pointer, (Vec2{50, 60}));
  EXPECT_FALSE(f.router.Holds(InputRouter::kMouse));
}

TEST(InputRouter, AMouseMovingWithNoButtonLeavesThePointerWhereTheLastTouchWas) {
  Fixture f;
  f.touches.BeginFrame();
  f.router.Press(InputRouter::kMouse, {100, 100}, false);
  f.router.Release(InputRouter::kMouse);
  f.touches.BeginFrame();
  f.router.Move(InputRouter::kMouse, {5, 6});  // no button: hovering lays no rail
  EXPECT_EQ(f.input.pointer, (Vec2{100, 100}));
  EXPECT_EQ(f.input.touchCount(), 0);
  f.router.Press(7, {300, 300}, false);  // a finger on the touch screen
  f.router.Hover({400, 400});
  EXPECT_EQ(f.input.pointer, (Vec2{300, 300})) << "a finger on the board owns the pointer";
}

TEST(InputRouter, FingersTakeTheFirstFreeIds) {
  Fixture f;
  f.touches.BeginFrame();
  f.router.Press(1001, {10, 10}, false);
  f.router.Press(1002, {20, 20}, false);
  EXPECT_EQ(f.router.FingerOf(1001), TouchDriver::kPrimary);
  EXPECT_EQ(f.router.FingerOf(1002), TouchDriver::kSecond);
  ASSERT_NE(f.Find(TouchDriver::kSecond), nullptr);
  EXPECT_EQ(f.input.pointer, (Vec2{10, 10}));  // the second finger does not move the pointer

  f.router.Release(1001);
  f.touches.BeginFrame();
  f.router.Press(1003, {30, 30}, false);
  EXPECT_EQ(f.router.FingerOf(1003), TouchDriver::kPrimary);  // the primary is free again
  f.router.Press(1004, {40, 40}, false);
  EXPECT_EQ(f.router.FingerOf(1004), 2);
  EXPECT_EQ(f.input.touchCount(), 3);
}

TEST(InputRouter, FingerHeldByAnotherSourceIsNotReused) {
  Fixture f;
  f.touches.BeginFrame();
  f.touches.Down(TouchDriver::kPrimary, {1, 1});  // say, the built-in player
  f.router.Press(InputRouter::kMouse, {50, 50}, false);
  EXPECT_EQ(f.router.FingerOf(InputRouter::kMouse), TouchDriver::kSecond);
}

TEST(InputRouter, LostFocusCancelsEveryContact) {
  Fixture f;
  f.touches.BeginFrame();
  f.router.Press(InputRouter::kMouse, {50, 50}, false);
  f.router.Press(9, {60, 60}, false);
  f.router.CancelAll();
  ASSERT_EQ(f.input.touchCount(), 2);
  for (const Touch& t : f.input.touches)
    EXPECT_EQ(t.phase, TouchPhase::Cancelled);
  EXPECT_FALSE(f.router.Holds(InputRouter::kMouse));
  f.router.Release(InputRouter::kMouse);  // the late release is ignored
  for (const Touch& t : f.input.touches)
    EXPECT_EQ(t.phase, TouchPhase::Cancelled);
}

TEST(InputRouter, APressWithoutItsReleaseStartsAfresh) {
  Fixture f;
  f.touches.BeginFrame();
  f.router.Press(InputRouter::kMouse, {50, 50}, false);
  f.touches.BeginFrame();
  f.router.Press(InputRouter::kMouse, {70, 70}, false);
  // The old touch ends in this frame and the new one begins in the next, so both are seen.
  ASSERT_EQ(f.input.touchCount(), 1);
  EXPECT_EQ(f.input.touches[0].phase, TouchPhase::Ended);
  f.touches.BeginFrame();
  ASSERT_EQ(f.input.touchCount(), 1);
  EXPECT_EQ(f.input.touches[0].phase, TouchPhase::Began);
  EXPECT_EQ(f.input.touches[0].position, (Vec2{70, 70}));
}

// The game's screen pixels change under a finger held still: the page lowers its drawing density
// while frames come late, or the window turns. The finger and the pointer stay on the same spot
// of the window, and the touch stays a stationary one.
struct ViewportChange {
  const char* name;
  Vec2 window, screen;        // before
  Vec2 newWindow, newScreen;  // after
};

TEST(InputRouter, AHeldFingerKeepsItsSpotOnTheWindowWhenTheScreenPixelsChange) {
  const ViewportChange kChanges[] = {
      {"density 2 to 1.75", {390, 844}, {780, 1688}, {390, 844}, {682, 1477}},
      {"density 1.5 to 1.25", {390, 844}, {585, 1266}, {390, 844}, {487, 1055}},
      {"turned at the same density", {390, 844}, {780, 1688}, {844, 390}, {1688, 780}},
      {"window larger, screen kept", {360, 640}, {720, 1280}, {720, 1280}, {720, 1280}},
  };
  const Vec2 held{93, 535};  // window units
  for (const ViewportChange& change : kChanges) {
    SCOPED_TRACE(change.name);
    Fixture f;
    f.router.SetViewport(change.window, change.screen);
    f.touches.BeginFrame();
    f.router.Press(7, held, false);
    f.touches.BeginFrame();
    f.router.SetViewport(change.newWindow, change.newScreen);
    const Vec2 want = WindowToScreen(held, change.newWindow, change.newScreen);
    ASSERT_EQ(f.input.touchCount(), 1);
    EXPECT_NEAR(f.input.touches[0].position.x, want.x, 0.01f);
    EXPECT_NEAR(f.input.touches[0].position.y, want.y, 0.01f);
    EXPECT_EQ(f.input.touches[0].phase, TouchPhase::Stationary);
    EXPECT_NEAR(f.input.pointer.x, want.x, 0.01f);
    EXPECT_NEAR(f.input.pointer.y, want.y, 0.01f);
  }
}

TEST(InputRouter, ATouchBeginningNextFrameAndAHoveringPointerKeepTheirSpotToo) {
  Fixture f;
  f.router.SetViewport({390, 844}, {780, 1688});
  f.touches.BeginFrame();
  f.router.Press(7, {100, 200}, false);
  f.router.Release(7);
  f.router.Press(8, {50, 60}, false);  // lifted and down again: begins next frame
  f.router.SetViewport({390, 844}, {585, 1266});
  f.touches.BeginFrame();
  ASSERT_EQ(f.input.touchCount(), 1);
  EXPECT_EQ(f.input.touches[0].phase, TouchPhase::Began);
  EXPECT_NEAR(f.input.touches[0].position.x, 75.0f, 0.01f);
  EXPECT_NEAR(f.input.touches[0].position.y, 90.0f, 0.01f);

  f.router.Release(8);
  f.touches.BeginFrame();
  f.router.Hover({200, 400});
  f.router.SetViewport({390, 844}, {390, 844});
  EXPECT_NEAR(f.input.pointer.x, 200.0f, 0.01f);
  EXPECT_NEAR(f.input.pointer.y, 400.0f, 0.01f);
}

TEST(InputRouter, WindowToScreenScalesEachAxis) {
  EXPECT_EQ(WindowToScreen({100, 50}, {800, 600}, {1600, 1200}), (Vec2{200, 100}));
  EXPECT_EQ(WindowToScreen({100, 50}, {800, 600}, {800, 600}), (Vec2{100, 50}));
  EXPECT_EQ(WindowToScreen({100, 50}, {0, 0}, {800, 600}), (Vec2{100, 50}));
}

}  // namespace
}  // namespace rf
