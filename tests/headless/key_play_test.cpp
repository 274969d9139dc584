// A whole level played by keys from a script, as the headless game reads it: the arrows walk a
// shortest path cell by cell, Enter lets the drill go, and the level is won.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "game/game_manager.h"
#include "maze/map_generator.h"
#include "rails/rails_placer.h"
#include "session/key_player.h"
#include "session/run_session.h"
#include "support/headless_run.h"

namespace rf {
namespace {

constexpr Key kArrows[] = {Key::Left, Key::Right, Key::Up, Key::Down};

const char* ScriptName(Key key) {
  switch (key) {
    case Key::Left:
      return "LEFT";
    case Key::Right:
      return "RIGHT";
    case Key::Up:
      return "UP";
    default:
      return "DOWN";
  }
}

// The arrows that walk `path` on the screen the run plays on; empty when a step has none.
std::vector<Key> ArrowsAlong(const Scene& scene, const std::vector<Cell>& path) {
  std::vector<Key> arrows;
  for (size_t i = 1; i < path.size(); ++i) {
    bool found = false;
    for (Key arrow : kArrows) {
      if (NeighbourOnScreen(scene, path[i - 1], arrow) == path[i]) {
        arrows.push_back(arrow);
        found = true;
      }
    }
    if (!found)
      return {};
  }
  return arrows;
}

// The arrows from the start cell to the cell in front of the finish in the maze these options
// (a seed, a size) give.
std::vector<Key> WinningArrows(const std::vector<std::string>& maze) {
  auto parsed = ParseOptions(maze);
  RunSession run(std::get<RunOptions>(parsed), RunDriver{});
  EXPECT_EQ(run.Prepare(), std::nullopt);
  run.Start();
  run.BeginFrame();
  run.Step(0.0);
  const GameManager& lifecycle = *GameManager::Instance(run.scene());
  const PlacedRail& finish = *lifecycle.railsPlacer.Get()->endRail;
  const Cell goal{static_cast<int>(finish.ClickX) - 1, static_cast<int>(finish.ClickZ)};
  return ArrowsAlong(run.scene(), ShortestPath(*lifecycle.generator.Get(), {0, 3}, goal));
}

// The state after a script pressing `arrows` four frames apart, then Enter when `lift`.
std::string StateAfterKeys(std::vector<std::string> maze, const std::vector<Key>& arrows,
                           bool lift) {
  testing::TempFolder folder("railflow-key-play");
  std::ofstream script(folder.path() / "keys.txt");
  long frame = 5;
  for (Key arrow : arrows) {
    script << frame << " key " << ScriptName(arrow) << " down\n"
           << frame + 1 << " key " << ScriptName(arrow) << " up\n";
    frame += 4;
  }
  if (lift)
    script << frame << " key ENTER down\n" << frame + 1 << " key ENTER up\n";
  script.close();
  // Time for the drill and the water to drive the whole path, and a second more.
  const long drive = 60 * static_cast<long>(arrows.size()) + 120;
  maze.insert(maze.end(), {"--frames", std::to_string(frame + drive), "--script",
                           (folder.path() / "keys.txt").string()});
  return testing::RunHeadlessState(maze, folder.path() / "state.json");
}

TEST(KeyPlay, AScriptOfKeyLinesWinsALevel) {
  const std::vector<std::vector<std::string>> mazes = {
      {"--seed", "5"},
      {"--seed", "11"},
      {"--seed", "3", "--rows", "31", "--cols", "31"},
  };
  for (const auto& maze : mazes) {
    const std::string name = maze[1] + (maze.size() > 2 ? " at " + maze[3] : "");
    const std::vector<Key> arrows = WinningArrows(maze);
    ASSERT_GE(arrows.size(), 5u) << name;
    const std::string state = StateAfterKeys(maze, arrows, true);
    EXPECT_NE(state.find("\"levels_won\":1,"), std::string::npos) << name;
    EXPECT_NE(state.find("\"levels_lost\":0,"), std::string::npos) << name;
    EXPECT_NE(state.find("\"level_number\":2,"), std::string::npos) << name;
  }
}

TEST(KeyPlay, WithoutEnterTheDrillWaitsUnderTheKeysFinger) {
  const std::vector<Key> arrows = WinningArrows({"--seed", "5"});
  const std::string state = StateAfterKeys({"--seed", "5"}, arrows, false);
  EXPECT_NE(state.find("\"levels_won\":0,"), std::string::npos);
  EXPECT_NE(state.find("\"finger_up\":false"), std::string::npos);
  EXPECT_NE(state.find("\"StartTrain\":0"), std::string::npos);
}

}  // namespace
}  // namespace rf
