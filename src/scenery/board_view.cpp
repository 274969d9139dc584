// View measurement for the board camera.
#include "scenery/board_view.h"

#include <algorithm>
#include <cmath>

namespace rf {
namespace {

// Measures a camera's view of the board by casting screen points onto a level plane and projecting
// world points back to pixels. MeasureView sizes the cell position nearest the screen's middle,
// then bounds the visible rows and columns by the ground under the four screen corners.
float ScreenDistance(const Camera& camera, Vec2 screenSize, Vec3 a, Vec3 b) {
  const Vec3 p = camera.WorldToScreenPoint(a, screenSize);
  const Vec3 q = camera.WorldToScreenPoint(b, screenSize);
  return std::hypot(p.x - q.x, p.y - q.y);
}

// First and last index of the unit cells centred on 0 .. count - 1 that overlap [low, high].
void CellsOverlapping(float low, float high, int count, int& first, int& last) {
  // A cell that only touches the range is left out: low 0.5 gives first 1, and high 2.5 gives last
  // 2. With no overlap, first ends up greater than last.
  first = std::max(0, static_cast<int>(std::floor(low - 0.5f)) + 1);
  last = std::min(count - 1, static_cast<int>(std::ceil(high + 0.5f)) - 1);
}

}  // namespace

Vec2 GroundPoint(const Camera& camera, Vec2 screenSize, Vec2 screenPoint, float height) {
  const Ray ray = camera.ScreenPointToRay(screenPoint, screenSize);
  // A level ray would divide by zero below, so the point under its origin stands in.
  if (ray.direction.y == 0.0f)
    return {ray.origin.x, ray.origin.z};
  const float t = (height - ray.origin.y) / ray.direction.y;
  return {ray.origin.x + ray.direction.x * t, ray.origin.z + ray.direction.z * t};
}

BoardView MeasureView(const Camera& camera, Vec2 screenSize, float density, int rows, int cols) {
  BoardView view;
  const Vec2 middle = GroundPoint(camera, screenSize, {screenSize.x * 0.5f, screenSize.y * 0.5f});
  const Vec3 at{std::round(middle.x), kBoardTopHeight, std::round(middle.y)};
  const float alongRows =
      ScreenDistance(camera, screenSize, at - Vec3{0.5f, 0, 0}, at + Vec3{0.5f, 0, 0});
  const float alongCols =
      ScreenDistance(camera, screenSize, at - Vec3{0, 0, 0.5f}, at + Vec3{0, 0, 0.5f});
  // The shorter edge counts, since a tilted view foreshortens one direction; a density of zero or
  // less is taken as 1.
  view.cellPx = std::min(alongRows, alongCols) / (density > 0.0f ? density : 1.0f);
  float lowX = INFINITY, highX = -INFINITY, lowZ = INFINITY, highZ = -INFINITY;
  for (float sx : {0.0f, screenSize.x}) {
    for (float sy : {0.0f, screenSize.y}) {
      const Vec2 g = GroundPoint(camera, screenSize, {sx, sy});
      lowX = std::min(lowX, g.x);
      highX = std::max(highX, g.x);
      lowZ = std::min(lowZ, g.y);
      highZ = std::max(highZ, g.y);
    }
  }
  CellsOverlapping(lowX, highX, rows, view.firstRow, view.lastRow);
  CellsOverlapping(lowZ, highZ, cols, view.firstCol, view.lastCol);
  return view;
}

}  // namespace rf
