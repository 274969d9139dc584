// One run of the game, as every driver plays it.
#include "session/run_session.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "game/game_manager.h"
#include "game/ui_manager.h"
#include "maze/map_generator.h"
#include "platform/quoted_text.h"
#include "session/cell_pointer.h"
#include "session/fast_forward.h"
#include "session/frame_step.h"
#include "session/game_state.h"

namespace rf {
namespace {

// Takes a run from its options to its exit status. Prepare loads the script and opens the outputs,
// Start builds the game with its touches and optional built-in player, Step plays frames, and
// Finish writes the state. Start must come before Step, which uses the game and the touches
// without testing them. Script, keys and built-in player act on the same touch driver before the
// game steps. The frame counter ties together the script events, the work after the first frame
// and the end of a counted run.
constexpr size_t kMaxScriptBytes = 16 * 1024 * 1024;

// Gives null when the scene has no game manager, so callers test the result and have their own
// fallback.
MapGenerator* LevelBuilder(const Scene& scene) {
  GameManager* lifecycle = GameManager::Instance(scene);
  return lifecycle ? lifecycle->generator.Get() : nullptr;
}

}  // namespace

// A cell becomes a screen point only when its event is applied, so the touch lands where the cell
// is in this frame. Retry and Hint skip the touches and go straight to the game manager, doing
// nothing when there is none.
void ApplyScriptEvent(const ScriptEvent& e, Scene& scene, TouchDriver& touches) {
  switch (e.action) {
    case ScriptAction::Down:
      touches.Down(TouchDriver::kPrimary, CellScreenPoint(scene, e.row, e.col));
      break;
    case ScriptAction::Move:
      touches.Move(TouchDriver::kPrimary, CellScreenPoint(scene, e.row, e.col));
      break;
    case ScriptAction::Up:
      touches.Up(TouchDriver::kPrimary);
      break;
    case ScriptAction::Cancel:
      touches.Cancel(TouchDriver::kPrimary);
      break;
    // On a 720 x 1280 screen this gives the point (684, 1241.6).
    case ScriptAction::SecondDown:
      // The second finger rests near a corner of the screen, away from the board.
      touches.Down(TouchDriver::kSecond,
                   {scene.screenSize().x * 0.95f, scene.screenSize().y * 0.97f});
      break;
    case ScriptAction::SecondUp:
      touches.Up(TouchDriver::kSecond);
      break;
    case ScriptAction::KeyDown:
      touches.SetKey(e.key, true);
      break;
    case ScriptAction::KeyUp:
      touches.SetKey(e.key, false);
      break;
    case ScriptAction::Pointer:
      touches.Hover(e.point);
      break;
    case ScriptAction::Retry:
      if (GameManager* lifecycle = GameManager::Instance(scene))
        lifecycle->Retry();
      break;
    case ScriptAction::Hint:
      if (GameManager* lifecycle = GameManager::Instance(scene))
        lifecycle->ShowHint();
      break;
  }
}

uint64_t ChooseSeed(const RunOptions& options) {
  if (options.seed)
    return *options.seed;
  // A maze code carries its own seed, which then becomes the run's seed unless one was given
  // outright.
  if (options.maze)
    return options.maze->seed;
  if (options.daily)
    return DailySeed(options.dailyDate ? *options.dailyDate
                                       : UtcDate(std::chrono::system_clock::now()));
  // Dividing a duration by a duration leaves a plain count, here whole microseconds since the
  // clock's epoch.
  return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch() /
                               std::chrono::microseconds(1));
}

// Without a script path the result is an empty list, not an error, so callers need no separate
// case for unscripted runs.
std::variant<std::vector<ScriptEvent>, ScriptError> LoadScript(const RunOptions& options) {
  if (!options.scriptPath)
    return std::vector<ScriptEvent>{};
  const std::string& path = *options.scriptPath;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr)
    return ScriptError{"railflow: --script: cannot read " + QuotedText(path)};
  std::string text;
  char buffer[65536];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
    text.append(buffer, got);
    // The size is tested after each chunk of at most 65536 bytes, so an endless input stops just
    // past the limit instead of filling memory. Exactly 16777216 bytes still pass.
    if (text.size() > kMaxScriptBytes) {
      std::fclose(in);
      return ScriptError{"railflow: --script: " + QuotedText(path) + " is larger than 16 MiB"};
    }
  }
  // A read of zero bytes means either the end or a failure, and only the stream can tell which, so
  // it is asked before it is closed.
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed)
    return ScriptError{"railflow: --script: cannot read " + QuotedText(path)};
  const Vec2 screen{options.screen.pixelWidth(), options.screen.pixelHeight()};
  return ParseScript(text, path, {options.rows, options.cols, screen});
}

// The recorded flag reads the member driver_, because the parameter has been moved from by then.
// This relies on driver_ being declared before recorded_ in the class.
RunSession::RunSession(const RunOptions& options, RunDriver driver)
    : options_(options),
      driver_(std::move(driver)),
      recorded_(!driver_.hasClock || options.framesGiven || options.scriptPath.has_value()) {}

std::optional<int> RunSession::Prepare() {
  auto loaded = LoadScript(options_);
  if (auto* error = std::get_if<ScriptError>(&loaded)) {
    std::fprintf(stderr, "%s\n", error->message.c_str());
    return 2;
  }
  script_ = std::get<std::vector<ScriptEvent>>(std::move(loaded));
  // The reader refuses frames that go backwards, so the last event has the highest frame. With no
  // events the value 0 lets the built-in player act from frame 1.
  lastScriptFrame_ = script_.empty() ? 0 : script_.back().frame;
  if (driver_.outputs == RunOutputPlace::StandardOutput)
    return std::nullopt;
  if (!OpenOutputs(options_, outputs_, driver_.outputs == RunOutputPlace::FilesAndScreenshot))
    return 2;
  return std::nullopt;
}

SessionOptions RunSession::GameOptions(Vec2 screenSize) {
  SessionOptions session;
  session.seed = seed_;
  session.rows = options_.rows;
  session.cols = options_.cols;
  session.dataDir =
      options_.dataDir ? std::filesystem::path(*options_.dataDir) : driver_.defaultDataDir;
  session.presets = options_.settings;
  session.screenSize = screenSize;
  session.pixelDensity = options_.screen.density;
  if (driver_.makeUrlOpener) {
    session.urlOpener = driver_.makeUrlOpener([this](const std::string& line) {
      // Start assigns game_ only after the GameSession is built, so a line sent during the first
      // construction finds null here and is dropped.
      if (game_ != nullptr)
        scene().log().Write(line);
    });
  }
  if (options_.logPath)
    session.logSink = [this](const std::string& line) { WriteLogLine(line); };
  return session;
}

void RunSession::WriteLogLine(const std::string& line) {
  if (driver_.outputs == RunOutputPlace::StandardOutput) {
    std::printf("%s\n", line.c_str());
  } else {
    outputs_.log.Write(line + "\n");
  }
}

// The order matters: GameOptions copies seed_, and the touch driver needs the input of the new
// game's scene.
void RunSession::Start(Vec2 screenSize) {
  seed_ = ChooseSeed(options_);
  game_ = std::make_unique<GameSession>(GameOptions(screenSize));
  touches_ = std::make_unique<TouchDriver>(scene().input());
  if (options_.autoplay != AutoplayMode::Off)
    player_ = std::make_unique<Autoplayer>(options_.autoplay);
}

void RunSession::Step(double elapsedSeconds) {
  // Counting comes first, so the first frame is 1, the lowest frame a script may name.
  ++frame_;
  // Events are in frame order and frames advance by one, so looking only at the next event misses
  // none. With events at 3, 3 and 7, frame 3 applies two, frames 4 to 6 none and frame 7 the last.
  while (nextEvent_ < script_.size() && script_[nextEvent_].frame == frame_) {
    const ScriptEvent& event = script_[nextEvent_++];
    ApplyScriptEvent(event, scene(), *touches_);
    HoldScriptedCell(event);
  }
  if (heldCell_)
    KeepFingerOnCell(scene(), *touches_, TouchDriver::kPrimary, heldCell_->first,
                     heldCell_->second);
  keys_.BeforeFrame(scene(), *touches_, touches_->TakePresses());
  // The script wins: the built-in player takes over only once the script is done.
  if (player_ && frame_ > lastScriptFrame_)
    player_->BeforeFrame(scene(), *touches_);
  // Computed once, so the extra fast-forward steps below advance the game by the same amount as
  // the normal one.
  const float step = FrameStep(elapsedSeconds, recorded_);
  game_->Step(step);
  if (frame_ == 1)
    AfterFirstFrame();
  // The extra frames see no new input: ended touches leave, the others rest.
  for (int extra = 1; extra < kFastForwardFrames && fastForwarding(); ++extra) {
    touches_->BeginFrame();
    game_->Step(step);
  }
  if (mazeSwitch_.pending())
    SwitchMazeIfReady();
}

// Step asks this again before each extra game step, so the speed-up ends in the middle of a frame
// once the vehicles stop driving.
bool RunSession::fastForwarding() {
  const bool held = fastForwardButton_ || scene().input().GetKey(Key::Space);
  return held && VehiclesDriving(scene());
}

// Only the primary finger's events matter here; second-finger, key and pointer events leave the
// held cell as it is.
void RunSession::HoldScriptedCell(const ScriptEvent& event) {
  if (event.action == ScriptAction::Down || event.action == ScriptAction::Move)
    heldCell_ = {event.row, event.col};
  else if (event.action == ScriptAction::Up || event.action == ScriptAction::Cancel)
    heldCell_.reset();
}

// The counter holds frames already played, so a run of 600 frames reports done after its 600th
// Step.
bool RunSession::FramesDone() const {
  return (options_.framesGiven || !driver_.hasClock) && frame_ >= options_.frames;
}

void RunSession::Restart() {
  if (GameManager* lifecycle = GameManager::Instance(scene()))
    lifecycle->Restart();
}

void RunSession::PlayDaily() {
  PlayDaily(UtcDate(std::chrono::system_clock::now()));
}

void RunSession::PlayDaily(CalendarDate date) {
  if (!started())
    return;
  // The request is stored first and then tried at once. If the game is not ready it stays pending,
  // and Step tries again at the end of each frame.
  mazeSwitch_.Request(DailySeed(date));
  SwitchMazeIfReady();
}

void RunSession::SwitchMazeIfReady() {
  if (!mazeSwitch_.SwitchIfReady(scene()))
    return;
  // The seed is read back from the scene's random source, and the first level's start is noted
  // anew, so that ShareLink compares later levels with the new seed's first one.
  seed_ = scene().random().seed();
  NoteFirstLevel();
}

// The first frame built the first maze of the seed; --maze puts the level it names in its place.
void RunSession::AfterFirstFrame() {
  // On this path firstLevelStart_ is not set, so ShareLink carries the whole maze code rather than
  // the seed alone.
  if (options_.maze) {
    StartMazeFrom(scene(), *options_.maze);
  } else {
    NoteFirstLevel();
  }
}

void RunSession::NoteFirstLevel() {
  const GameManager* lifecycle = GameManager::Instance(scene());
  if (lifecycle != nullptr && lifecycle->levelStart())
    firstLevelStart_ = lifecycle->levelStart()->random;
}

PlayerStats RunSession::Stats() {
  if (!started())
    return {};
  std::vector<LevelEventRecord> events;
  // With no folder or an unreadable record the list stays empty and the level figures come out as
  // zero; the coins are still filled in below.
  if (const auto folder = DataFolder()) {
    auto read = ReadStoredRecord(*folder);
    if (auto* record = std::get_if<StoredRecord>(&read))
      events = std::move(record->events);
  }
  PlayerStats stats = ComputeStats(events);
  stats.coins = scene().settings().GetInt(kCoinsKey, 0);
  return stats;
}

std::optional<std::filesystem::path> RunSession::DataFolder() const {
  if (!started())
    return std::nullopt;
  return game_->options().dataDir;
}

std::optional<std::string> RunSession::ShareLink(std::string_view pageAddress) {
  // scene() dereferences the game, so started() has to be tested before it is called.
  const GameManager* lifecycle = started() ? GameManager::Instance(scene()) : nullptr;
  if (lifecycle == nullptr || !lifecycle->levelStart() ||
      lifecycle->levelStart()->form != MazeBuild::Fresh) {
    return std::nullopt;
  }
  const Random::State& start = lifecycle->levelStart()->random;
  const auto [rows, cols] = MazeSize();
  SharedMaze maze{rows, cols, start};
  // The seed is enough only when the level began at exactly the noted state. An empty
  // firstLevelStart_ compares unequal, which leaves the full state in place.
  if (firstLevelStart_ == start)
    maze.start = start.seed;
  // The qualifier is needed because the member functions of the same name hide the free one.
  return rf::ShareLink(pageAddress, maze);
}

void RunSession::ResetProgress() {
  if (!started())
    return;
  if (UIManager* counter = UIManager::Instance(scene()))
    counter->ResetCoins();
  else
    scene().settings().SetInt(kCoinsKey, 0);
  if (AnalyticsClient* analytics = scene().services().analytics.get())
    analytics->ForgetLevelEvents();
}

void RunSession::Retry() {
  if (GameManager* lifecycle = GameManager::Instance(scene()))
    lifecycle->Retry();
}

bool RunSession::Hint() {
  GameManager* lifecycle = GameManager::Instance(scene());
  return lifecycle != nullptr && lifecycle->ShowHint();
}

bool RunSession::HintAffordable() {
  const GameManager* lifecycle = GameManager::Instance(scene());
  return lifecycle != nullptr && lifecycle->HintAffordable();
}

std::vector<Cell> RunSession::HintCells() {
  const GameManager* lifecycle = GameManager::Instance(scene());
  return lifecycle != nullptr ? lifecycle->ShownHint() : std::vector<Cell>{};
}

void RunSession::ToggleMazeDebug() {
  if (MapGenerator* builder = LevelBuilder(scene()))
    builder->showDebug = !builder->showDebug;
}

// Goes through game_ directly because scene() is not const. The game must have been started, even
// for the fallback to the options.
std::pair<int, int> RunSession::MazeSize() const {
  if (const MapGenerator* builder = LevelBuilder(game_->scene()))
    return {builder->data.rows, builder->data.cols};
  return {options_.rows, options_.cols};
}

std::string RunSession::StateJson() {
  return GameStateJson(scene(), seed_);
}

// The state has to be written before FinishOutputs puts the files in place. Failure there gives 1,
// which stays distinct from the 2 of a refused Prepare.
int RunSession::Finish() {
  if (driver_.outputs == RunOutputPlace::StandardOutput) {
    if (options_.statePath)
      std::printf("%s\n", StateJson().c_str());
    return 0;
  }
  if (options_.statePath)
    outputs_.state.Write(StateJson());
  return FinishOutputs(outputs_) ? 0 : 1;
}

}  // namespace rf
