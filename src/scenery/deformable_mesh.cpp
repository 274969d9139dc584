// Dents in the ground mesh.
#include "scenery/deformable_mesh.h"

#include <algorithm>

#include "game/game_manager.h"
#include "platform/mesh.h"
#include "scenery/generate_plane_mesh.h"

namespace rf {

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
  scene().log().Write("Mesh Regenerated");
}

void DeformableMesh::AddDepression(Vec3 depressionPoint, float radius) {
  const Vec3 d = transform().position() - depressionPoint;
  const Vec3 r = transform().InverseTransformVector(d);
  const Vec3 t{-r.x, r.y, -r.z};
  const Vec3 down = Vec3{0.0f, -1.0f, 0.0f} * maximumDepression;
  // Both lists hold the same vertices in the same order; never read past the shorter one.
  const size_t count = std::min(modifiedVertices.size(), originalVertices.size());
  for (size_t i = 0; i < count; ++i) {
    const Vec3 c = modifiedVertices[i] + down;
    if (Length(t - c) < radius)
      modifiedVertices[i] = originalVertices[i] + down;
  }
  GeneratePlaneMesh* source = plane.Get();
  if (std::shared_ptr<Mesh> mesh = source != nullptr ? source->mesh() : nullptr) {
    mesh->SetVertices(modifiedVertices);
  }
}

}  // namespace rf
