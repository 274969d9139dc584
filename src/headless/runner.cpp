// The headless runner.
#include "headless/runner.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "content/game_session.h"
#include "game/game_manager.h"
#include "headless/autoplayer.h"
#include "headless/cell_pointer.h"
#include "headless/game_state.h"
#include "headless/run_outputs.h"
#include "platform/quoted_text.h"
#include "platform/settings_store.h"
#include "platform/touch_driver.h"

namespace rf {
namespace {

constexpr float kFrameTime = 1.0f / 60.0f;
constexpr size_t kMaxScriptBytes = 16 * 1024 * 1024;

}  // namespace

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
    case ScriptAction::SecondDown:
      // The second finger rests near a corner of the screen, away from the board.
      touches.Down(TouchDriver::kSecond,
                   {scene.screenSize().x * 0.95f, scene.screenSize().y * 0.97f});
      break;
    case ScriptAction::SecondUp:
      touches.Up(TouchDriver::kSecond);
      break;
    case ScriptAction::KeyDown:
      touches.SetKey(Key::P, true);
      break;
    case ScriptAction::KeyUp:
      touches.SetKey(Key::P, false);
      break;
    case ScriptAction::Pointer:
      touches.Hover(e.point);
      break;
  }
}

uint64_t ChooseSeed(const RunOptions& options) {
  if (options.seed)
    return *options.seed;
  return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch() /
                               std::chrono::microseconds(1));
}

std::variant<std::vector<ScriptEvent>, ScriptError> LoadScript(const RunOptions& options) {
  if (!options.scriptPath)
    return std::vector<ScriptEvent>{};
  const std::string& path = *options.scriptPath;
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return ScriptError{"railflow: --script: cannot read " + QuotedText(path)};
  std::string text;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxScriptBytes) {
      return ScriptError{"railflow: --script: " + QuotedText(path) + " is larger than 16 MiB"};
    }
  }
  if (in.bad())
    return ScriptError{"railflow: --script: cannot read " + QuotedText(path)};
  return ParseScript(text, path, {options.rows, options.cols, {720.0f, 1280.0f}});
}

int RunHeadless(const RunOptions& options) {
  auto loaded = LoadScript(options);
  if (auto* error = std::get_if<ScriptError>(&loaded)) {
    std::fprintf(stderr, "%s\n", error->message.c_str());
    return 2;
  }
  const std::vector<ScriptEvent> script = std::get<std::vector<ScriptEvent>>(std::move(loaded));

  RunOutputs outputs;
  if (!OpenOutputs(options, outputs, false))
    return 2;

  SessionOptions session;
  session.seed = ChooseSeed(options);
  session.rows = options.rows;
  session.cols = options.cols;
  // Without --data-dir a headless run keeps its settings in memory: it neither reads nor adds to
  // the player's own saves, and the same run gives the same state every time.
  if (options.dataDir)
    session.dataDir = std::filesystem::path(*options.dataDir);
  session.presets = options.settings;
  if (options.logPath) {
    session.logSink = [&outputs](const std::string& line) { outputs.log.Write(line + "\n"); };
  }
  GameSession game(session);
  Scene& scene = game.scene();
  TouchDriver touches(scene.input());
  std::unique_ptr<Autoplayer> player;
  if (options.autoplay != AutoplayMode::Off)
    player = std::make_unique<Autoplayer>(options.autoplay);
  const long lastScriptFrame = script.empty() ? 0 : script.back().frame;

  size_t nextEvent = 0;
  for (long frame = 1; frame <= options.frames; ++frame) {
    touches.BeginFrame();
    while (nextEvent < script.size() && script[nextEvent].frame == frame) {
      ApplyScriptEvent(script[nextEvent++], scene, touches);
    }
    // The script wins: the built-in player takes over only once the script is done.
    if (player && frame > lastScriptFrame)
      player->BeforeFrame(scene, touches);
    game.Step(kFrameTime);
  }

  if (options.statePath)
    outputs.state.Write(GameStateJson(scene, session.seed));
  return FinishOutputs(outputs) ? 0 : 1;
}

}  // namespace rf
