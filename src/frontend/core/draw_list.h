// What one frame draws: the scene's looks gathered into instance lists, one per primitive.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene.h"

namespace rf {

inline constexpr size_t kShapeCount = static_cast<size_t>(Shape::Mesh) + 1;

// One drawn copy of a primitive; the layout is what the renderer uploads per instance.
struct DrawInstance {
  glm::mat4 model;  // game frame: the object's world matrix x look offset x look size
  glm::vec4 color;
};
static_assert(sizeof(DrawInstance) == 80);

struct DrawList {
  std::array<std::vector<DrawInstance>, kShapeCount> opaque;
  std::array<std::vector<DrawInstance>, kShapeCount> translucent;  // water and see-through looks
  // Box around the origins of everything drawn (empty when min > max).
  glm::vec3 min{1e30f}, max{-1e30f};

  void Clear();
  size_t instanceCount() const;
};

// Every live object that is active in the hierarchy and has a primitive look, in slot order.
// Objects whose look is Shape::Mesh are left to the caller (see MeshDraws in the renderer).
void CollectDrawList(const Scene& scene, DrawList& out);

}  // namespace rf
