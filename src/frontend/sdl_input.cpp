// SDL's input to the game's touches and keys.
#include "frontend/sdl_input.h"

#include <optional>

namespace rf {
namespace {

Vec2 PointOf(Sint32 x, Sint32 y) {
  return {static_cast<float>(x), static_cast<float>(y)};
}

// The keys that play the board: the arrows or WASD, Enter to lift, Space to fast-forward.
// Alt+Enter is the window's (full screen).
std::optional<Key> BoardKey(const SDL_Keysym& keysym) {
  switch (keysym.scancode) {
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_A:
      return Key::Left;
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_D:
      return Key::Right;
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_W:
      return Key::Up;
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_S:
      return Key::Down;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      if ((keysym.mod & KMOD_ALT) != 0)
        return std::nullopt;
      return Key::Enter;
    case SDL_SCANCODE_SPACE:
      return Key::Space;
    default:
      return std::nullopt;
  }
}

}  // namespace

bool SdlInput::Handle(const SDL_Event& e, Vec2 windowSize) {
  controls_->ProcessEvent(e);
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return HandleKey(e.key, e.type == SDL_KEYDOWN);
    case SDL_MOUSEBUTTONDOWN:
      // Touches come as finger events: the mouse events SDL makes of them are left out.
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
        const Vec2 at = PointOf(e.button.x, e.button.y);
        router_.Press(InputRouter::kMouse, at, controls_->OwnsPress(at));
      }
      return true;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
        router_.Move(InputRouter::kMouse, PointOf(e.button.x, e.button.y));
        router_.Release(InputRouter::kMouse);
      }
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID)
        router_.Move(InputRouter::kMouse, PointOf(e.motion.x, e.motion.y));
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      HandleFinger(e.tfinger, e.type, windowSize);
      return true;
    default:
      return false;
  }
}

bool SdlInput::HandleKey(const SDL_KeyboardEvent& key, bool down) {
  const SDL_Scancode code = key.keysym.scancode;
  const bool pressed = down && key.repeat == 0;
  if (const std::optional<Key> board = BoardKey(key.keysym)) {
    // A held arrow draws on, a cell per repeat; Enter and Space do not repeat.
    const bool arrow = *board != Key::Enter && *board != Key::Space;
    if (down && key.repeat != 0 && arrow) {
      run_->touches().RepeatKey(*board);
    } else {
      run_->touches().SetKey(*board, down);
    }
    return true;
  }
  switch (code) {
    case SDL_SCANCODE_P:
      run_->touches().SetKey(Key::P, down);
      return true;
    case SDL_SCANCODE_F2:
      if (pressed)
        statsShown_ = !statsShown_;
      return true;
    case SDL_SCANCODE_F3:
      if (pressed)
        run_->ToggleMazeDebug();
      return true;
    default:
      return false;
  }
}

void SdlInput::HandleFinger(const SDL_TouchFingerEvent& finger, Uint32 type, Vec2 windowSize) {
  // Finger positions come in fractions of the window.
  const Vec2 at{finger.x * windowSize.x, finger.y * windowSize.y};
  const int64_t id = static_cast<int64_t>(finger.fingerId);
  if (type == SDL_FINGERDOWN) {
    const bool controls = controls_->OwnsPress(at);
    if (controls)
      controls_->FingerDown(id, at);
    router_.Press(id, at, controls);
  } else if (type == SDL_FINGERMOTION) {
    router_.Move(id, at);
  } else {
    controls_->FingerUp(id, at);
    router_.Move(id, at);
    router_.Release(id);
  }
}

}  // namespace rf
