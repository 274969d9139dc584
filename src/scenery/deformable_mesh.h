// Takes flat dents in the plane mesh of its object where the lifecycle's CollideMesh reports a
// contact.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/scene.h"

namespace rf {

class GeneratePlaneMesh;

// The vertices of a mesh filed by their x-z position in a uniform grid of buckets, so that a dent
// looks only at the vertices near it.
class VertexBuckets {
 public:
  // Files the vertices by x and z; what is filed stays valid while their x and z stay the same.
  void Build(const std::vector<Vec3>& vertices);
  // Calls visit(index) once for every vertex whose x and z may lie within `radius` of the
  // centre's (a few more, never fewer). False, and nothing visited, when the query cannot be
  // answered from the buckets (nothing filed, or a centre or radius that is not a finite number).
  template <class Fn>
  bool ForEachNear(float centerX, float centerZ, float radius, Fn&& visit) const;
  size_t size() const { return order_.size(); }

 private:
  // The bucket column or row holding `coordinate`, clamped to the grid.
  int Slot(float coordinate, float origin, int count) const;

  float minX_ = 0.0f, minZ_ = 0.0f;
  float inverseCell_ = 1.0f;
  int columns_ = 0, rows_ = 0;
  std::vector<uint32_t> start_;  // bucket b holds order_[start_[b] .. start_[b + 1])
  std::vector<uint32_t> order_;  // vertex indices, bucket by bucket, ascending within a bucket
};

class DeformableMesh : public Behaviour {
 public:
  float maximumDepression = 0.0f;      // scene value: how far a dented vertex lies below its rest
  std::vector<Vec3> originalVertices;  // the undented positions, local
  std::vector<Vec3> modifiedVertices;  // the current positions, local
  Ref<GeneratePlaneMesh> plane;

  // First frame: listens to CollideMesh, then takes the plane's vertices.
  void Start() override;
  // Takes fresh copies of the plane's vertices as the undented and the current positions.
  void MeshRegenerated();
  // Dents, to exactly maximumDepression below rest, every vertex within `radius` of the world
  // point (measured from the spot maximumDepression above the vertex); no falloff, no deepening.
  void AddDepression(Vec3 depressionPoint, float radius);

 private:
  // Dents vertex i when it lies within `radius` of the local point t.
  void DentIfNear(size_t i, Vec3 t, Vec3 down, float radius);
  // Whether the buckets still file the vertices as they are now (same count, same x and z).
  bool BucketsMatchVertices() const;

  VertexBuckets buckets_;
};

template <class Fn>
bool VertexBuckets::ForEachNear(float centerX, float centerZ, float radius, Fn&& visit) const {
  if (order_.empty() || !std::isfinite(centerX) || !std::isfinite(centerZ) ||
      !std::isfinite(radius))
    return false;
  // Widened by a little more than rounding can move a distance, so that the exact test later
  // decides every case. The bucket of a coordinate never decreases as the coordinate grows, so
  // the vertices within the widened range lie in the buckets of its ends and between them.
  const float reach = radius + radius * 1e-3f;
  const int x0 = Slot(centerX - reach, minX_, columns_),
            x1 = Slot(centerX + reach, minX_, columns_);
  const int z0 = Slot(centerZ - reach, minZ_, rows_), z1 = Slot(centerZ + reach, minZ_, rows_);
  for (int x = x0; x <= x1; ++x) {
    for (int z = z0; z <= z1; ++z) {
      const size_t bucket =
          static_cast<size_t>(x) * static_cast<size_t>(rows_) + static_cast<size_t>(z);
      for (uint32_t k = start_[bucket]; k < start_[bucket + 1]; ++k)
        visit(order_[k]);
    }
  }
  return true;
}

}  // namespace rf
