// The board's pieces that stay put for a whole level (ground cells, blocks, border walls, the start
// and the finish) merged into one mesh, cut into square chunks of cells so that a view showing
// part of a big board draws only the chunks it sees.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "frontend/core/draw_list.h"
#include "frontend/core/shape_meshes.h"

namespace rf {

inline constexpr int kBoardChunkCells = 16;  // a chunk is this many cells on a side

struct BoardChunk {
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  glm::vec3 min{0.0f}, max{0.0f};              // around the chunk's faces
  glm::vec3 originMin{0.0f}, originMax{0.0f};  // around its pieces' origins
};

struct BoardMesh {
  ShapeMesh mesh;  // the chunks' triangles follow each other in the index list
  std::vector<BoardChunk> chunks;
  size_t triangleCount() const { return mesh.indices.size() / 3; }
};

// Merges axis-aligned boxes (unit cubes through each piece's look matrix) into one mesh. No face
// is kept that the board never shows: the bottoms (the board is seen from above) and the parts of
// sides that a touching neighbour covers. Seen from far away (Detail::Coarse) a piece that nearly
// fills its cell fills it: the thin gaps between cells would be narrower than a pixel and only
// shimmer, and the sides they hid are dropped too; like faces side by side then become one, and
// the renderer draws each cell's bevel and shade from where a point lies. Each vertex's tint is
// its piece's colour.
void BuildBoardMesh(const std::vector<DrawInstance>& pieces, Detail detail, BoardMesh& out);

// The merged board of the level being played, built again only when its pieces change (a new
// level) or the detail it is seen at does.
class BoardCache {
 public:
  // True when the mesh was built again by this call.
  bool Update(const std::vector<DrawInstance>& pieces, Detail detail);
  const BoardMesh& mesh() const { return mesh_; }
  // Lets the mesh's vertices and indices go once they are on the GPU, keeping its chunks (a big
  // board's geometry is hundreds of megabytes). The next build makes them again.
  void ReleaseGeometry();
  int builds() const { return builds_; }

 private:
  BoardMesh mesh_;
  uint64_t signature_ = 0;
  int builds_ = 0;
};

}  // namespace rf
