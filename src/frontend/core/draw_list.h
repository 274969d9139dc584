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

struct Frustum;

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
  // The board's pieces that stay put for the level (boxes), when gathered apart from the rest.
  std::vector<DrawInstance> board;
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

// The same, with the board's pieces that stay put for the level (ground cells, blocks, border
// walls, start and finish: static, opaque, unrotated boxes) in `board` instead of the box list.
void CollectFrameDraws(const Scene& scene, DrawList& out);

// Gathers the frame's draws as CollectFrameDraws does, frame after frame, looking again only at
// what may have changed: while the scene's content stays the same (see Scene::contentVersion) the
// board's pieces, static and so unmoved, are kept from the frame they were gathered in and only
// the other objects are read again. On a big board that spares a visit of every cell a frame.
class FrameDrawCollector {
 public:
  // Fills `out` with everything but the board's pieces, which `board()` holds; true when those
  // were gathered again (they may differ from the last call's).
  bool Collect(const Scene& scene, DrawList& out);
  // The same, leaving out the static objects (coins) that lie wholly farther than `margin`
  // outside `view`: what CullDrawList with the same view and margin would take out of their
  // lists, without working out where they are drawn. What stays is as Collect leaves it, in
  // the same order; the list's bounds cover only what stays.
  bool Collect(const Scene& scene, DrawList& out, const Frustum& view, float margin);
  const std::vector<DrawInstance>& board() const { return board_; }

 private:
  // A drawable object off the board. A static one never moves: its draws stay within `reach`
  // of `centre` whichever way it turns (a coin spins in place).
  struct Other {
    const GameObject* object;
    glm::vec3 centre;
    float reach;  // negative: it may move, and is read every frame
  };
  bool Collect(const Scene& scene, DrawList& out, const Frustum* view, float margin);
  void Gather(const Scene& scene);

  uint64_t sceneId_ = 0;
  uint64_t version_ = 0;
  std::vector<DrawInstance> board_;
  glm::vec3 boardMin_{1e30f}, boardMax_{-1e30f};
  std::vector<Other> others_;  // in slot order
};

}  // namespace rf
