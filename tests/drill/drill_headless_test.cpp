// A scripted game through the headless runner: draw from the start cell to the cell in front of
// the finish, lift, and read what the drill did from the log and the state output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content/game_session.h"
#include "drill/drill_controller.h"
#include "game/game_manager.h"
#include "headless/runner.h"
#include "maze/map_generator.h"
#include "platform/touch_driver.h"
#include "rails/rails_placer.h"
#include "session/autoplayer.h"
#include "session/cell_pointer.h"
#include "session/options.h"
#include "session/run_session.h"
#include "session/script.h"
#include "support/temp_folder.h"

namespace rf {
namespace {

namespace fs = std::filesystem;
using rf::testing::ReadFile;
using rf::testing::TempFolder;

constexpr uint64_t kSeed = 11;
constexpr float kFrame = 1.0f / 60.0f;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The number after `"key":` at its first place in the text, searching from `from`.
double NumberAfter(const std::string& json, const std::string& key, size_t from = 0) {
  const size_t at = json.find("\"" + key + "\":", from);
  if (at == std::string::npos)
    return -1.0;
  return std::strtod(json.c_str() + at + key.size() + 3, nullptr);
}

// The three numbers of the vector after `"key":[`, searching from `from`.
Vec3 VectorAfter(const std::string& json, const std::string& key, size_t from) {
  const size_t at = json.find("\"" + key + "\":[", from);
  if (at == std::string::npos)
    return {-100, -100, -100};
  const char* p = json.c_str() + at + key.size() + 4;
  char* end = nullptr;
  Vec3 v;
  v.x = std::strtof(p, &end);
  v.y = std::strtof(end + 1, &end);
  v.z = std::strtof(end + 1, &end);
  return v;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

TEST(DrillHeadless, ScriptedRunLaysRailsStartsTheWaterAndRunsOutPastTheFinish) {
  TempFolder dir("railflow-drill");
  SessionOptions session;
  session.seed = kSeed;
  session.dataDir = dir.path() / "dry-data";

  // Plan on the maze this seed builds: a path through open cells to the approach cell.
  std::vector<Cell> path;
  Cell finish;
  {
    GameSession game(session);
    game.Step(kFrame);
    const GameManager& lifecycle = *GameManager::Instance(game.scene());
    const PlacedRail& end = *lifecycle.railsPlacer->endRail;
    finish = {static_cast<int>(end.ClickX), static_cast<int>(end.ClickZ)};
    path = ShortestPath(*lifecycle.generator.Get(), {0, 3}, {finish.row - 1, finish.col});
  }
  ASSERT_GE(path.size(), 5u);

  std::string script = "# from the start cell to the cell in front of the finish\n";
  long frame = 5;
  script += std::to_string(frame) + " down 0 3\n";
  for (size_t i = 1; i < path.size(); ++i) {
    frame += 3;
    script += std::to_string(frame) + " move " + std::to_string(path[i].row) + " " +
              std::to_string(path[i].col) + "\n";
  }
  frame += 3;
  script += std::to_string(frame) + " up\n";
  const fs::path scriptPath = dir.path() / "draw.txt";
  std::ofstream(scriptPath) << script;

  // A dry run of the same script finds the frame of the approach, so that the real run can stop
  // after the run-out and well before the won level would be rebuilt.
  RunOptions options;
  options.headless = true;
  options.seed = kSeed;
  options.scriptPath = scriptPath.string();
  auto loaded = LoadScript(options);
  ASSERT_TRUE(std::holds_alternative<std::vector<ScriptEvent>>(loaded));
  const auto events = std::get<std::vector<ScriptEvent>>(loaded);
  long approachFrame = -1;
  {
    GameSession game(session);
    TouchDriver touches(game.scene().input());
    size_t next = 0;
    for (long f = 1; f <= 3000 && approachFrame < 0; ++f) {
      touches.BeginFrame();
      for (; next < events.size() && events[next].frame == f; ++next) {
        const ScriptEvent& e = events[next];
        const Vec2 at = CellScreenPoint(game.scene(), e.row, e.col);
        if (e.action == ScriptAction::Down)
          touches.Down(TouchDriver::kPrimary, at);
        if (e.action == ScriptAction::Move)
          touches.Move(TouchDriver::kPrimary, at);
        if (e.action == ScriptAction::Up)
          touches.Up(TouchDriver::kPrimary);
      }
      game.Step(kFrame);
      if (GameManager::Instance(game.scene())->StartTrain.raisedCount() > 0)
        approachFrame = f;
    }
  }
  ASSERT_GT(approachFrame, frame);

  // The real run: one second of waiting plus 1.5 s of run-out at the default speed, and some.
  options.frames = static_cast<int>(approachFrame) + 170;
  options.dataDir = (dir.path() / "data").string();
  options.logPath = (dir.path() / "log.txt").string();
  options.statePath = (dir.path() / "state.json").string();
  ASSERT_EQ(RunHeadless(options), 0);

  const std::vector<std::string> log = Lines(ReadFile(dir.path() / "log.txt"));
  const auto count = [&](const std::string& line) {
    return std::count(log.begin(), log.end(), line);
  };
  EXPECT_EQ(count("Placed Rails"), static_cast<long>(path.size()) - 1);
  EXPECT_GE(count("Stopped turn"), 2);
  // The drill writes its goal, the finish cell's centre, and then runs the end form.
  char goal[64];
  std::snprintf(goal, sizeof goal, "(%d.00, 1.00, %d.00)", finish.row, finish.col);
  ASSERT_EQ(count(goal), 1);
  const auto goalLine = std::find(log.begin(), log.end(), goal);
  ASSERT_NE(goalLine + 1, log.end());
  EXPECT_EQ(*(goalLine + 1), "End Rail placed on");

  const std::string state = ReadFile(dir.path() / "state.json");
  ASSERT_FALSE(state.empty());
  EXPECT_EQ(NumberAfter(state, "StartTrain"), 1.0);
  EXPECT_EQ(NumberAfter(state, "OnLoose"), 0.0);
  EXPECT_EQ(NumberAfter(state, "levels_won") + NumberAfter(state, "levels_lost"), 0.0);
  // Every entry of the chain, the two start entries and each cell drawn, got its piece.
  EXPECT_EQ(Occurrences(state, "\"has_rail\":true"), path.size() + 1);
  EXPECT_EQ(Occurrences(state, "\"has_rail\":false"), 0u);
  EXPECT_EQ(Occurrences(state, "\"is_block\":true"), 0u);
  EXPECT_EQ(Occurrences(state, "\"has_marker\":true"), 0u);

  const size_t drill = state.find("\"drill\":{");
  ASSERT_NE(drill, std::string::npos);
  const Vec3 at = VectorAfter(state, "position", drill);
  EXPECT_NEAR(at.x, static_cast<float>(finish.row) + 3.0f, 1e-3f);
  EXPECT_NEAR(at.y, 1.0f, 1e-6f);
  EXPECT_NEAR(at.z, static_cast<float>(finish.col), 1e-6f);
  EXPECT_NE(state.find("\"stop\":true", drill), std::string::npos);
  EXPECT_EQ(NumberAfter(state, "count", drill), static_cast<double>(path.size()));
}

}  // namespace
}  // namespace rf
