// What the camera sees: the view's frustum, and the draws that lie wholly outside it left out.
#pragma once

#include <array>
#include <vector>

#include <glm/glm.hpp>

#include "frontend/core/draw_list.h"

namespace rf {

// Six planes facing inward (a point p is inside a plane when dot(xyz, p) + w >= 0), unit normals.
struct Frustum {
  std::array<glm::vec4, 6> planes{};
};

// The frustum of a GL view-projection matrix (clip space -w..w on every axis).
Frustum FrustumOf(const glm::mat4& viewProjection);

// Whether anything of the box or the sphere may be within `margin` of the frustum.
bool BoxMayShow(const Frustum& frustum, glm::vec3 min, glm::vec3 max, float margin);
bool SphereMayShow(const Frustum& frustum, glm::vec3 centre, float radius, float margin);

// Keeps the instances whose primitive (within the unit cube through the instance's matrix) may
// show within `margin` of the frustum, in their order.
void CullInstances(std::vector<DrawInstance>& instances, const Frustum& frustum, float margin);

// Culls every instance list of the frame's draws; generated meshes are kept.
void CullDrawList(DrawList& list, const Frustum& frustum, float margin);

// Moves to the end of the opaque box list the boxes that can shadow nothing: those whose top is
// no higher than the bottom of every other opaque look (the floor that everything stands on).
// `boardBottom` is the lowest point of what is drawn apart from the lists (the merged board).
// Returns how many boxes stay in front: the ones that cast shadows, in their order.
size_t PutShadowlessBoxesLast(DrawList& list, float boardBottom);

// Whether the top face of the box (the unit cube through `box`, unrotated) fills the whole view
// of `viewProjection`: every line of sight meets it between the near and far planes, from above.
// Then nothing behind it, the sky among it, can show.
bool BoxTopFillsView(const glm::mat4& viewProjection, const glm::mat4& box);

}  // namespace rf
