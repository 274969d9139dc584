// A square, evenly subdivided, flat mesh in the object's x-z plane, built at creation.
#pragma once

#include <memory>

#include "platform/mesh.h"

namespace rf {

class GeneratePlaneMesh : public Behaviour {
 public:
  float size = 1.0f;       // edge length, local units
  int gridSize = 16;       // quads along each edge; at least 1
  Ref<MeshFilter> filter;  // the mesh component of this object, looked up at creation

  // The mesh the filter holds now (null without a filter).
  std::shared_ptr<Mesh> mesh() const;
  // The same mesh without taking a share of it, for changes made every frame.
  Mesh* meshInPlace() const;

  // Builds the mesh and hands it to the filter.
  void Awake() override;
  // A new mesh: (gridSize + 1)^2 vertices spanning -size/2 .. +size/2 in x and z at height 0,
  // normals up, two upward-facing triangles per quad.
  std::shared_ptr<Mesh> GenerateMesh() const;
};

}  // namespace rf
