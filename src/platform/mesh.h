// Mesh data built by game code (vertex, normal, texture-coordinate and triangle lists) and the
// component that hands it to the renderer. The game draws such objects with the shape of a
// generated mesh.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace rf {

struct Mesh {
  std::vector<Vec3> vertices;
  std::vector<Vec3> normals;
  std::vector<Vec2> uv;             // first texture-coordinate channel, one per vertex
  std::vector<uint32_t> triangles;  // three indices per triangle, one submesh
  bool dynamic = false;             // changes often: the renderer keeps it in a streaming buffer
  uint64_t version = 0;             // goes up with every change, so a renderer knows to re-upload

  void SetVertices(std::vector<Vec3> positions) {
    vertices = std::move(positions);
    ++version;
  }
  // The same as SetVertices with a copy, written into the storage the mesh already has.
  void CopyVertices(const std::vector<Vec3>& positions) {
    vertices.assign(positions.begin(), positions.end());
    ++version;
  }
  void SetNormals(std::vector<Vec3> values) {
    normals = std::move(values);
    ++version;
  }
  void SetUV(std::vector<Vec2> values) {
    uv = std::move(values);
    ++version;
  }
  void SetTriangles(std::vector<uint32_t> indices) {
    triangles = std::move(indices);
    ++version;
  }
};

// The mesh an object draws. Shared, so a behaviour can keep building the mesh it handed over.
class MeshFilter : public Behaviour {
 public:
  std::shared_ptr<Mesh> mesh;
};

}  // namespace rf
