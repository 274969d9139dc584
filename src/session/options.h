// The command line of railflow: parsed and checked before anything runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/random.h"
#include "session/daily.h"

namespace rf {

enum class AutoplayMode { Off, Shortest, Cross };

// The screen a headless game plays on: its size in CSS pixels and its density, in screen pixels
// per CSS pixel (a phone is about 390 x 844 at 3).
struct ScreenOption {
  int width = 720;
  int height = 1280;
  float density = 1.0f;
  float pixelWidth() const { return static_cast<float>(width) * density; }
  float pixelHeight() const { return static_cast<float>(height) * density; }
};
inline constexpr int kMinScreenSide = 100;
inline constexpr int kMaxScreenSide = 8192;
inline constexpr float kMinDensity = 0.5f;
inline constexpr float kMaxDensity = 8.0f;
inline constexpr float kMaxScreenPixels = 16384.0f;  // along either side

struct RunOptions {
  bool headless = false;
  bool help = false;
  bool version = false;
  std::optional<uint64_t> seed;  // none: from the clock
  // --daily[=YYYY-MM-DD]: the maze of that day; without a date, of today (UTC) when the run starts
  bool daily = false;
  std::optional<CalendarDate> dailyDate;
  // --maze CODE: start from the level whose start a share link's maze code names
  std::optional<Random::State> maze;
  bool stats = false;  // --stats: print the level record's statistics as JSON and exit
  int frames = 600;
  bool framesGiven = false;
  int rows = 7;
  int cols = 7;
  std::optional<std::string> dataDir;
  std::optional<std::string> logPath;    // "-" is standard output
  std::optional<std::string> statePath;  // "-" is standard output
  std::optional<std::string> scriptPath;
  AutoplayMode autoplay = AutoplayMode::Off;
  std::vector<std::pair<std::string, int>> settings;  // --set KEY=VALUE, in order
  std::optional<std::string> screenshotPath;          // window only
  ScreenOption screen;                                // --screen WxH[@DENSITY], headless
};

struct OptionError {
  std::string message;  // one line: names the option and the reason
};

// Largest maze the game will build: every cell is a scene object.
inline constexpr int kMaxMazeSide = 1001;
inline constexpr long kMaxMazeCells = 250000;

std::variant<RunOptions, OptionError> ParseOptions(const std::vector<std::string>& args);
std::string UsageText();
std::string VersionText();

}  // namespace rf
