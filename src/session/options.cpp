// Command-line parsing.
#include "session/options.h"

#include <charconv>
#include <limits>
#include <string_view>

#include "maze/map_generator.h"
#include "platform/quoted_text.h"
#include "platform/settings_store.h"
#include "session/build_info.h"
#include "session/parse_number.h"
#include "session/share_link.h"

namespace rf {
namespace {

// Turns the words of the command line into one RunOptions, or into an OptionError with a single
// line for the first problem met. ParseOptions walks the words from left to right, and small
// lambdas fetch an option's value for the number and screen parsers. The checking helpers return
// an empty optional for success, the opposite of ParseNumber, where empty means failure. Conflicts
// between two options are checked after the walk, so the order of the words does not matter to
// them. The help and version texts are built here as well.
std::string Quote(std::string_view text) {
  return QuotedText(text);
}

// `option` may be a word the user typed (an unknown option), so it is shown safely too.
OptionError Bad(std::string_view option, std::string_view reason) {
  return {"railflow: " + ShownText(option) + ": " + std::string(reason)};
}

// Parses as long so that, where long is wider than int, a number too big for int is reported as
// out of range instead of as no number. `min` and `max` must fit an int for the final cast to keep
// the value. `out` is untouched on failure.
std::optional<OptionError> ParseCount(std::string_view option, std::string_view text, long min,
                                      long max, int& out) {
  auto value = ParseNumber<long>(text);
  if (!value)
    return Bad(option, "not a whole number: " + Quote(text));
  if (*value < min || *value > max) {
    return Bad(option, std::to_string(*value) + " is out of range (" + std::to_string(min) +
                           " to " + std::to_string(max) + ")");
  }
  out = static_cast<int>(*value);
  return std::nullopt;
}

// WxH[@DENSITY]: whole CSS pixels and a density such as 3 or 2.625.
std::optional<OptionError> ParseScreen(std::string_view option, std::string_view text,
                                       ScreenOption& out) {
  // For "390x844@3", `by` is 3, `at` is 7 and `size` is "390x844". Without an '@', `at` is npos
  // and `size` is the whole text.
  const size_t by = text.find('x');
  const size_t at = text.find('@');
  const std::string_view size = text.substr(0, at);
  // The second test refuses an 'x' that comes after the '@': in "390@3x844", `by` is 5 but `size`
  // has 3 characters, and taking substr from `by` + 1 would throw.
  if (by == std::string_view::npos || by > size.size())
    return Bad(option, "expected WIDTHxHEIGHT[@DENSITY]: " + Quote(text));
  ScreenOption screen;
  // Both sides go through the same check, each paired with the field it fills. An absent side, as
  // in "390x", is an empty word, which ParseCount refuses.
  for (auto [word, side] : {std::pair{size.substr(0, by), &screen.width},
                            std::pair{size.substr(by + 1), &screen.height}}) {
    if (auto error = ParseCount(option, word, kMinScreenSide, kMaxScreenSide, *side))
      return error;
  }
  if (at != std::string_view::npos) {
    auto density = ParseNumber<float>(text.substr(at + 1));
    // Written as a negated range test so that NaN, which from_chars accepts and for which every
    // comparison is false, is refused too.
    if (!density || !(*density >= kMinDensity && *density <= kMaxDensity)) {
      // The limits are spelled out in the message and have to follow kMinDensity and kMaxDensity.
      return Bad(option, "density is not a number from 0.5 to 8: " + Quote(text.substr(at + 1)));
    }
    screen.density = *density;
  }
  // A side and a density can each be in range while their product is not: 8192 at 2 gives exactly
  // 16384 and passes, 8192 at 3 gives 24576 and is refused.
  if (screen.pixelWidth() > kMaxScreenPixels || screen.pixelHeight() > kMaxScreenPixels)
    return Bad(option, Quote(text) + " is more than 16384 screen pixels along a side");
  // Assigned last, so a refused text leaves the caller's screen as it was.
  out = screen;
  return std::nullopt;
}

}  // namespace

std::variant<RunOptions, OptionError> ParseOptions(const std::vector<std::string>& args) {
  RunOptions options;
  // takeValue also advances `i`, so a word used as a value is not read again as an option.
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::string_view name = arg;
    std::optional<std::string_view> inlineValue;
    if (arg.starts_with("--")) {
      // Splits at the first '=' only: "--set=Coins=5" gives the name "--set" and the value
      // "Coins=5". Short options are not split, so "-h=1" ends up as an unknown option.
      const size_t eq = arg.find('=');
      if (eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        inlineValue = arg.substr(eq + 1);
      }
    }
    // For options without a value: "--headless=1" is an error, not a way to switch it on.
    auto flag = [&]() -> std::optional<OptionError> {
      if (inlineValue)
        return Bad(name, "takes no value");
      return std::nullopt;
    };
    std::string_view value;
    // Takes the text after '=' if there is one, else the next word whatever it looks like: "--log
    // --stats" names a log file "--stats". An inline value may be empty, so each user of `value`
    // has to deal with that.
    auto takeValue = [&]() -> std::optional<OptionError> {
      if (inlineValue) {
        value = *inlineValue;
        return std::nullopt;
      }
      if (i + 1 >= args.size())
        return Bad(name, "missing value");
      value = args[++i];
      return std::nullopt;
    };
    // Copies the value, because `value` is only a view into `args` while the options own their
    // strings.
    auto text = [&](std::optional<std::string>& out) -> std::optional<OptionError> {
      if (auto error = takeValue())
        return error;
      if (value.empty())
        return Bad(name, "empty value");
      out = std::string(value);
      return std::nullopt;
    };
    std::optional<OptionError> error;
    if (name == "--headless") {
      error = flag();
      // Set even when flag() failed; the error return at the end of the loop body discards
      // `options` then.
      options.headless = true;
    } else if (name == "--help" || name == "-h") {
      error = flag();
      options.help = true;
    } else if (name == "--version") {
      error = flag();
      options.version = true;
    } else if (name == "--seed") {
      if (!(error = takeValue())) {
        // The unsigned type makes from_chars refuse a minus sign, so "-1" is an error and does not
        // wrap to a huge seed.
        auto seed = ParseNumber<uint64_t>(value);
        if (!seed)
          error = Bad(name, "not a whole number from 0 to 18446744073709551615: " + Quote(value));
        options.seed = seed;
      }
    } else if (name == "--daily") {
      options.daily = true;
      // The date is optional, so it is accepted only after '='. A date in the next word would
      // otherwise be reported as an unknown option on the next turn; looking ahead here gives a
      // message that shows the right spelling.
      if (inlineValue) {
        options.dailyDate = ParseDate(*inlineValue);
        if (!options.dailyDate)
          error = Bad(name, "not a date written YYYY-MM-DD: " + Quote(*inlineValue));
      } else if (i + 1 < args.size() && ParseDate(args[i + 1])) {
        error = Bad(name, "a date goes after an equals sign: --daily=" + args[i + 1]);
      }
    } else if (name == "--maze") {
      if (!(error = takeValue())) {
        options.maze = ParseMazeCode(value);
        if (!options.maze)
          error = Bad(name, "not a maze code (80 hex digits from a share link): " + Quote(value));
      }
    } else if (name == "--stats") {
      error = flag();
      options.stats = true;
    } else if (name == "--frames") {
      if (!(error = takeValue())) {
        error = ParseCount(name, value, 0, std::numeric_limits<int>::max(), options.frames);
        // Tells an explicit "--frames 600" from the default of 600, which `frames` alone cannot.
        options.framesGiven = true;
      }
    } else if (name == "--rows") {
      if (!(error = takeValue()))
        error = ParseCount(name, value, MapGenerator::kMinRows, kMaxMazeSide, options.rows);
    } else if (name == "--cols") {
      if (!(error = takeValue()))
        error = ParseCount(name, value, MapGenerator::kMinCols, kMaxMazeSide, options.cols);
    } else if (name == "--data-dir") {
      error = text(options.dataDir);
    } else if (name == "--log") {
      error = text(options.logPath);
    } else if (name == "--state") {
      error = text(options.statePath);
    } else if (name == "--script") {
      error = text(options.scriptPath);
    } else if (name == "--screen") {
      if (!(error = takeValue()))
        error = ParseScreen(name, value, options.screen);
    } else if (name == "--screenshot") {
      error = text(options.screenshotPath);
    } else if (name == "--autoplay") {
      // Like the date of --daily, the mode is read only after '='. "--autoplay cross" selects
      // Shortest here, and "cross" is then refused as an unknown option.
      if (!inlineValue || *inlineValue == "shortest") {
        options.autoplay = AutoplayMode::Shortest;
      } else if (*inlineValue == "cross") {
        options.autoplay = AutoplayMode::Cross;
      } else {
        error = Bad(name, "unknown mode " + Quote(*inlineValue) + " (use shortest or cross)");
      }
    } else if (name == "--set") {
      if (!(error = takeValue())) {
        const size_t eq = value.find('=');
        if (eq == std::string_view::npos) {
          error = Bad(name, "expected KEY=VALUE: " + Quote(value));
        } else if (!IsValidSettingsKey(value.substr(0, eq))) {
          error = Bad(name, "not a valid settings key: " + Quote(value.substr(0, eq)));
        } else if (auto number = ParseNumber<int>(value.substr(eq + 1)); !number) {
          error = Bad(name, "not a 32-bit whole number: " + Quote(value.substr(eq + 1)));
        } else {
          // Pairs are appended without looking for the key, so a repeated key stays in the list
          // twice, in the order typed.
          options.settings.emplace_back(std::string(value.substr(0, eq)), *number);
        }
      }
    } else {
      // Reports `arg`, not `name`, so that the message shows the word with its '=' part.
      error = Bad(arg, "unknown option (see --help)");
    }
    // The first error ends the parsing, even after --help or --version.
    if (error)
      return *error;
  }
  if (options.daily && options.seed)
    return Bad("--daily/--seed", "give one of them: the daily maze has its own seed");
  // A seed together with --daily has already been refused, so at most one of the two is set here
  // and the message names the right pair.
  if (options.maze && (options.seed || options.daily)) {
    return Bad(options.seed ? "--maze/--seed" : "--maze/--daily",
               "give one of them: the maze code holds its own seed");
  }
  // Each side may reach 1001, but not both at once: 500 x 500 is exactly 250000 cells and passes,
  // 501 x 500 is 250500 and is refused.
  if (static_cast<long>(options.rows) * options.cols > kMaxMazeCells) {
    return Bad("--rows/--cols", std::to_string(options.rows) + " x " +
                                    std::to_string(options.cols) + " is too large (at most " +
                                    std::to_string(kMaxMazeCells) + " cells)");
  }
  return options;
}

// The defaults in this text (600 frames, 7 x 7, 720x1280@1) are typed by hand and must change
// together with those in RunOptions and ScreenOption. The text starts right after the opening
// parenthesis, so no blank line is printed first.
std::string UsageText() {
  return R"(Usage: railflow [options]
Railflow: draw a rail path from the start cell to the finish, lift your finger, and let the
drill lay the track and the water run along it.

With no options the game opens a window. Options:
  --headless           run without a window, deterministically (frames of exactly 1/60 s)
  --seed N             seed the random source (default: from the clock; the seed is logged)
  --daily[=YYYY-MM-DD] play the maze of the day: its seed comes from the date (UTC, default
                       today), the same on every platform; not with --seed
  --maze CODE          start from the maze a share link names (its maze=CODE); not with --seed
                       or --daily
  --frames N           run N frames, then exit (headless default 600; window: run until closed)
  --rows R --cols C    maze size (default 7 x 7; at least 4 rows and 5 columns)
  --data-dir DIR       folder of the settings store (default: the user's data folder for the
                       window; headless runs without it keep their settings in memory only)
  --log FILE|-         write every debug-log line to FILE ("-": standard output)
  --state FILE|-       at exit, write the game state as one JSON object
  --script FILE        scripted input, one event per line (see the README)
  --autoplay[=MODE]    the built-in player: shortest (default) draws a shortest path; cross
                       draws a path that loses: back across itself, else into a dead end,
                       and where no path can lose, the shortest path, which wins
  --set KEY=VALUE      store an integer setting before the scene loads (for example Coins=5)
  --stats              print the statistics of the levels played (in --data-dir DIR, else the
                       user's data folder) as one JSON object, and exit
  --screen WxH[@D]     the screen played on, in CSS pixels at D screen pixels per CSS pixel
                       (default 720x1280@1; a phone: 390x844@3); the window opens at W x H
                       and takes its display's own density
  --screenshot FILE    window: save a PNG of the last frame (or at exit without --frames)
  --help, --version    print this help, or the version and the commit it was built from

In the window: drag with the left mouse button (or a finger) from the start cell, lift to let
the drill drive; or draw with the arrow keys (or WASD) a cell at a time and press Enter. Hold
Space to fast-forward the drill and the water. Hold P to drive with the button down; F3 shows
the maze as text, F2 frame times; F11 or Alt+Enter toggles full screen; Escape quits.
)";
}

std::string VersionText() {
  return "railflow " + std::string(BuildVersion()) + " (commit " + std::string(BuildCommit()) + ")";
}

}  // namespace rf
