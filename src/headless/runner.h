// The headless runner: the game without a window, deterministic, driven by a script or the
// built-in player, writing its log and state.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "headless/options.h"
#include "headless/script.h"
#include "platform/scene.h"
#include "platform/touch_driver.h"

namespace rf {

// Reads and checks the script named in the options; errors are one line for standard error.
std::variant<std::vector<ScriptEvent>, ScriptError> LoadScript(const RunOptions& options);

// Feeds one scripted event to the frame's touches (the window front end replays scripts too).
void ApplyScriptEvent(const ScriptEvent& event, Scene& scene, TouchDriver& touches);

// Runs the headless game. Returns the process exit status.
int RunHeadless(const RunOptions& options);

// The seed to use: the given one, else one from the clock.
uint64_t ChooseSeed(const RunOptions& options);

}  // namespace rf
