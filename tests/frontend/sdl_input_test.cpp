// SDL's events as the window and the page hand them to the game: the mouse and fingers become
// touches in screen pixels, a press on a control never reaches the board, and the game's keys.
#include "frontend/sdl_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_manager.h"
#include "maze/map_generator.h"
#include "rails/rails_placer.h"

namespace rf {
namespace {

// Controls that own the top left corner, 100 x 50 window units, and note what they are told.
struct CornerControls final : OnScreenControls {
  // Counts events of whatever kind the input passes on, including ones Handle then refuses, so a
  // test can check that the controls saw the whole stream.
  void ProcessEvent(const SDL_Event&) override { ++eventsSeen; }
  bool OwnsPress(Vec2 p) const override { return p.x < 100.0f && p.y < 50.0f; }
  // Only the finger's id is kept; the tests compare the order of ids, not where the controls were
  // touched.
  void FingerDown(int64_t finger, Vec2) override { fingersDown.push_back(finger); }
  void FingerUp(int64_t finger, Vec2) override { fingersUp.push_back(finger); }
  int eventsSeen = 0;
  std::vector<int64_t> fingersDown, fingersUp;
};

// Positions are in window units, as SDL reports the mouse. The which argument tells a real mouse
// (0 here) from the one SDL makes up for a touch, SDL_TOUCH_MOUSEID.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// Fills in no button state, so whether a motion counts as a drag has to follow from the press
// handled before it.
SDL_Event MouseMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// Here x and y are fractions of the window, not units: 0.5, 0.75 in a 360 x 640 window is the
// point 180, 480.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// Sets the scancode but no key symbol, so these tests cover keys by their place on the keyboard. A
// nonzero repeat marks a press the system repeats while the key is held.
SDL_Event KeyEvent(Uint32 type, SDL_Scancode code, Uint8 repeat = 0, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = code;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat;
  return e;
}

// Runs a real game session behind the input under test. The controls and the run are declared
// before the input built on them, so they are constructed first and destroyed last.
class SdlInputTest : public ::testing::Test {
 protected:
  // The order matters: the run is prepared and started before the input is built on it, and the
  // viewport is set before any event needs scaling. The last call opens the frame that the first
  // events fall in. EXPECT is used because ASSERT returns from its function, which a constructor
  // does not allow.
  SdlInputTest() : run(Options(), {}) {
    EXPECT_EQ(run.Prepare(), std::nullopt);
    run.Start();
    input = std::make_unique<SdlInput>(controls, run);
    // A HiDPI window: 360 x 640 window units over 720 x 1280 drawable pixels.
    input->SetViewport(kWindow, {720.0f, 1280.0f});
    run.BeginFrame();
  }

  // Static, because it is called while the members are still being initialised. The fixed seed
  // keeps the maze the same from run to run; std::get throws if the options fail to parse.
  static RunOptions Options() { return std::get<RunOptions>(ParseOptions({"--seed", "5"})); }

  bool Handle(const SDL_Event& e) { return input->Handle(e, kWindow); }
  const std::vector<Touch>& touches() { return run.scene().input().touches; }
  // Also steps the game, which building the maze and laying rails need. Tests that only want touch
  // phases to advance call run.BeginFrame alone.
  void NextFrame() {
    run.BeginFrame();
    run.Step(0.0);
  }

  static constexpr Vec2 kWindow{360.0f, 640.0f};
  CornerControls controls;
  RunSession run;
  std::unique_ptr<SdlInput> input;
};

TEST_F(SdlInputTest, TheMouseDragsThePrimaryFingerInScreenPixels) {
  EXPECT_TRUE(Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 150, 300)));
  ASSERT_EQ(touches().size(), 1u);
  EXPECT_EQ(touches()[0].fingerId, TouchDriver::kPrimary);
  EXPECT_EQ(touches()[0].phase, TouchPhase::Began);
  EXPECT_EQ(touches()[0].position, (Vec2{300, 600}));
  run.BeginFrame();
  EXPECT_TRUE(Handle(MouseMotion(160, 320)));
  EXPECT_EQ(touches()[0].phase, TouchPhase::Moved);
  EXPECT_EQ(touches()[0].position, (Vec2{320, 640}));
  run.BeginFrame();
  // The release is at 170, 330, away from the last motion at 160, 320, so the touch must take the
  // release's own position before it ends.
  EXPECT_TRUE(Handle(MouseButton(SDL_MOUSEBUTTONUP, 170, 330)));
  EXPECT_EQ(touches()[0].phase, TouchPhase::Ended);
  EXPECT_EQ(touches()[0].position, (Vec2{340, 660}));  // where it lifted
  EXPECT_EQ(controls.eventsSeen, 3);
}

TEST_F(SdlInputTest, PressesThatAreNotTheBoardsNeverReachIt) {
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
  };
  const Case cases[] = {
      {"the right button",
       {MouseButton(SDL_MOUSEBUTTONDOWN, 150, 300, SDL_BUTTON_RIGHT), MouseMotion(160, 320)}},
      {"the mouse SDL makes of a touch",
       {MouseButton(SDL_MOUSEBUTTONDOWN, 150, 300, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)}},
      {"a press on a control dragged over the board",
       {MouseButton(SDL_MOUSEBUTTONDOWN, 20, 20), MouseMotion(200, 400),
        MouseButton(SDL_MOUSEBUTTONUP, 200, 400)}},
      {"a finger on a control dragged over the board",
       {Finger(SDL_FINGERDOWN, 9, 0.1f, 0.02f), Finger(SDL_FINGERMOTION, 9, 0.5f, 0.5f)}},
  };
  // The cases share one fixture with no new frame between them, so a touch that slipped through
  // would still be listed, even if already ended. Handle returns true throughout: the events are
  // consumed though the board gets nothing.
  for (const Case& c : cases) {
    for (const SDL_Event& e : c.events)
      EXPECT_TRUE(Handle(e)) << c.name;
    EXPECT_TRUE(touches().empty()) << c.name;
  }
}

TEST_F(SdlInputTest, FingersArePlacedInFractionsOfTheWindowAndControlsClickOnLift) {
  EXPECT_TRUE(Handle(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.75f)));
  ASSERT_EQ(touches().size(), 1u);
  EXPECT_EQ(touches()[0].fingerId, TouchDriver::kPrimary);
  EXPECT_EQ(touches()[0].position, (Vec2{360, 960}));
  // In window units this is 36, 12.8, inside the controls' 100 x 50 corner.
  EXPECT_TRUE(Handle(Finger(SDL_FINGERDOWN, 8, 0.1f, 0.02f)));  // on a control
  EXPECT_EQ(touches().size(), 1u);
  EXPECT_EQ(controls.fingersDown, (std::vector<int64_t>{8}));
  EXPECT_TRUE(Handle(Finger(SDL_FINGERUP, 8, 0.1f, 0.02f)));
  EXPECT_TRUE(Handle(Finger(SDL_FINGERUP, 7, 0.5f, 0.5f)));
  // The controls hear of each lift, even of finger 7, whose press went to the board and was never
  // announced to them.
  EXPECT_EQ(controls.fingersUp, (std::vector<int64_t>{8, 7}));
  EXPECT_EQ(touches()[0].phase, TouchPhase::Ended);
  EXPECT_EQ(touches()[0].position, (Vec2{360, 640}));
}

TEST_F(SdlInputTest, CancelAllTakesEveryContactBack) {
  Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 150, 300));
  input->CancelAll();
  // The touch stays listed as cancelled for the rest of the frame, so the game can see that it was
  // taken back.
  ASSERT_EQ(touches().size(), 1u);
  EXPECT_EQ(touches()[0].phase, TouchPhase::Cancelled);
}

TEST_F(SdlInputTest, TheGamesKeysAreTakenAndTheDriversAreLeftToIt) {
  NextFrame();  // the maze is built
  // A reference to the live field, so the checks after each F3 read its current value.
  bool& mazeDebug = GameManager::Instance(run.scene())->generator->showDebug;
  EXPECT_TRUE(Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_P)));
  EXPECT_TRUE(run.scene().input().GetKey(Key::P));
  EXPECT_TRUE(Handle(KeyEvent(SDL_KEYUP, SDL_SCANCODE_P)));
  EXPECT_FALSE(run.scene().input().GetKey(Key::P));

  EXPECT_TRUE(Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F2)));
  EXPECT_TRUE(input->statsShown());
  // Were the repeat taken as a press, it would switch the stats off again.
  EXPECT_TRUE(Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F2, 1)));  // held: no new press
  EXPECT_TRUE(Handle(KeyEvent(SDL_KEYUP, SDL_SCANCODE_F2)));
  EXPECT_TRUE(input->statsShown());

  EXPECT_TRUE(Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F3)));
  EXPECT_TRUE(mazeDebug);
  // No key-up came between, yet this switches back: a press is new when its repeat is 0, whatever
  // was released.
  EXPECT_TRUE(Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F3)));
  EXPECT_FALSE(mazeDebug);

  EXPECT_FALSE(Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE)));
  SDL_Event window{};
  window.type = SDL_WINDOWEVENT;
  window.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  EXPECT_FALSE(Handle(window));
  // Two events for P, three for F2, two for F3, then Escape and the focus loss: the refused ones
  // count too.
  EXPECT_EQ(controls.eventsSeen, 9);
}

TEST_F(SdlInputTest, TheArrowsWasdEnterAndSpacePlayTheBoard) {
  struct Case {
    SDL_Scancode code;
    Key key;
  };
  const Case cases[] = {
      {SDL_SCANCODE_LEFT, Key::Left},    {SDL_SCANCODE_A, Key::Left},
      {SDL_SCANCODE_RIGHT, Key::Right},  {SDL_SCANCODE_D, Key::Right},
      {SDL_SCANCODE_UP, Key::Up},        {SDL_SCANCODE_W, Key::Up},
      {SDL_SCANCODE_DOWN, Key::Down},    {SDL_SCANCODE_S, Key::Down},
      {SDL_SCANCODE_RETURN, Key::Enter}, {SDL_SCANCODE_KP_ENTER, Key::Enter},
      {SDL_SCANCODE_SPACE, Key::Space},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Handle(KeyEvent(SDL_KEYDOWN, c.code))) << c.code;
    EXPECT_TRUE(run.scene().input().GetKey(c.key)) << c.code;
    EXPECT_TRUE(Handle(KeyEvent(SDL_KEYUP, c.code))) << c.code;
    EXPECT_FALSE(run.scene().input().GetKey(c.key)) << c.code;
    // The press is still there after the key went up, so a quick tap is not lost. Taking the
    // presses also empties the list for the next case.
    EXPECT_EQ(run.touches().TakePresses(), std::vector<Key>{c.key}) << c.code;
  }
  // A held arrow repeats a press each time the system repeats it; Enter and Space do not.
  Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_UP));
  Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_UP, 1));
  Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_UP, 1));
  Handle(KeyEvent(SDL_KEYUP, SDL_SCANCODE_UP));
  Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN));
  Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, 1));
  Handle(KeyEvent(SDL_KEYUP, SDL_SCANCODE_RETURN));
  // One press and two repeats give three Ups; Enter's repeat adds nothing.
  EXPECT_EQ(run.touches().TakePresses(), (std::vector<Key>{Key::Up, Key::Up, Key::Up, Key::Enter}));
  // Alt+Enter is the window's: full screen.
  EXPECT_FALSE(Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, 0, KMOD_LALT)));
  EXPECT_FALSE(run.scene().input().GetKey(Key::Enter));
}

TEST_F(SdlInputTest, AnArrowDrawsOneCellOnFromTheStart) {
  NextFrame();  // the maze is built
  Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_UP));
  // The key is up before the next frame runs, so the rail must come from the recorded press, not
  // from a held key.
  Handle(KeyEvent(SDL_KEYUP, SDL_SCANCODE_UP));
  for (int i = 0; i < 4; ++i)
    NextFrame();
  const auto& chain = GameManager::Instance(run.scene())->railsPlacer->placedRails;
  // ASSERT stops the test here, since back() on an empty chain would be undefined.
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(chain.back()->ClickX, 1.0f);
  EXPECT_EQ(chain.back()->ClickZ, 3.0f);
}

}  // namespace
}  // namespace rf
