// Plans the window's end-to-end run: for a seed it finds the first level's shortest winning path
// and prints the window points a mouse must drag through, and how long after the release the
// level is won and then replaced. It plays the same level headless to know those times.
//
//   railflow_e2e_plan SEED [WIDTH HEIGHT]
//
// Output, one item per line: "seed S", "point X Y" for each cell of the path (the first one is
// the start cell), "off_path X Y" for each open cell the path leaves alone, "win_after SECONDS"
// and "rebuild_after SECONDS" (game time from the release).
// Exits 1 when the seed's first level cannot be won along its shortest path.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/game_session.h"
#include "frontend/core/hud_layout.h"
#include "game/game_manager.h"
#include "maze/map_generator.h"
#include "platform/touch_driver.h"
#include "rails/rails_placer.h"
#include "session/autoplayer.h"
#include "session/cell_pointer.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFramesPerCell = 4;  // the mouse rests about 65 ms on each cell

struct Plan {
  std::vector<rf::Vec2> points;
  std::vector<rf::Vec2> offPath;
  double winAfter = -1.0;
  double rebuildAfter = -1.0;
};

Plan MakePlan(uint64_t seed, rf::Vec2 screen) {
  rf::SessionOptions options;
  options.seed = seed;
  options.screenSize = screen;
  rf::GameSession game(options);
  rf::Scene& scene = game.scene();
  // The window keeps the board clear of its texts and buttons: frame it the same way.
  rf::KeepBoardClearOfHud(scene, screen, 1.0f);
  rf::TouchDriver touches(scene.input());
  auto frame = [&] {
    game.Step(kFrame);
    touches.BeginFrame();
  };
  frame();
  frame();
  rf::GameManager& lifecycle = *rf::GameManager::Instance(scene);
  rf::RailsPlacer& placer = *lifecycle.railsPlacer.Get();
  const rf::Cell goal{static_cast<int>(placer.endRail->ClickX) - 1,
                      static_cast<int>(placer.endRail->ClickZ)};
  const std::vector<rf::Cell> path = rf::ShortestPath(*lifecycle.generator.Get(), {0, 3}, goal);
  Plan plan;
  if (path.empty())
    return plan;
  for (const rf::Cell& c : path)
    plan.points.push_back(rf::CellScreenPoint(scene, c.row, c.col));
  const rf::MazeGrid& grid = lifecycle.generator->data;
  for (int r = 1; r + 1 < grid.rows; ++r) {
    for (int c = 1; c + 1 < grid.cols; ++c) {
      if (grid.at(r, c) != 0 || std::find(path.begin(), path.end(), rf::Cell{r, c}) != path.end()) {
        continue;
      }
      plan.offPath.push_back(rf::CellScreenPoint(scene, r, c));
    }
  }

  touches.Down(rf::TouchDriver::kPrimary, plan.points.front());
  for (size_t i = 1; i < plan.points.size(); ++i) {
    for (int f = 0; f < kFramesPerCell; ++f)
      frame();
    touches.Move(rf::TouchDriver::kPrimary, plan.points[i]);
  }
  for (int f = 0; f < kFramesPerCell; ++f)
    frame();
  touches.Up(rf::TouchDriver::kPrimary);
  const double released = scene.time().time;
  const uint64_t starts = lifecycle.OnStart.raisedCount();
  for (int f = 0; f < 60 * 120 && plan.rebuildAfter < 0.0; ++f) {
    frame();
    if (plan.winAfter < 0.0 && lifecycle.levelsWon > 0)
      plan.winAfter = scene.time().time - released;
    if (lifecycle.levelsLost > 0)
      break;
    if (plan.winAfter >= 0.0 && lifecycle.OnStart.raisedCount() > starts) {
      plan.rebuildAfter = scene.time().time - released;
    }
  }
  return plan;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: railflow_e2e_plan SEED [WIDTH HEIGHT]\n");
    return 2;
  }
  const uint64_t seed = std::strtoull(argv[1], nullptr, 10);
  const rf::Vec2 screen =
      argc == 4 ? rf::Vec2{std::strtof(argv[2], nullptr), std::strtof(argv[3], nullptr)}
                : rf::Vec2{720.0f, 1280.0f};
  const Plan plan = MakePlan(seed, screen);
  if (plan.points.empty() || plan.winAfter < 0.0 || plan.rebuildAfter < 0.0) {
    std::fprintf(stderr, "railflow_e2e_plan: seed %llu: the shortest path does not win\n",
                 static_cast<unsigned long long>(seed));
    return 1;
  }
  std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
  for (const rf::Vec2& p : plan.points)
    std::printf("point %.0f %.0f\n", p.x, p.y);
  for (const rf::Vec2& p : plan.offPath)
    std::printf("off_path %.0f %.0f\n", p.x, p.y);
  std::printf("win_after %.3f\nrebuild_after %.3f\n", plan.winAfter, plan.rebuildAfter);
  return 0;
}
