// Box and sphere colliders, rays and ray hits.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/block_pool.h"
#include "platform/math.h"
#include "platform/object_ref.h"
#include "platform/transform.h"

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

// What a collider was given in its object's local frame: its centre, a box's size, a sphere's
// radius.
struct LocalShape {
  Vec3 center;
  Vec3 size{1.0f, 1.0f, 1.0f};
  float radius = 0.5f;
};

// The local shapes of a scene's filed colliders. A level's static colliders come from a handful
// of templates, so each shape is kept once, numbered, with a count of the colliders that have it.
// A shape no collider has any more stays for the next level's colliders, until unused shapes
// outnumber the rest: then they are forgotten and their numbers taken again.
class LocalShapes {
 public:
  // The shape's number, counting one more collider with it.
  uint32_t Add(const LocalShape& shape);
  // One collider fewer has the shape numbered `number`.
  void Drop(uint32_t number) {
    if (--entries_[number].users == 0)
      ++unused_;
  }
  LocalShape operator[](uint32_t number) const;
  // Shapes in use.
  size_t size() const { return held() - unused_; }
  // Shapes kept, in use or not.
  size_t held() const { return entries_.size() - free_.size(); }

  // Unused shapes are forgotten only beyond this many.
  static constexpr size_t kUnusedKept = 64;

  LocalShapes() { recent_.fill(kNotFound); }

 private:
  using Bits = std::array<uint32_t, 7>;
  struct Entry {
    Bits shape;  // the LocalShape's bits
    size_t users = 0;
    bool kept = true;  // false once forgotten, until its number is taken again
  };
  static Bits BitsOf(const LocalShape& shape);
  // The number of a shape kept, or kNotFound.
  uint32_t Find(const Bits& shape);
  uint32_t Keep(const Bits& shape);
  void ForgetUnused();
  static constexpr uint32_t kNotFound = UINT32_MAX;
  std::vector<Entry> entries_;
  std::vector<uint32_t> free_;
  size_t unused_ = 0;
  // Numbers found lately, by a few words of their shapes: looked at before the entries, one after
  // the other (the shapes are few, and a hash map's code is kilobytes of the page's download).
  std::array<uint32_t, 16> recent_;
};

// A box or sphere in its object's local frame. Triggers report overlaps; colliders left out of
// ray casts are not on the default layers.
struct Collider {
  ColliderShape shape : 1 = ColliderShape::Box;
  bool isTrigger : 1 = false;
  bool inRaycasts : 1 = true;

  Collider() = default;
  Collider(const Collider&) = delete;
  Collider& operator=(const Collider&) = delete;
  ~Collider();

  GameObject* gameObject() const { return owner; }

  // Its shape in its object's local frame, as it was set (a filed collider's as well, though the
  // physics keeps to the placement worked out at its filing).
  Vec3 center() const { return filedInGrid ? FiledLocal().center : center_; }
  Vec3 size() const { return filedInGrid ? FiledLocal().size : size_; }
  float radius() const { return filedInGrid ? FiledLocal().radius : radius_; }
  void SetCenter(Vec3 center);
  void SetSize(Vec3 size);
  void SetRadius(float radius);

 private:
  friend class Scene;
  friend class GameObject;
  friend struct ColliderDeleter;
  LocalShape FiledLocal() const;
  void SetFiledLocal(const LocalShape& shape);

  bool filedInGrid : 1 = false;  // a static collider, filed in its scene's grid
  bool turned : 1 = false;       // a static box whose scene keeps its rotation and bounds
  // The number of the last ray cast that tested it, of a count that starts again (with every
  // filed collider's number cleared) when it runs out.
  uint32_t lastRay = 0;
  GameObject* owner = nullptr;  // never null: its memory came from the owner's scene's pool
  // Its place in the order its scene's colliders were made in (numbered again, in that order,
  // when the count runs out).
  uint32_t serial = 0;
  // Its local shape until it is filed; a filed collider never moves, and keeps instead the
  // centre and half size of its placement (a sphere's radius on every axis), from which its
  // bounds follow exactly as they were worked out, and the number of its local shape in the
  // scene's table.
  Vec3 center_;
  Vec3 size_{1.0f, 1.0f, 1.0f};
  union {
    float radius_ = 0.5f;
    uint32_t localShape_;
  };
  StaticPlacement placed() const { return {center_, size_}; }
};

// Where the collider is with its object at `pose`, as the physics works it out. The general way
// turns and scales its shape; most colliders are on poses that neither turn nor scale, where a
// shorter way gives the very same bits.
ColliderWorld PlacementOf(const Collider& collider, const WorldPose& pose);
ColliderWorld GeneralPlacementOf(const Collider& collider, const WorldPose& pose);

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
