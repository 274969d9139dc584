// The plane mesh.
#include "scenery/generate_plane_mesh.h"

#include <algorithm>

namespace rf {

// Builds a flat grid mesh and hands it to the object's MeshFilter. Awake looks the filter up, and
// both getters read the mesh through that reference, giving null when it resolves to nothing.
// GenerateMesh only reads size and gridSize, so changing them later leaves the filter's mesh as it
// is until a new result is assigned.
std::shared_ptr<Mesh> GeneratePlaneMesh::mesh() const {
  MeshFilter* meshFilter = filter.Get();
  return meshFilter != nullptr ? meshFilter->mesh : nullptr;
}

Mesh* GeneratePlaneMesh::meshInPlace() const {
  MeshFilter* meshFilter = filter.Get();
  return meshFilter != nullptr ? meshFilter->mesh.get() : nullptr;
}

void GeneratePlaneMesh::Awake() {
  filter = gameObject().GetBehaviour<MeshFilter>();
  if (MeshFilter* meshFilter = filter.Get())
    meshFilter->mesh = GenerateMesh();
}

std::shared_ptr<Mesh> GeneratePlaneMesh::GenerateMesh() const {
  const int g = std::max(gridSize, 1);  // a grid needs at least one quad
  const float s = size;
  const float gf = static_cast<float>(g);
  const size_t side = static_cast<size_t>(g) + 1;

  std::vector<Vec3> vertices;
  std::vector<Vec3> normals;
  std::vector<Vec2> uv;
  vertices.reserve(side * side);
  normals.reserve(side * side);
  uv.reserve(side * side);
  for (int i = 0; i <= g; ++i) {
    for (int j = 0; j <= g; ++j) {
      const float u = static_cast<float>(i) / gf;
      const float v = static_cast<float>(j) / gf;
      // Vertex (i, j) gets index i * (g + 1) + j, with i along x and j along z; the triangles
      // below rely on this order.
      vertices.push_back({s * -0.5f + u * s, 0.0f, s * -0.5f + v * s});
      normals.push_back(Vec3::Up());
      uv.push_back({u, v});
    }
  }

  // Two triangles per quad, skipping the last vertex of each row, which has no quad beside it.
  std::vector<uint32_t> triangles;
  triangles.reserve(static_cast<size_t>(g) * static_cast<size_t>(g) * 6);
  const uint32_t row = static_cast<uint32_t>(g) + 1;
  const uint32_t last = static_cast<uint32_t>(g) * row;
  for (uint32_t k = 0; k < last; ++k) {
    // With g = 2 a row has 3 vertices and last is 6, so k = 2 and 5 are skipped and four quads
    // remain.
    if ((k + 1) % row == 0)
      continue;
    // For g = 2 and k = 0 this gives 4, 3, 0 and 0, 1, 4.
    triangles.insert(triangles.end(), {k + row + 1, k + row, k, k, k + 1, k + row + 1});
  }

  auto result = std::make_shared<Mesh>();
  result->SetVertices(std::move(vertices));
  result->SetNormals(std::move(normals));
  result->SetUV(std::move(uv));
  result->SetTriangles(std::move(triangles));
  return result;
}

}  // namespace rf
