// Culling to the view.
#include "frontend/core/view_culling.h"

#include <algorithm>
#include <cmath>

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

namespace {

// How far the unit cube through the matrix reaches up and down from its centre.
float HalfHeight(const glm::mat4& m) {
  return 0.5f * (std::abs(m[0].y) + std::abs(m[1].y) + std::abs(m[2].y));
}

}  // namespace

size_t PutShadowlessBoxesLast(DrawList& list, float boardBottom) {
  // The two lowest bottoms: what lies under a box is above the lowest bottom but its own.
  float lowest = boardBottom, second = 1e30f;
  auto see = [&](float bottom) {
    if (bottom < lowest) {
      second = lowest;
      lowest = bottom;
    } else if (bottom < second) {
      second = bottom;
    }
  };
  for (const auto& instances : list.opaque) {
    for (const DrawInstance& instance : instances)
      see(instance.model[3].y - HalfHeight(instance.model));
  }
  for (const MeshDraw& draw : list.meshes)
    see(draw.instance.model[3].y);
  constexpr float kTouching = 0.02f;
  auto& boxes = list.opaque[static_cast<size_t>(Shape::Box)];
  const auto casts = [&](const DrawInstance& box) {
    const float half = HalfHeight(box.model);
    const float bottom = box.model[3].y - half;
    const float under = bottom <= lowest ? second : lowest;  // the lowest of the others
    return box.model[3].y + half > under + kTouching;
  };
  // Few boxes lie that low: each is rotated to the back, which keeps the order and allocates
  // nothing.
  auto end = boxes.end();
  for (auto it = boxes.end(); it != boxes.begin();) {
    --it;
    if (!casts(*it))
      end = std::rotate(it, it + 1, end);
  }
  return static_cast<size_t>(end - boxes.begin());
}

bool BoxTopFillsView(const glm::mat4& viewProjection, const glm::mat4& box) {
  const bool unrotated = box[0].y == 0.0f && box[0].z == 0.0f && box[1].x == 0.0f &&
                         box[1].z == 0.0f && box[2].x == 0.0f && box[2].y == 0.0f;
  if (!unrotated || box[1].y <= 0.0f)
    return false;
  const glm::vec3 centre(box[3]);
  const glm::vec3 half = 0.5f * glm::abs(glm::vec3(box[0].x, box[1].y, box[2].z));
  const float top = centre.y + half.y;
  const glm::mat4 unproject = glm::inverse(viewProjection);
  const auto world = [&](float x, float y, float z) {
    const glm::vec4 p = unproject * glm::vec4(x, y, z, 1.0f);
    return glm::vec3(p) / p.w;
  };
  // The view meets the face's plane in the four-sided shape of its corners' lines of sight: it
  // lies within the rectangle of the face when they all do, as both are convex.
  for (const glm::vec2 corner :
       {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
    const glm::vec3 near = world(corner.x, corner.y, -1.0f);
    const glm::vec3 far = world(corner.x, corner.y, 1.0f);
    if (near.y <= top || far.y >= top)
      return false;  // the line of sight does not come down through the face's plane
    const glm::vec3 meet = near + (far - near) * ((near.y - top) / (near.y - far.y));
    if (std::abs(meet.x - centre.x) >= half.x || std::abs(meet.z - centre.z) >= half.z)
      return false;
  }
  return true;
}

}  // namespace rf
