// The fuzzers' entry functions: each takes any bytes, feeds them to one reader or to a whole run,
// and returns what went wrong (nothing when all held). The libFuzzer programs in fuzz/ and the
// corpus replay test call the same functions.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "content/game_session.h"
#include "game/game_manager.h"
#include "platform/settings_store.h"
#include "platform/touch_driver.h"
#include "rails/rails_placer.h"
#include "session/cell_pointer.h"
#include "session/script.h"

namespace rf::fuzz {

using Fault = std::optional<std::string>;

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// ---- the script reader ----

namespace detail {

inline std::string FloatText(float v) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// The script text of parsed events: reading it back must give the same events.
inline std::string ScriptText(const std::vector<ScriptEvent>& events) {
  std::string text;
  for (const ScriptEvent& e : events) {
    text += std::to_string(e.frame) + " ";
    switch (e.action) {
      case ScriptAction::Down:
        text += "down " + std::to_string(e.row) + " " + std::to_string(e.col);
        break;
      case ScriptAction::Move:
        text += "move " + std::to_string(e.row) + " " + std::to_string(e.col);
        break;
      case ScriptAction::Up:
        text += "up";
        break;
      case ScriptAction::Cancel:
        text += "cancel";
        break;
      case ScriptAction::SecondDown:
        text += "second down";
        break;
      case ScriptAction::SecondUp:
        text += "second up";
        break;
      case ScriptAction::KeyDown:
        text += "key " + std::string(KeyName(e.key)) + " down";
        break;
      case ScriptAction::KeyUp:
        text += "key " + std::string(KeyName(e.key)) + " up";
        break;
      case ScriptAction::Pointer:
        text += "pointer " + FloatText(e.point.x) + " " + FloatText(e.point.y);
        break;
      case ScriptAction::Retry:
        text += "retry";
        break;
      case ScriptAction::Hint:
        text += "hint";
        break;
    }
    text += "\n";
  }
  return text;
}

inline bool SameEvent(const ScriptEvent& a, const ScriptEvent& b) {
  return a.frame == b.frame && a.action == b.action && a.row == b.row && a.col == b.col &&
         a.point == b.point && a.key == b.key;
}

}  // namespace detail

// Reads the bytes as a script for a maze whose size comes from the first byte. Either the
// events are all well formed (frames from 1 in order, cells in the maze, points on the screen,
// fingers going down before they move or lift) and read back the same from their own text, or
// the error is one line naming the file and a line of the text.
inline Fault Script(const uint8_t* data, size_t size) {
  ScriptBounds bounds;
  if (size > 0) {
    bounds.rows = 3 + data[0] % 8;
    bounds.cols = 5 + data[0] / 8 % 8;
  }
  const std::string_view text = AsText(data, size);
  auto parsed = ParseScript(text, "f.txt", bounds);
  if (auto* error = std::get_if<ScriptError>(&parsed)) {
    const std::string& m = error->message;
    if (m.rfind("f.txt:", 0) != 0)
      return "error does not name the file: " + m;
    if (m.find('\n') != std::string::npos)
      return "error of more than one line: " + m;
    const size_t colon = m.find(':', 6);
    long line = 0;
    const auto [end, ec] = std::from_chars(m.data() + 6, m.data() + m.size(), line);
    if (ec != std::errc() || colon == std::string::npos || end != m.data() + colon || line < 1) {
      return "error without a line number: " + m;
    }
    const long lines = 1 + static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    if (line > lines)
      return "error names a line past the end: " + m;
    return std::nullopt;
  }
  const auto& events = std::get<std::vector<ScriptEvent>>(parsed);
  long lastFrame = 1;
  int lastLine = 0;
  bool down = false, second = false;
  for (const ScriptEvent& e : events) {
    if (e.frame < lastFrame)
      return "frames out of order";
    if (e.line <= lastLine)
      return "line numbers out of order";
    lastFrame = e.frame;
    lastLine = e.line;
    switch (e.action) {
      case ScriptAction::Down:
      case ScriptAction::Move:
        if (e.row < 0 || e.col < 0 || e.row >= bounds.rows || e.col >= bounds.cols) {
          return "a cell outside the maze";
        }
        if ((e.action == ScriptAction::Down) == down)
          return "down while down, or move while up";
        down = true;
        break;
      case ScriptAction::Up:
      case ScriptAction::Cancel:
        if (!down)
          return "a lift with no finger down";
        down = false;
        break;
      case ScriptAction::SecondDown:
      case ScriptAction::SecondUp:
        if ((e.action == ScriptAction::SecondDown) == second)
          return "second finger out of step";
        second = !second;
        break;
      case ScriptAction::KeyDown:
      case ScriptAction::KeyUp:
      case ScriptAction::Retry:
      case ScriptAction::Hint:
        break;
      case ScriptAction::Pointer:
        if (!std::isfinite(e.point.x) || !std::isfinite(e.point.y) || e.point.x < 0 ||
            e.point.y < 0 || e.point.x > bounds.screen.x || e.point.y > bounds.screen.y) {
          return "a point off the screen";
        }
        break;
    }
  }
  const std::string again = detail::ScriptText(events);
  auto reparsed = ParseScript(again, "again.txt", bounds);
  if (auto* error = std::get_if<ScriptError>(&reparsed)) {
    return "its own text does not read back: " + error->message;
  }
  const auto& second_events = std::get<std::vector<ScriptEvent>>(reparsed);
  if (second_events.size() != events.size())
    return "its own text reads back another length";
  for (size_t i = 0; i < events.size(); ++i) {
    if (!detail::SameEvent(events[i], second_events[i])) {
      return "event " + std::to_string(i) + " reads back changed";
    }
  }
  return std::nullopt;
}

// ---- the settings reader ----

// Reads the bytes as a settings file: never fails; every key kept is one a file can hold; the
// problems are a short list of single lines; and what was read is written back as text that
// reads as the same values with no problem at all, and writes back to the same text.
inline Fault Settings(const uint8_t* data, size_t size) {
  std::vector<std::string> problems;
  const std::optional<SettingsMap> parsed = ParseSettings(AsText(data, size), &problems);
  if (problems.size() > 21)
    return "more than 21 problem lines";
  for (const std::string& p : problems) {
    if (p.empty() || p.find('\n') != std::string::npos)
      return "a problem not on one line";
  }
  if (!parsed) {
    if (problems.empty())
      return "a file refused without a problem";
    return std::nullopt;
  }
  for (const auto& [key, value] : *parsed) {
    if (!IsValidSettingsKey(key))
      return "kept a key a file cannot hold";
  }
  const std::string text = SerializeSettings(*parsed);
  std::vector<std::string> again;
  const std::optional<SettingsMap> reparsed = ParseSettings(text, &again);
  if (!reparsed || *reparsed != *parsed)
    return "its own text reads back other values";
  if (!again.empty())
    return "its own text has a problem: " + again.front();
  if (SerializeSettings(*reparsed) != text)
    return "writing back is not stable";
  return std::nullopt;
}

// ---- whole runs ----

namespace detail {

// Bytes taken one at a time; zeros once they run out.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

inline bool IsStartRecord(const PlacedRail& e) {
  return e.height == 0.0f && e.width == 3.0f && e.ClickX == 0.0f && e.ClickZ == 3.0f;
}

inline Fault CheckHandle(const ObjectRef& handle, const char* what) {
  if (GameObject* object = handle.Get()) {
    if (object->removed() || !(object->ref() == handle) || object->tag().empty()) {
      return std::string("a live handle to a bad object: ") + what;
    }
  }
  return std::nullopt;
}

// After every frame: the chain is never empty, a new level (a new finish record) begins with
// two start records, each entry laid since follows the one before it, and every handle the
// game holds is live or reads as not live.
class RunChecker {
 public:
  Fault AfterFrame(Scene& scene) {
    GameManager* game = GameManager::Instance(scene);
    if (game == nullptr)
      return "no GameManager Instance";
    RailsPlacer* placer = game->railsPlacer.Get();
    if (placer == nullptr || game->generator.Get() == nullptr)
      return "the placer or builder went";
    const RailChain& chain = placer->placedRails;
    if (chain.empty())
      return "the rail chain is empty";
    if (placer->endRail != finish_) {
      finish_ = placer->endRail;  // held, so the next one cannot take its address
      if (chain.size() != 2 || !IsStartRecord(*chain[0]) || !IsStartRecord(*chain[1])) {
        return "a level begins with " + std::to_string(chain.size()) +
               " entries, not two start records";
      }
      checked_ = 2;
    }
    if (chain.size() < checked_)
      return "the chain shrank during a level";
    for (size_t i = checked_; i < chain.size(); ++i) {
      const float dx = chain[i]->ClickX - chain[i - 1]->ClickX;
      const float dz = chain[i]->ClickZ - chain[i - 1]->ClickZ;
      if (std::abs(dx) + std::abs(dz) != 1.0f)
        return "an entry not next to the one before";
    }
    checked_ = chain.size();
    for (const PlacedRailPtr& e : chain) {
      if (Fault f = CheckHandle(e->pointMarker, "pointMarker"))
        return f;
      if (Fault f = CheckHandle(e->placedRail, "placedRail"))
        return f;
    }
    if (Fault f = CheckHandle(game->TrainSpawned, "TrainSpawned"))
      return f;
    return std::nullopt;
  }

 private:
  PlacedRailPtr finish_;
  size_t checked_ = 0;
};

}  // namespace detail

inline constexpr int kMaxRunFrames = 900;

// Plays a short game on a small maze: the first bytes choose the maze size and seed, the rest
// are input events (touches on cells, drags, lifts, cancels, a second finger, the key P, the
// scene's level controls, points anywhere) with frames stepped in between; the game's chain and
// handles are checked after every frame.
inline Fault Run(const uint8_t* data, size_t size) {
  detail::ByteReader in(data, size);
  SessionOptions options;
  options.rows = 5 + in.Next() % 5;
  options.cols = 5 + in.Next() % 5;
  options.seed = in.Next() | (static_cast<uint64_t>(in.Next()) << 8);
  GameSession session(options);
  Scene& scene = session.scene();
  TouchDriver touches(scene.input());
  detail::RunChecker checker;
  int frames = 0;
  const auto step = [&](int count) -> Fault {
    for (int i = 0; i < count && frames < kMaxRunFrames; ++i, ++frames) {
      session.Step(1.0f / 60.0f);
      if (Fault f = checker.AfterFrame(scene)) {
        return *f + " (frame " + std::to_string(scene.time().frameCount) + ")";
      }
      touches.BeginFrame();
    }
    return std::nullopt;
  };
  if (Fault f = step(1))
    return f;  // the first frame builds the first level
  const auto cell = [&]() {
    const int row = static_cast<int>(in.Next() % (options.rows + 2)) - 1;
    const int col = static_cast<int>(in.Next() % (options.cols + 2)) - 1;
    return CellScreenPoint(scene, row, col);
  };
  bool key = false;
  while (!in.empty() && frames < kMaxRunFrames) {
    const uint8_t op = in.Next();
    switch (op % 12) {
      case 0:
        touches.Down(TouchDriver::kPrimary, cell());
        break;
      case 1:
      case 2:
        touches.Move(TouchDriver::kPrimary, cell());
        break;
      case 3:
        touches.Up(TouchDriver::kPrimary);
        break;
      case 4:
        touches.Cancel(TouchDriver::kPrimary);
        break;
      case 5:
        if (touches.IsDown(TouchDriver::kSecond)) {
          touches.Up(TouchDriver::kSecond);
        } else {
          touches.Down(TouchDriver::kSecond, cell());
        }
        break;
      case 6:
        touches.SetKey(Key::P, key = !key);
        break;
      case 7: {
        // A raw point, anywhere within twice the screen's size around it.
        const Vec2 screen = scene.screenSize();
        const float x = (static_cast<float>(in.Next()) / 127.5f - 0.5f) * screen.x;
        const float y = (static_cast<float>(in.Next()) / 127.5f - 0.5f) * screen.y;
        touches.Move(TouchDriver::kPrimary, {x, y});
        touches.Hover({x, y});
        break;
      }
      case 8:
        // The scene's level controls.
        if (GameManager* game = GameManager::Instance(scene)) {
          if (op & 0x80) {
            game->Restart();
          } else {
            game->Win(op >> 4 & 3);
          }
        }
        break;
      case 9:
      case 10:
        if (Fault f = step(1 + in.Next() % 8))
          return f;
        break;
      case 11:
        if (Fault f = step(1 + in.Next()))
          return f;
        break;
    }
  }
  // Let what was set going play on for a while.
  return step(120);
}

}  // namespace rf::fuzz
