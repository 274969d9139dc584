// One run of the game as every driver plays it: the options, the scripted input, the built-in
// player, the touches, the game and what the run writes. A driver owns only the clock (a loop,
// the window's events, the browser's animation frames) and hands its input to touches().
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "content/game_session.h"
#include "game/cell.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "platform/touch_driver.h"
#include "session/autoplayer.h"
#include "session/key_player.h"
#include "session/maze_switch.h"
#include "session/options.h"
#include "session/run_outputs.h"
#include "session/script.h"
#include "session/share_link.h"
#include "session/stats.h"

namespace rf {

// Reads and checks the script named in the options; errors are one line for standard error.
std::variant<std::vector<ScriptEvent>, ScriptError> LoadScript(const RunOptions& options);

// Feeds one scripted event to the frame's touches.
void ApplyScriptEvent(const ScriptEvent& event, Scene& scene, TouchDriver& touches);

// The seed to use: the given one, else the daily maze's, else one from the clock.
uint64_t ChooseSeed(const RunOptions& options);

// Where a run's log and state go.
enum class RunOutputPlace {
  Files,               // --log and --state name files
  FilesAndScreenshot,  // the same, and --screenshot is the window's picture
  StandardOutput,      // both on standard output, whatever the names (the page's console)
};

// What a driver brings to a run; everything else is the same for all of them.
struct RunDriver {
  // A driver with a clock steps by the time that passed unless the run is recorded (a frame
  // count or a script), and plays until it is closed unless --frames is given. One without a
  // clock steps the fixed step and plays --frames (its default count when not given).
  bool hasClock = false;
  RunOutputPlace outputs = RunOutputPlace::Files;
  // The settings folder when the options name none; none keeps the settings in memory.
  std::optional<std::filesystem::path> defaultDataDir;
  // Makes the address opener, given a sink for its lines in the game's log; none: addresses
  // are only recorded.
  std::function<std::shared_ptr<UrlOpener>(LogSink)> makeUrlOpener;
  // The web page's address that share links open: the page's own on the page.
  std::string pageAddress{BuiltPageAddress()};
};

class RunSession {
 public:
  RunSession(const RunOptions& options, RunDriver driver);
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;

  // Reads the script and opens the outputs. A refusal is one line on standard error and gives
  // the exit status (2); nothing is written then.
  std::optional<int> Prepare();
  // Builds the game on a screen of this size (drawable pixels).
  void Start(Vec2 screenSize = SessionOptions{}.screenSize);
  bool started() const { return game_ != nullptr; }

  // A new frame's touches: before the driver hands the frame's input to touches().
  void BeginFrame() { touches_->BeginFrame(); }
  // Plays one frame: the script's events for it, the keys' moves on the board, then the
  // built-in player once the script is done, then one step of the game (`elapsedSeconds` of
  // real time, or the fixed step); while fast-forwarding, kFastForwardFrames such steps.
  void Step(double elapsedSeconds);
  // The on-screen fast-forward control is held (the space bar works through touches()).
  void HoldFastForward(bool held) { fastForwardButton_ = held; }
  // Whether fast-forward is held and the vehicles drive, so frames play faster now.
  bool fastForwarding();
  // Whether the frames asked for are played: --frames, which only a driver without a clock
  // plays when it is not given.
  bool FramesDone() const;
  // A recorded run steps fixed and never pauses.
  bool recorded() const { return recorded_; }

  // Starts the level again, as the Restart control does.
  void Restart();
  // Plays the maze of `date` (default: today, UTC), the first maze --daily=DATE starts with, at
  // the game's size: at once, or right after the next maze is built when a level has just ended
  // (the menu's daily maze). seed() is the day's seed from then on.
  void PlayDaily();
  void PlayDaily(CalendarDate date);
  // Clears the player's progress: the stored coins (the coin text shows 0 at once) and the level
  // record of the data folder. Other settings (the volume) stay. The level being played goes on.
  void ResetProgress();
  // The player's statistics (the menu's stats panel): the level record of the run's data folder
  // and the coins the game holds now. Without a data folder, or when its record cannot be read,
  // no levels. Reads the whole record: call it when the panel opens, not every frame.
  PlayerStats Stats();
  // The folder the game keeps its settings and level record in (--data-dir, else the driver's
  // default); none before the game starts or when it keeps them in memory.
  std::optional<std::filesystem::path> DataFolder() const;
  // The link that opens the level being played on the web page (the driver's pageAddress, or
  // the one given): the seed for the first maze of a seed, else the level's maze code. None
  // before the first maze, and for a level the Restart control rebuilt: its blocks come from
  // the maze before it, which no link can name.
  std::optional<std::string> ShareLink() { return ShareLink(driver_.pageAddress); }
  std::optional<std::string> ShareLink(std::string_view pageAddress);
  // Plays the current maze again exactly as it began, without the coins already taken in it.
  void Retry();
  // Spends coins on a hint when there are enough; whether one is shown.
  bool Hint();
  bool HintAffordable();
  // The cells the hint shows now, in order; empty when none is shown.
  std::vector<Cell> HintCells();
  // Shows or hides the maze's grid as text on the overlay.
  void ToggleMazeDebug();
  // Rows and columns of the maze being played (the options' before the first one is built).
  std::pair<int, int> MazeSize() const;

  Scene& scene() { return game_->scene(); }
  TouchDriver& touches() { return *touches_; }
  uint64_t seed() const { return seed_; }
  long frame() const { return frame_; }
  const RunOptions& options() const { return options_; }
  RunOutputs& outputs() { return outputs_; }

  std::string StateJson();
  // Writes the state (when asked for) and puts the outputs in place. The process exit status.
  int Finish();

 private:
  SessionOptions GameOptions(Vec2 screenSize);
  void WriteLogLine(const std::string& line);
  // A scripted finger stays on the cell it was put on while the board moves under it.
  void HoldScriptedCell(const ScriptEvent& event);
  void SwitchMazeIfReady();
  void AfterFirstFrame();
  void NoteFirstLevel();

  RunOptions options_;
  RunDriver driver_;
  RunOutputs outputs_;  // outlives the game, whose log writes to it
  std::vector<ScriptEvent> script_;
  size_t nextEvent_ = 0;
  std::optional<std::pair<int, int>> heldCell_;  // the scripted finger's row and column
  long lastScriptFrame_ = 0;
  long frame_ = 0;
  uint64_t seed_ = 0;
  bool recorded_ = false;
  std::unique_ptr<GameSession> game_;
  std::unique_ptr<TouchDriver> touches_;
  std::unique_ptr<Autoplayer> player_;
  KeyboardPlayer keys_;
  bool fastForwardButton_ = false;
  MazeSwitch mazeSwitch_;
  // Where the first level of seed_ began: a level that begins there is shared by its seed.
  std::optional<Random::State> firstLevelStart_;
};

}  // namespace rf
