// Zooming and panning the view by hand, on a board the camera follows: the mouse wheel and a
// pinch zoom about the pointer; a drag with the right mouse button, or two fingers, pans.
//
// Two fingers become a pan only when the first one has laid no rail yet: its touch is then
// taken back (cancelled, so the drill is neither freed nor held by a lift) and neither finger
// reaches the game until both are up. A second finger that lands while rail is being drawn is
// a touch like any other, and the rules' input gate counts it: the drill stays put while two
// touches are down. The right button pans only while no finger is on the board.
#pragma once

#include <cstdint>
#include <map>

#include "frontend/core/input_router.h"
#include "platform/scene.h"

namespace rf {

class BoardGestures {
 public:
  // How much one click of the wheel zooms.
  static constexpr float kWheelStep = 0.85f;

  BoardGestures(InputRouter& router, Scene& scene) : router_(&router), scene_(&scene) {}

  void SetViewport(Vec2 windowSize, Vec2 screenSize) {
    windowSize_ = windowSize;
    screenSize_ = screenSize;
  }

  // Contacts on the board (never those that began over the on-screen controls).
  void Press(int64_t contact, Vec2 windowPoint);
  void Move(int64_t contact, Vec2 windowPoint);
  void Release(int64_t contact, Vec2 windowPoint);
  // Wheel clicks away from the player (positive) zoom in.
  void Wheel(float clicks, Vec2 windowPoint);
  void PanButton(bool down, Vec2 windowPoint);
  void PanMove(Vec2 windowPoint);

  // Every contact was taken back by the system.
  void CancelAll() {
    board_.clear();
    pinch_.clear();
    panning_ = false;
  }

  bool pinching() const { return !pinch_.empty(); }

 private:
  Vec2 ToScreen(Vec2 windowPoint) const {
    return WindowToScreen(windowPoint, windowSize_, screenSize_);
  }
  size_t ChainLength() const;
  bool BoardFollowed() const;
  bool FingerOnBoard() const;
  void StartPinch(int64_t contact, Vec2 windowPoint);
  void MovePinch(int64_t contact, Vec2 windowPoint);

  InputRouter* router_;
  Scene* scene_;
  Vec2 windowSize_{720.0f, 1280.0f};
  Vec2 screenSize_{720.0f, 1280.0f};
  std::map<int64_t, Vec2> board_;  // where each finger on the board is, in window units
  std::map<int64_t, Vec2> pinch_;  // the fingers of a pinch or a two-finger pan
  size_t chainAtPress_ = 0;        // the chain's length when the first finger landed
  bool panning_ = false;
  Vec2 panAt_;
};

}  // namespace rf
