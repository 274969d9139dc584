// Matrices from the scene's transforms and camera. The game's frame is left-handed (x right,
// y up, z forward); GL's is right-handed. CameraView() is the only place that converts: it
// mirrors z after bringing a point into the camera's frame, so every model matrix stays in the
// game's frame and lighting works on game-frame normals.
#pragma once

#include <glm/glm.hpp>

#include "platform/camera.h"
#include "platform/scene.h"

namespace rf {

glm::mat4 ToGlm(Quat q);
// The object's world matrix as the engine places it: position, rotation, lossy scale.
glm::mat4 ObjectMatrix(const GameObject& object);
// The world matrix of the object's look: ObjectMatrix x offset x size.
glm::mat4 LookMatrix(const GameObject& object);

// Game world to GL eye space (looking down GL's -z).
glm::mat4 CameraView(const Camera& camera);
glm::mat4 CameraProjection(const Camera& camera, Vec2 screenSize);

// The z mirror in CameraView turns the game's outward winding (Cross(b - a, c - a) points out)
// into clockwise on screen: front faces are clockwise.
inline constexpr bool kFrontFacesClockwise = true;

// A game-world point to screen pixels (origin top left) through a view-projection matrix.
Vec2 ProjectToScreen(const glm::mat4& viewProjection, Vec3 world, Vec2 screenSize);

}  // namespace rf
