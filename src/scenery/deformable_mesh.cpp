// Dents in the ground mesh.
#include "scenery/deformable_mesh.h"

#include <algorithm>

#include "game/game_manager.h"
#include "platform/mesh.h"
#include "scenery/generate_plane_mesh.h"

namespace rf {

void VertexBuckets::Build(const std::vector<Vec3>& vertices) {
  order_.clear();
  start_.clear();
  columns_ = rows_ = 0;
  if (vertices.empty())
    return;
  float maxX = vertices[0].x, maxZ = vertices[0].z;
  minX_ = maxX;
  minZ_ = maxZ;
  for (const Vec3& v : vertices) {
    if (!std::isfinite(v.x) || !std::isfinite(v.z))
      return;  // nothing filed: every dent looks at every vertex
    minX_ = std::min(minX_, v.x);
    maxX = std::max(maxX, v.x);
    minZ_ = std::min(minZ_, v.z);
    maxZ = std::max(maxZ, v.z);
  }
  // About one vertex a bucket for an even grid of them.
  const int side =
      std::clamp(static_cast<int>(std::sqrt(static_cast<double>(vertices.size()))), 1, 256);
  const float extent = std::max(maxX - minX_, maxZ - minZ_);
  inverseCell_ = extent > 0.0f ? static_cast<float>(side) / extent : 1.0f;
  columns_ = rows_ = side;

  const size_t buckets = static_cast<size_t>(columns_) * static_cast<size_t>(rows_);
  std::vector<uint32_t> bucketOf(vertices.size());
  start_.assign(buckets + 1, 0);
  for (size_t i = 0; i < vertices.size(); ++i) {
    const size_t b =
        static_cast<size_t>(Slot(vertices[i].x, minX_, columns_)) * static_cast<size_t>(rows_) +
        static_cast<size_t>(Slot(vertices[i].z, minZ_, rows_));
    bucketOf[i] = static_cast<uint32_t>(b);
    ++start_[b + 1];
  }
  for (size_t b = 0; b < buckets; ++b)
    start_[b + 1] += start_[b];
  order_.resize(vertices.size());
  std::vector<uint32_t> next(start_.begin(), start_.end() - 1);
  for (size_t i = 0; i < vertices.size(); ++i)
    order_[next[bucketOf[i]]++] = static_cast<uint32_t>(i);
}

int VertexBuckets::Slot(float coordinate, float origin, int count) const {
  const float at = std::floor((coordinate - origin) * inverseCell_);
  if (!(at > 0.0f))
    return 0;
  if (at >= static_cast<float>(count - 1))
    return count - 1;
  return static_cast<int>(at);
}

void DeformableMesh::Start() {
  if (GameManager* lifecycle = GameManager::Instance(scene())) {
    lifecycle->CollideMesh.AddListener(this, &DeformableMesh::AddDepression);
  }
  MeshRegenerated();
}

void DeformableMesh::MeshRegenerated() {
  plane = gameObject().GetBehaviour<GeneratePlaneMesh>();
  GeneratePlaneMesh* source = plane.Get();
  std::shared_ptr<Mesh> mesh = source != nullptr ? source->mesh() : nullptr;
  if (mesh == nullptr)
    return;
  mesh->dynamic = true;
  originalVertices = mesh->vertices;
  modifiedVertices = mesh->vertices;
  buckets_.Build(originalVertices);
  scene().log().Write("Mesh Regenerated");
}

void DeformableMesh::DentIfNear(size_t i, Vec3 t, Vec3 down, float radius) {
  const Vec3 c = modifiedVertices[i] + down;
  if (Length(t - c) < radius)
    modifiedVertices[i] = originalVertices[i] + down;
}

bool DeformableMesh::BucketsMatchVertices() const {
  // A dent moves a vertex only up or down, so the filed x and z hold until the lists are
  // replaced from outside.
  return buckets_.size() == originalVertices.size() && buckets_.size() == modifiedVertices.size();
}

void DeformableMesh::AddDepression(Vec3 depressionPoint, float radius) {
  const Vec3 d = transform().position() - depressionPoint;
  const Vec3 r = transform().InverseTransformVector(d);
  const Vec3 t{-r.x, r.y, -r.z};
  const Vec3 down = Vec3{0.0f, -1.0f, 0.0f} * maximumDepression;
  // Each vertex is dented or not on its own, so visiting only those near the point gives the
  // same result as visiting them all.
  const bool near =
      BucketsMatchVertices() &&
      buckets_.ForEachNear(t.x, t.z, radius, [&](uint32_t i) { DentIfNear(i, t, down, radius); });
  if (!near) {
    // Both lists hold the same vertices in the same order; never read past the shorter one.
    const size_t count = std::min(modifiedVertices.size(), originalVertices.size());
    for (size_t i = 0; i < count; ++i)
      DentIfNear(i, t, down, radius);
  }
  GeneratePlaneMesh* source = plane.Get();
  if (Mesh* mesh = source != nullptr ? source->meshInPlace() : nullptr)
    mesh->CopyVertices(modifiedVertices);
}

}  // namespace rf
