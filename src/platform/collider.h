// Box and sphere colliders, rays and ray hits.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/block_pool.h"
#include "platform/collider_grid.h"
#include "platform/math.h"
#include "platform/object_ref.h"

namespace rf {

class GameObject;
class Scene;

enum class ColliderShape : uint8_t { Box, Sphere };

// Where a collider is in the world, as the physics works it out from its object's transform.
struct ColliderWorld {
  Vec3 min, max;  // bounds
  Vec3 center;
  Vec3 half;     // a box's half size, a sphere's radius on every axis
  Quat inverse;  // a box's inverse rotation
};

// A turned static box: the placement that does not follow from its center and half size.
struct TurnedPlacement {
  Vec3 min, max;
  Quat inverse;
};

// Where a static collider stays, from its filing on. A sphere or a box that is not turned is
// kept as its center and half size (a sphere's radius on every axis), from which its bounds
// follow exactly as they were worked out; the scene keeps the rest of a turned box's.
struct StaticPlacement {
  Vec3 center;
  Vec3 half;
};

// A box or sphere in its object's local frame. Triggers report overlaps; colliders left out of
// ray casts are not on the default layers.
struct Collider {
  ColliderShape shape = ColliderShape::Box;
  Vec3 center;
  Vec3 size{1.0f, 1.0f, 1.0f};
  float radius = 0.5f;
  bool isTrigger = false;
  bool inRaycasts = true;

  Collider() = default;
  Collider(const Collider&) = delete;
  Collider& operator=(const Collider&) = delete;
  ~Collider();

  GameObject* gameObject() const { return owner; }

 private:
  friend class Scene;
  friend class GameObject;
  friend struct ColliderDeleter;
  bool filedInGrid = false;  // a static collider, filed under the columns of `span`
  bool turned = false;       // a static box whose scene keeps its rotation and bounds
  // The number of the last ray cast that tested it, of a count that starts again (with every
  // filed collider's number cleared) when it runs out.
  uint32_t lastRay = 0;
  GameObject* owner = nullptr;  // never null: its memory came from the owner's scene's pool
  uint64_t serial = 0;
  ColumnSpan span;
  StaticPlacement placed;  // a static collider's, from its filing on: it never moves
};

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
};

struct RaycastHit {
  Vec3 point;
  float distance = 0.0f;
  Collider* collider = nullptr;
  // The object of the body the collider belongs to, else the collider's own object.
  ObjectRef object;
};

// Colliders live in their scene's pool; this hands the memory back.
struct ColliderDeleter {
  void operator()(Collider* collider) const noexcept;
};
using ColliderPtr = std::unique_ptr<Collider, ColliderDeleter>;
using ColliderList = InlineVector<ColliderPtr, 1>;

}  // namespace rf
