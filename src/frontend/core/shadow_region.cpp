// The sun's shadow map kept from frame to frame.
#include "frontend/core/shadow_region.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

namespace rf {
namespace {

constexpr float kViewMargin = 2.5f;  // world units around the box: shadows cast from beside it
constexpr int kStepTexels = 8;       // the light view moves in steps of this many texels
// A round caster's shadow pose within this share of the tolerance is the pose the map holds
// (only rounding differs).
constexpr float kSamePose = 0.01f;

bool SamePlace(const DrawInstance& a, const DrawInstance& b) {
  return std::memcmp(&a.model, &b.model, sizeof(a.model)) == 0;
}

// How far the furthest corner of the unit cube moves from one matrix to the other.
float CornerMove(const glm::mat4& a, const glm::mat4& b) {
  float furthest = 0.0f;
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec4 local((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f,
                          (corner & 4) ? 0.5f : -0.5f, 1.0f);
    furthest = std::max(furthest, glm::length(glm::vec3(a * local - b * local)));
  }
  return furthest;
}

// The local axis a primitive is round about (-1: none): turned about it, it casts the same
// shadow.
int RoundAbout(Shape::Kind shape) {
  switch (shape) {
    case Shape::Cone:
      return 0;
    case Shape::Cylinder:
    case Shape::Sphere:
      return 1;
    default:
      return -1;
  }
}

// The matrix turned about the primitive's round axis to a pose that depends only on where it
// stands, not on how far it has turned about that axis (a spinning drill cone, a turning wheel
// disc); the matrix itself when its cross-section is not round.
glm::mat4 ShadowPose(const glm::mat4& model, Shape::Kind shape) {
  const int axis = RoundAbout(shape);
  if (axis < 0)
    return model;
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  const glm::vec3 along(model[axis]), across(model[i]), other(model[j]);
  const float radius = glm::length(across);
  const float length = glm::length(along);
  constexpr float kRound = 1e-4f;  // relative: a round cross-section within rounding
  if (length <= 0.0f || radius <= 0.0f || std::abs(glm::length(other) - radius) > kRound * radius ||
      std::abs(glm::dot(across, other)) > kRound * radius * radius ||
      std::abs(glm::dot(across, along)) > kRound * radius * length ||
      std::abs(glm::dot(other, along)) > kRound * radius * length)
    return model;
  const glm::vec3 a = along / length;
  // A reference across the axis: world up, or world x for an upright axis.
  const glm::vec3 reference =
      std::abs(a.y) < 0.9f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
  const glm::vec3 u = glm::normalize(reference - a * glm::dot(a, reference));
  const float handed = glm::dot(glm::cross(across, other), a) < 0.0f ? -1.0f : 1.0f;
  glm::mat4 pose = model;
  pose[i] = glm::vec4(u * radius, 0.0f);
  pose[j] = glm::vec4(glm::cross(a, u) * (handed * radius), 0.0f);
  return pose;
}

template <typename Region>
void AddAll(Region& region, std::span<const DrawInstance> instances,
            const glm::mat4& lightViewProjection, int mapSize) {
  for (const DrawInstance& instance : instances)
    region.AddBox(lightViewProjection, instance.model, glm::vec3(-0.5f), glm::vec3(0.5f), mapSize);
}

}  // namespace

SunView FitSunView(glm::vec3 min, glm::vec3 max, glm::vec3 sunDirection, int mapSize) {
  const glm::vec3 sun = glm::normalize(sunDirection);
  const float reach = glm::length(max - min) * 0.5f + kViewMargin;
  // The view is moved by up to half a step either way: it reaches that much further.
  const float radius = std::ceil(reach * (1.0f + 2.0f * kStepTexels / static_cast<float>(mapSize)));
  const float step = 2.0f * radius / static_cast<float>(mapSize) * kStepTexels;
  // The box's centre in the sun's own axes, moved to whole steps there.
  const glm::mat4 turn = glm::lookAt(glm::vec3(0.0f), -sun, glm::vec3(1.0f, 0.0f, 0.0f));
  glm::vec3 centre = glm::vec3(turn * glm::vec4((min + max) * 0.5f, 1.0f));
  centre = glm::round(centre / step) * step;
  centre = glm::vec3(glm::inverse(turn) * glm::vec4(centre, 1.0f));
  const glm::mat4 view =
      glm::lookAt(centre + sun * (radius + 5.0f), centre, glm::vec3(1.0f, 0.0f, 0.0f));
  const glm::mat4 projection =
      glm::ortho(-radius, radius, -radius, radius, 0.1f, 2.0f * radius + 10.0f);
  return {projection * view, 2.0f * radius / static_cast<float>(mapSize)};
}

void ShadowRegion::AddBox(const glm::mat4& lightViewProjection, const glm::mat4& model,
                          glm::vec3 min, glm::vec3 max, int mapSize) {
  // An empty box (a mesh whose change moved no vertex) covers nothing; its corners would span
  // the whole map.
  if (min.x > max.x || min.y > max.y || min.z > max.z)
    return;
  const glm::mat4 toMap = lightViewProjection * model;
  glm::vec2 low(1e30f), high(-1e30f);
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec3 local((corner & 1) ? max.x : min.x, (corner & 2) ? max.y : min.y,
                          (corner & 4) ? max.z : min.z);
    const glm::vec4 clip = toMap * glm::vec4(local, 1.0f);
    const glm::vec2 texel = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * static_cast<float>(mapSize);
    low = glm::min(low, texel);
    high = glm::max(high, texel);
  }
  const float size = static_cast<float>(mapSize);
  low = glm::clamp(glm::floor(low) - 1.0f, 0.0f, size);
  high = glm::clamp(glm::ceil(high) + 1.0f, 0.0f, size);
  if (low.x >= high.x || low.y >= high.y)
    return;  // wholly outside the map
  x0 = std::min(x0, static_cast<int>(low.x));
  y0 = std::min(y0, static_cast<int>(low.y));
  x1 = std::max(x1, static_cast<int>(high.x));
  y1 = std::max(y1, static_cast<int>(high.y));
}

namespace {

template <typename Region>
CasterChanges AddChanged(Region& region, std::span<const DrawInstance> drawn,
                         std::span<const DrawInstance> now, const glm::mat4& lightViewProjection,
                         int mapSize, float tolerance, Shape::Kind shape) {
  CasterChanges changes;
  if (drawn.size() != now.size()) {
    AddAll(region, drawn, lightViewProjection, mapSize);
    AddAll(region, now, lightViewProjection, mapSize);
    changes.moved = true;
    return changes;
  }
  // What turned about its round axis alone casts the same shadow: not a change at all.
  const float same = kSamePose * tolerance;
  for (size_t i = 0; i < now.size(); ++i) {
    if (SamePlace(drawn[i], now[i]))
      continue;
    const float move =
        CornerMove(ShadowPose(drawn[i].model, shape), ShadowPose(now[i].model, shape));
    if (RoundAbout(shape) >= 0 && move < same)
      continue;
    const bool drifted = move < tolerance;
    changes.drifted = changes.drifted || drifted;
    changes.moved = changes.moved || !drifted;
    region.AddBox(lightViewProjection, drawn[i].model, glm::vec3(-0.5f), glm::vec3(0.5f), mapSize);
    region.AddBox(lightViewProjection, now[i].model, glm::vec3(-0.5f), glm::vec3(0.5f), mapSize);
  }
  return changes;
}

}  // namespace

CasterChanges AddChangedInstances(ShadowRegion& region, std::span<const DrawInstance> drawn,
                                  std::span<const DrawInstance> now,
                                  const glm::mat4& lightViewProjection, int mapSize,
                                  float tolerance, Shape::Kind shape) {
  return AddChanged(region, drawn, now, lightViewProjection, mapSize, tolerance, shape);
}

CasterChanges AddChangedInstances(ShadowRegions& regions, std::span<const DrawInstance> drawn,
                                  std::span<const DrawInstance> now,
                                  const glm::mat4& lightViewProjection, int mapSize,
                                  float tolerance, Shape::Kind shape) {
  return AddChanged(regions, drawn, now, lightViewProjection, mapSize, tolerance, shape);
}

bool Overlap(const ShadowRegion& a, const ShadowRegion& b) {
  return !a.empty() && !b.empty() && a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

namespace {

ShadowRegion Union(const ShadowRegion& a, const ShadowRegion& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Two rectangles whose union adds fewer texels than this to theirs are drawn as one: a software
// renderer fills that many depth texels in about the time a draw of their own costs it.
constexpr int kMergeTexels = 64 * 64;

bool CloseBeside(const ShadowRegion& a, const ShadowRegion& b) {
  return Union(a, b).texels() - a.texels() - b.texels() < kMergeTexels;
}

}  // namespace

void ShadowRegions::Add(ShadowRegion rect) {
  if (rect.empty())
    return;
  for (;;) {
    // Whatever the rectangle overlaps, or lies close beside, joins it, and the grown one is tried
    // again.
    bool merged = false;
    for (size_t i = 0; i < count_; ++i) {
      if (!Overlap(rects_[i], rect) && !CloseBeside(rects_[i], rect))
        continue;
      rect = Union(rect, rects_[i]);
      rects_[i] = rects_[--count_];
      merged = true;
      break;
    }
    if (merged)
      continue;
    if (count_ < kMost) {
      rects_[count_++] = rect;
      return;
    }
    size_t least = 0;
    int growth = INT_MAX;
    for (size_t i = 0; i < count_; ++i) {
      const int grows = Union(rects_[i], rect).texels() - rects_[i].texels();
      if (grows < growth) {
        growth = grows;
        least = i;
      }
    }
    rect = Union(rect, rects_[least]);
    rects_[least] = rects_[--count_];
  }
}

void ShadowRegions::AddBox(const glm::mat4& lightViewProjection, const glm::mat4& model,
                           glm::vec3 min, glm::vec3 max, int mapSize) {
  ShadowRegion rect;
  rect.AddBox(lightViewProjection, model, min, max, mapSize);
  Add(rect);
}

int ShadowRegions::texels() const {
  int sum = 0;
  for (const ShadowRegion& rect : rects())
    sum += rect.texels();
  return sum;
}

std::pair<size_t, size_t> OverlappingRun(std::span<const ShadowRegion> footprints,
                                         const ShadowRegion& rect) {
  size_t first = footprints.size(), last = 0;
  for (size_t i = 0; i < footprints.size(); ++i) {
    if (!Overlap(footprints[i], rect))
      continue;
    first = std::min(first, i);
    last = i + 1;
  }
  return first < last ? std::pair{first, last} : std::pair{size_t{0}, size_t{0}};
}

}  // namespace rf
