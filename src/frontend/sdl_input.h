// SDL's input as the game takes it, alike in the window and the page: the mouse's left button is
// a finger, real touches are fingers, P is the game's key, the arrows (or WASD) and Enter play the
// board, Space fast-forwards, F2 shows the frame statistics and F3 the maze's debug view. A press
// that begins on an on-screen control never reaches the board.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "frontend/core/input_router.h"
#include "session/run_session.h"

namespace rf {

// The on-screen controls, as the input sees them.
class OnScreenControls {
 public:
  virtual ~OnScreenControls() = default;
  // Sees every event first (Dear ImGui keeps its own view of the mouse and keys).
  virtual void ProcessEvent(const SDL_Event& event) = 0;
  // Whether a press at this window point belongs to the controls.
  virtual bool OwnsPress(Vec2 windowPoint) const = 0;
  // Touch screens: a finger pressed and lifted on the same control clicks it.
  virtual void FingerDown(int64_t finger, Vec2 windowPoint) = 0;
  virtual void FingerUp(int64_t finger, Vec2 windowPoint) = 0;
};

class SdlInput {
 public:
  // The run must be started: its touches are where the board's contacts go.
  SdlInput(OnScreenControls& controls, RunSession& run)
      : controls_(&controls), run_(&run), router_(run.touches()) {}

  // Shows the event to the controls, then hands the game its share. True when the event was the
  // game's input (the mouse, a finger, P, the board's keys, F2, F3); the driver handles the rest
  // (its window, its own keys). Window points are in units of `windowSize`, which finger fractions
  // are of.
  bool Handle(const SDL_Event& event, Vec2 windowSize);
  // The window's size and the game's screen in drawable pixels, for the board's contacts.
  void SetViewport(Vec2 windowSize, Vec2 screenSize) {
    router_.SetViewport(windowSize, screenSize);
  }
  // The system takes every contact back (the window lost focus, the page went to the background).
  void CancelAll() { router_.CancelAll(); }
  bool statsShown() const { return statsShown_; }

 private:
  bool HandleKey(const SDL_KeyboardEvent& key, bool down);
  void HandleFinger(const SDL_TouchFingerEvent& finger, Uint32 type, Vec2 windowSize);

  OnScreenControls* controls_;
  RunSession* run_;
  InputRouter router_;
  bool statsShown_ = false;
};

}  // namespace rf
