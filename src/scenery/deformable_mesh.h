// Takes flat dents in the plane mesh of its object where the lifecycle's CollideMesh reports a
// contact.
#pragma once

#include <vector>

#include "platform/scene.h"

namespace rf {

class GeneratePlaneMesh;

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
};

}  // namespace rf
