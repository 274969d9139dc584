// The sun's shadow map kept from frame to frame: a light view that stays put while the view
// drifts a little, and the part of the map that must be drawn again when casters move.
#pragma once

#include <array>
#include <climits>
#include <cstddef>
#include <span>
#include <utility>

#include <glm/glm.hpp>

#include "frontend/core/draw_list.h"

namespace rf {

// The sun's view of a box of the world, for a square shadow map of `mapSize` texels.
struct SunView {
  glm::mat4 viewProjection{1.0f};
  float texelWorld = 0.0f;  // one texel of the map in world units
};

// Covers the box from `min` to `max` (and a margin around it) as seen from the sun, toward
// `sunDirection`. The light view moves in whole steps of several texels and its size in whole
// units, so that a box that drifts or grows a little keeps the same view, and a view that moves
// keeps its texels where they were: what stands still casts the same shadow in the new map.
SunView FitSunView(glm::vec3 min, glm::vec3 max, glm::vec3 sunDirection, int mapSize);

// Texels [x0, x1) x [y0, y1) of a square shadow map (empty until something is added).
struct ShadowRegion {
  int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;

  bool empty() const { return x0 >= x1 || y0 >= y1; }
  int texels() const { return empty() ? 0 : (x1 - x0) * (y1 - y0); }
  // Adds the texels the box from `min` to `max`, placed by `model`, may cover in the map of
  // `lightViewProjection`, with a texel around them; clipped to the map.
  void AddBox(const glm::mat4& lightViewProjection, const glm::mat4& model, glm::vec3 min,
              glm::vec3 max, int mapSize);
};

bool Overlap(const ShadowRegion& a, const ShadowRegion& b);

// Up to kMost separate rectangles of the map, drawn again in one pass: each is cleared and filled
// with the casters over it alone, so that casters far apart (two cars on opposite sides of the
// board) do not draw all the map between them. A rectangle that overlaps another merges with it;
// one too many merges with the one it grows least.
class ShadowRegions {
 public:
  static constexpr size_t kMost = 4;

  ShadowRegions() = default;
  explicit ShadowRegions(const ShadowRegion& rect) { Add(rect); }
  void Add(ShadowRegion rect);
  void AddBox(const glm::mat4& lightViewProjection, const glm::mat4& model, glm::vec3 min,
              glm::vec3 max, int mapSize);
  std::span<const ShadowRegion> rects() const { return {rects_.data(), count_}; }
  bool empty() const { return count_ == 0; }
  int texels() const;

 private:
  std::array<ShadowRegion, kMost> rects_{};
  size_t count_ = 0;
};

// The first and one past the last of `footprints` that overlap `rect` (equal: none), so that one
// draw of that run of instances covers the rectangle.
std::pair<size_t, size_t> OverlappingRun(std::span<const ShadowRegion> footprints,
                                         const ShadowRegion& rect);

// How casters changed: `moved` when a corner of one moved by `tolerance` or more, or casters
// came or went; `drifted` when some moved by less (a coin turning a fraction of a degree: the
// map that holds it where it was is still good to well within a texel).
struct CasterChanges {
  bool moved = false, drifted = false;
};

// Adds the footprints of the primitives (each in the unit cube through its matrix) whose matrix
// differs between `drawn`, what the map holds, and `now`: where they were and where they are.
// Lists of different lengths differ as a whole. Colours cast no shadow and are not compared, nor
// is a turn of a round `shape` (cone, cylinder, sphere) about its own axis.
CasterChanges AddChangedInstances(ShadowRegion& region, std::span<const DrawInstance> drawn,
                                  std::span<const DrawInstance> now,
                                  const glm::mat4& lightViewProjection, int mapSize,
                                  float tolerance, Shape::Kind shape = Shape::Box);
CasterChanges AddChangedInstances(ShadowRegions& regions, std::span<const DrawInstance> drawn,
                                  std::span<const DrawInstance> now,
                                  const glm::mat4& lightViewProjection, int mapSize,
                                  float tolerance, Shape::Kind shape);

}  // namespace rf
