// Turns the window's pointer contacts (the mouse's left button, fingers on a touch screen) into
// the game's touches. Positions arrive in window coordinates and reach the game in its screen
// pixels; a contact that begins over the on-screen controls never reaches the board.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "platform/touch_driver.h"

namespace rf {

// Window coordinates to the game's screen pixels (the drawable may be larger on HiDPI screens).
Vec2 WindowToScreen(Vec2 windowPoint, Vec2 windowSize, Vec2 screenSize);

class InputRouter {
 public:
  // The mouse's contact key; touch screens use their own finger ids.
  static constexpr int64_t kMouse = INT64_MIN;

  explicit InputRouter(TouchDriver& touches) : touches_(&touches) {}

  // The window's size and the game's screen in pixels. When the pixels per window unit change
  // (the page draws at a lower density), the fingers held and the pointer keep their spot on the
  // window: in the old pixels they would point at another cell.
  void SetViewport(Vec2 windowSize, Vec2 screenSize);

  // A contact begins. One that begins over the controls (`overControls`) stays theirs until it
  // ends. The first contact on the board is the primary finger, later ones take the next free
  // finger ids.
  void Press(int64_t contact, Vec2 windowPoint, bool overControls);
  void Move(int64_t contact, Vec2 windowPoint);
  void Release(int64_t contact);
  // The mouse moving with no button held: the pointer follows it while no finger is down.
  void Hover(Vec2 windowPoint);
  // Every contact is cancelled (the window lost focus in the middle of a drag).
  void CancelAll();
  // One contact is cancelled: the game sees its touch taken back, not lifted.
  void Cancel(int64_t contact);

  // The game finger of a contact on the board, if it has one.
  std::optional<int> FingerOf(int64_t contact) const;
  bool Holds(int64_t contact) const { return contacts_.count(contact) != 0; }

 private:
  struct Contact {
    int finger = -1;  // -1: the contact belongs to the controls
  };
  Vec2 ToScreen(Vec2 windowPoint) const;
  int FreeFinger() const;

  TouchDriver* touches_;
  Vec2 windowSize_{720.0f, 1280.0f};
  Vec2 screenSize_{720.0f, 1280.0f};
  std::map<int64_t, Contact> contacts_;
};

}  // namespace rf
