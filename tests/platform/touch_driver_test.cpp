// Touch phases as the frame sees them: began, moved, stationary, ended, cancelled, and the pointer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine_probe.h"
#include "platform/scene.h"
#include "platform/touch_driver.h"

namespace rf::enginetest {
namespace {

// What a frame hook reads: "finger:phase" for every touch, or "none".
class TouchReader : public Behaviour {
 public:
  std::vector<std::string> frames;
  void Update() override {
    static const char* const kNames[] = {"began", "moved", "stationary", "ended", "cancelled"};
    std::string seen;
    for (const Touch& t : scene().input().touches) {
      if (!seen.empty())
        seen += " ";
      seen += std::to_string(t.fingerId) + ":" + kNames[static_cast<int>(t.phase)];
    }
    frames.push_back(seen.empty() ? "none" : seen);
  }
};

struct TouchRig {
  Scene scene;
  TouchDriver driver{scene.input()};
  TouchReader* reader = &scene.CreateObject("reader")->AddBehaviour<TouchReader>();
  // One frame: the events since the last frame were given between BeginFrame and Step.
  void Frame() {
    scene.Step(kFrame);
    driver.BeginFrame();
  }
};

TEST(TouchPhases, AFingerGoesThroughItsPhasesFrameByFrame) {
  TouchRig rig;
  rig.Frame();  // the reader starts
  rig.reader->frames.clear();
  rig.driver.Down(TouchDriver::kPrimary, {10, 20});
  rig.Frame();
  rig.Frame();  // held still
  rig.driver.Move(TouchDriver::kPrimary, {30, 40});
  rig.Frame();
  rig.Frame();
  rig.driver.Up(TouchDriver::kPrimary);
  rig.Frame();
  rig.Frame();  // gone the frame after it ended
  EXPECT_EQ(rig.reader->frames, (std::vector<std::string>{"0:began", "0:stationary", "0:moved",
                                                          "0:stationary", "0:ended", "none"}));
  // The pointer stays where the finger lifted.
  EXPECT_EQ(rig.scene.input().pointer, (Vec2{30, 40}));
  EXPECT_FALSE(rig.driver.IsDown(TouchDriver::kPrimary));
}

TEST(TouchPhases, EventsWithinOneFrameCombine) {
  TouchRig rig;
  rig.Frame();
  rig.reader->frames.clear();
  rig.driver.Down(TouchDriver::kPrimary, {1, 1});
  rig.driver.Move(TouchDriver::kPrimary, {2, 2});  // still the frame it began in
  EXPECT_TRUE(rig.driver.IsDown(TouchDriver::kPrimary));
  rig.Frame();
  rig.driver.Cancel(TouchDriver::kPrimary);
  rig.Frame();
  rig.Frame();
  rig.driver.Move(TouchDriver::kPrimary, {9, 9});  // a finger that is not down moves nothing
  rig.Frame();
  EXPECT_EQ(rig.reader->frames,
            (std::vector<std::string>{"0:began", "0:cancelled", "none", "none"}));
  EXPECT_EQ(rig.scene.input().pointer, (Vec2{2, 2}));
}

TEST(TouchPhases, ASecondFingerHasItsOwnPhasesAndLeavesThePointer) {
  TouchRig rig;
  rig.Frame();
  rig.reader->frames.clear();
  rig.driver.Down(TouchDriver::kPrimary, {5, 5});
  rig.Frame();
  rig.driver.Down(TouchDriver::kSecond, {50, 50});
  rig.driver.Move(TouchDriver::kSecond, {60, 60});
  rig.Frame();
  rig.driver.Up(TouchDriver::kPrimary);
  rig.Frame();
  rig.Frame();
  EXPECT_EQ(rig.reader->frames, (std::vector<std::string>{"0:began", "0:stationary 1:began",
                                                          "0:ended 1:stationary", "1:stationary"}));
  EXPECT_EQ(rig.scene.input().pointer, (Vec2{5, 5}));
  rig.driver.Hover({7, 8});
  EXPECT_EQ(rig.scene.input().pointer, (Vec2{7, 8}));
}

}  // namespace
}  // namespace rf::enginetest

namespace rf {
namespace {

// A lift and a new press within one frame: the lift must still be seen, the press next frame.
TEST(TouchPhases, APressInTheFrameOfALiftBeginsInTheNextFrame) {
  InputState input;
  TouchDriver touches(input);
  touches.BeginFrame();
  touches.Down(TouchDriver::kPrimary, {10, 10});
  touches.BeginFrame();
  touches.Up(TouchDriver::kPrimary);
  touches.Down(TouchDriver::kPrimary, {50, 60});
  touches.Move(TouchDriver::kPrimary, {55, 65});
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.touches[0].phase, TouchPhase::Ended);
  EXPECT_TRUE(touches.IsDown(TouchDriver::kPrimary));
  touches.BeginFrame();
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.touches[0].phase, TouchPhase::Began);
  EXPECT_EQ(input.touches[0].position, (Vec2{55, 65}));
  EXPECT_EQ(input.pointer, (Vec2{55, 65}));
}

TEST(KeyPresses, EveryPressIsKeptInOrderUntilTaken) {
  Scene scene;
  TouchDriver driver{scene.input()};
  driver.SetKey(Key::Up, true);
  driver.SetKey(Key::Up, true);  // held on: no new press
  driver.SetKey(Key::Up, false);
  driver.SetKey(Key::Left, true);
  driver.SetKey(Key::Left, false);
  driver.SetKey(Key::Up, true);  // down again within the same frame
  EXPECT_TRUE(scene.input().GetKey(Key::Up));
  EXPECT_FALSE(scene.input().GetKey(Key::Left));
  EXPECT_EQ(driver.TakePresses(), (std::vector<Key>{Key::Up, Key::Left, Key::Up}));
  EXPECT_TRUE(driver.TakePresses().empty());
  driver.SetKey(Key::Up, false);
  EXPECT_TRUE(driver.TakePresses().empty());
  // The system's auto-repeat of a held key: a press each time, never for a key that is up.
  driver.RepeatKey(Key::Down);
  driver.SetKey(Key::Down, true);
  driver.RepeatKey(Key::Down);
  driver.RepeatKey(Key::Down);
  EXPECT_EQ(driver.TakePresses(), (std::vector<Key>{Key::Down, Key::Down, Key::Down}));
}

}  // namespace
}  // namespace rf
