// What one frame draws: the scene's looks gathered into instance lists, one per primitive.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "content/shapes.h"
#include "platform/mesh.h"
#include "platform/scene.h"

namespace rf {

inline constexpr size_t kShapeCount = static_cast<size_t>(Shape::Mesh) + 1;

// One drawn copy of a primitive; the layout is what the renderer uploads per instance.
struct DrawInstance {
  glm::mat4 model;  // game frame: the object's world matrix x look offset x look size
  glm::vec4 color;
};
static_assert(sizeof(DrawInstance) == 80);

// An object drawn with the mesh its MeshFilter holds.
struct MeshDraw {
  std::shared_ptr<const Mesh> mesh;
  DrawInstance instance;
  bool seeThrough = false;
};

struct DrawList {
  std::array<std::vector<DrawInstance>, kShapeCount> opaque;
  std::array<std::vector<DrawInstance>, kShapeCount> translucent;  // water and see-through looks
  std::vector<MeshDraw> meshes;
  // Flat marks drawn last, over everything and in order, see-through: the board's answers to
  // the player (the scene itself never puts anything here).
  std::array<std::vector<DrawInstance>, kShapeCount> overlay;
  // Box around the origins of everything drawn (empty when min > max).
  glm::vec3 min{1e30f}, max{-1e30f};

  void Clear();
  size_t instanceCount() const;
};

// Every live object that is active in the hierarchy and has a look, in slot order. A Shape::Mesh
// look is drawn when the object's MeshFilter holds a mesh with triangles.
void CollectDrawList(const Scene& scene, DrawList& out);

}  // namespace rf
