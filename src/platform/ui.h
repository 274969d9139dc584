// Text labels and buttons the front end draws, and the immediate-mode debug overlay.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace rf {

struct Rect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

// A text widget. The engine holds the text; a front end draws it at `anchor`, a point in screen
// fractions (0,0 top left, 1,1 bottom right).
class TextLabel : public Behaviour {
 public:
  std::string text;
  Vec2 anchor{0.5f, 0.05f};
  float fontScale = 1.0f;
  Color color;
};

// An on-screen button; a front end calls `onClick` when it is pressed.
class Button : public Behaviour {
 public:
  std::string label;
  Vec2 anchor{0.5f, 0.95f};
  std::function<void()> onClick;
  void Click() {
    if (onClick)
      onClick();
  }
};

struct OverlayLabel {
  Rect rect;  // overlay units, origin top left
  std::string text;
};

// What the overlay hooks drew in the current frame.
class Overlay {
 public:
  void Label(Rect rect, std::string text) { labels_.push_back({rect, std::move(text)}); }
  const std::vector<OverlayLabel>& labels() const { return labels_; }
  void Clear() { labels_.clear(); }

 private:
  std::vector<OverlayLabel> labels_;
};

}  // namespace rf
