// The mini-map's description.
#include "frontend/core/mini_map.h"

#include <algorithm>
#include <optional>

#include "game/game_manager.h"
#include "maze/map_generator.h"
#include "platform/camera.h"
#include "rails/rails_placer.h"
#include "scenery/board_camera.h"

namespace rf {
namespace {

// Maps the ground onto the map as the camera shows it: the finish row at the top, the first
// column on the right.
struct MapScale {
  MiniRect frame;
  float cell = 1.0f;  // window units per cell
  Vec2 At(float row, float col) const {
    return {frame.max.x - (col + 0.5f) * cell, frame.max.y - (row + 0.5f) * cell};
  }
  Vec2 Clipped(Vec2 p) const {
    return {std::clamp(p.x, frame.min.x, frame.max.x), std::clamp(p.y, frame.min.y, frame.max.y)};
  }
};

bool IsWall(const MazeGrid& grid, int row, int col) {
  return row == 0 || col == 0 || row == grid.rows - 1 || col == grid.cols - 1 ||
         grid.at(row, col) != 0;
}

// Runs of wall cells, row by row.
void AddWallRuns(MiniMap& map, const MazeGrid& grid, const MapScale& scale) {
  for (int row = 0; row < grid.rows; ++row) {
    for (int col = 0; col < grid.cols;) {
      if (!IsWall(grid, row, col)) {
        ++col;
        continue;
      }
      const int first = col;
      while (col < grid.cols && IsWall(grid, row, col))
        ++col;
      // Columns run right to left: the run's last column is its left edge.
      const Vec2 left =
          scale.At(static_cast<float>(row) + 0.5f, static_cast<float>(col - 1) + 0.5f);
      const Vec2 right = scale.At(static_cast<float>(row) - 0.5f, static_cast<float>(first) - 0.5f);
      map.walls.push_back({{left.x, left.y}, {right.x, right.y}});
    }
  }
}

// The cell under the centre of dot `dot` of those `size` wide, along `cells` cells.
int CellUnderDot(int dot, float size, float cell, int cells) {
  const int under = static_cast<int>((static_cast<float>(dot) + 0.5f) * size / cell);
  return std::min(under, cells - 1);
}

// A map whose cells are smaller than a dot: a grid of dots, each showing the cell under its
// centre, in runs of wall dots, dot row by dot row. That is what a rasteriser shows of the cells
// drawn one by one at that size, and a few thousand runs at most instead of one a cell.
void AddSampledWalls(MiniMap& map, const MazeGrid& grid, const MapScale& scale) {
  const MiniRect& frame = scale.frame;
  const int across = std::max(1, static_cast<int>((frame.max.x - frame.min.x) / kSmallestDot));
  const int down = std::max(1, static_cast<int>((frame.max.y - frame.min.y) / kSmallestDot));
  const float width = (frame.max.x - frame.min.x) / static_cast<float>(across);
  const float height = (frame.max.y - frame.min.y) / static_cast<float>(down);
  std::vector<int> columns(static_cast<size_t>(across));
  for (int x = 0; x < across; ++x)
    columns[static_cast<size_t>(x)] = CellUnderDot(x, width, scale.cell, grid.cols);
  for (int y = 0; y < down; ++y) {
    const int row = CellUnderDot(y, height, scale.cell, grid.rows);
    const float top = frame.max.y - static_cast<float>(y + 1) * height;
    const float bottom = frame.max.y - static_cast<float>(y) * height;
    for (int x = 0; x < across;) {
      if (!IsWall(grid, row, columns[static_cast<size_t>(x)])) {
        ++x;
        continue;
      }
      const int first = x;
      while (x < across && IsWall(grid, row, columns[static_cast<size_t>(x)]))
        ++x;
      // Dots run right to left from the first column, as the cells do.
      map.walls.push_back({{frame.max.x - static_cast<float>(x) * width, top},
                           {frame.max.x - static_cast<float>(first) * width, bottom}});
    }
  }
}

void AddWalls(MiniMap& map, const MazeGrid& grid, const MapScale& scale) {
  if (scale.cell >= kSmallestDot)
    AddWallRuns(map, grid, scale);
  else
    AddSampledWalls(map, grid, scale);
}

// The right edge of the rightmost place of `width` x `height` on the strip's line that none of
// `taken` overlaps, or nothing.
std::optional<float> FreeRightEdge(float right, float width, float top, float bottom, float margin,
                                   const std::vector<HudRect>& taken) {
  for (size_t tries = 0; tries <= taken.size(); ++tries) {
    const HudRect place{{right - width - margin, top}, {right + margin, bottom}};
    auto hit = std::find_if(taken.begin(), taken.end(),
                            [&](const HudRect& r) { return r.Overlaps(place); });
    if (hit == taken.end())
      return right - width >= margin ? std::optional<float>(right) : std::nullopt;
    right = hit->min.x - margin;
  }
  return std::nullopt;
}

}  // namespace

MiniMap DescribeMiniMap(const Scene& scene, Vec2 windowSize, HudStrips strips, float margin,
                        const std::vector<HudRect>& taken) {
  MiniMap map;
  const Camera* camera = scene.mainCamera();
  const BoardCamera* framing =
      camera != nullptr ? camera->gameObject().GetBehaviour<BoardCamera>() : nullptr;
  GameManager* lifecycle = GameManager::Instance(scene);
  const MapGenerator* builder = lifecycle ? lifecycle->generator.Get() : nullptr;
  if (framing == nullptr || !framing->following() || builder == nullptr || builder->data.rows < 1)
    return map;
  const MazeGrid& grid = builder->data;
  const float tall = strips.bottom - 2.0f * margin;
  if (tall <= 0.0f)
    return map;
  MapScale scale;
  scale.cell = tall / static_cast<float>(std::max(grid.rows, grid.cols));
  const float width = scale.cell * static_cast<float>(grid.cols);
  const float bottom = windowSize.y - margin;
  const float top = bottom - scale.cell * static_cast<float>(grid.rows);
  const std::optional<float> right =
      FreeRightEdge(windowSize.x - margin, width, top, bottom, margin, taken);
  if (!right)
    return map;
  scale.frame.max = {*right, bottom};
  scale.frame.min = {*right - width, top};
  map.shown = true;
  map.frame = scale.frame;
  AddWalls(map, grid, scale);
  if (const RailsPlacer* placer = lifecycle->railsPlacer.Get()) {
    for (const PlacedRailPtr& entry : placer->placedRails)
      map.chain.push_back(scale.At(entry->ClickX, entry->ClickZ));
  }
  const Vec2 screen = scene.screenSize();
  const Vec2 corners[4] = {{0, 0}, {screen.x, 0}, {screen.x, screen.y}, {0, screen.y}};
  for (int i = 0; i < 4; ++i) {
    const Vec2 ground = GroundPoint(*camera, screen, corners[i]);
    map.view[i] = scale.Clipped(scale.At(ground.x, ground.y));
  }
  return map;
}

}  // namespace rf
