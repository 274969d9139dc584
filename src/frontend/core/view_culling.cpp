// Culling to the view.
#include "frontend/core/view_culling.h"

#include <algorithm>

namespace rf {

Frustum FrustumOf(const glm::mat4& m) {
  auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  const glm::vec4 w = row(3);
  Frustum frustum;
  for (int axis = 0; axis < 3; ++axis) {
    frustum.planes[static_cast<size_t>(2 * axis)] = w + row(axis);
    frustum.planes[static_cast<size_t>(2 * axis + 1)] = w - row(axis);
  }
  for (glm::vec4& plane : frustum.planes) {
    const float length = glm::length(glm::vec3(plane));
    if (length > 0.0f)
      plane /= length;
  }
  return frustum;
}

bool BoxMayShow(const Frustum& frustum, glm::vec3 min, glm::vec3 max, float margin) {
  for (const glm::vec4& plane : frustum.planes) {
    // The corner furthest along the plane's normal.
    const glm::vec3 far(plane.x >= 0.0f ? max.x : min.x, plane.y >= 0.0f ? max.y : min.y,
                        plane.z >= 0.0f ? max.z : min.z);
    if (glm::dot(glm::vec3(plane), far) + plane.w < -margin)
      return false;
  }
  return true;
}

bool SphereMayShow(const Frustum& frustum, glm::vec3 centre, float radius, float margin) {
  for (const glm::vec4& plane : frustum.planes) {
    if (glm::dot(glm::vec3(plane), centre) + plane.w < -radius - margin)
      return false;
  }
  return true;
}

void CullInstances(std::vector<DrawInstance>& instances, const Frustum& frustum, float margin) {
  auto hidden = [&](const DrawInstance& instance) {
    const glm::mat4& m = instance.model;
    // The unit cube's corners lie within half the sum of its edges' lengths of its centre.
    const float radius = 0.5f * (glm::length(glm::vec3(m[0])) + glm::length(glm::vec3(m[1])) +
                                 glm::length(glm::vec3(m[2])));
    return !SphereMayShow(frustum, glm::vec3(m[3]), radius, margin);
  };
  instances.erase(std::remove_if(instances.begin(), instances.end(), hidden), instances.end());
}

void CullDrawList(DrawList& list, const Frustum& frustum, float margin) {
  for (auto& instances : list.opaque)
    CullInstances(instances, frustum, margin);
  for (auto& instances : list.translucent)
    CullInstances(instances, frustum, margin);
}

}  // namespace rf
