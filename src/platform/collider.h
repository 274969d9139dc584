// Box and sphere colliders, rays and ray hits.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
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

// What a collider was given in its object's local frame: its centre, a box's size, a sphere's
// radius.
struct LocalShape {
  Vec3 center;
  Vec3 size{1.0f, 1.0f, 1.0f};
  float radius = 0.5f;
};

// The local shapes of a scene's filed colliders. A level's static colliders come from a handful
// of templates, so each shape is kept once, numbered. A collider that goes tells the table
// nothing (a level's teardown frees its colliders without a look at them): the scene counts the
// shapes in use when asked, and before a new shape is kept once the table holds kUnusedKept more
// than twice those in use at the last count; then the unused are forgotten and their numbers
// taken again.
class LocalShapes {
 public:
  // The shape's number.
  uint32_t Add(const LocalShape& shape);
  LocalShape operator[](uint32_t number) const;
  // Half the size of the box numbered `number`, or a sphere's radius on every axis: what a
  // collider placed with neither turn nor scale reaches from its centre (read in every ray test).
  Vec3 HalfOf(uint32_t number, ColliderShape shape) const {
    const Bits& words = entries_[number].shape;
    if (shape == ColliderShape::Sphere) {
      const float r = FloatOf(words[6]);
      return {r, r, r};
    }
    return Vec3{FloatOf(words[3]), FloatOf(words[4]), FloatOf(words[5])} * 0.5f;
  }
  // Shapes in use, at the last count.
  size_t size() const { return inUse_; }
  // Shapes kept, in use or not.
  size_t held() const { return entries_.size() - free_.size(); }
  // The shapes in use are to be counted before another is kept.
  bool CountDue() const { return held() >= kUnusedKept + 2 * inUse_; }
  // A count: every filed collider marks its shape's number between its start and its end.
  void StartCount();
  void MarkUsed(uint32_t number) { entries_[number].used = true; }
  void EndCount(bool forgetUnused);

  // Unused shapes are forgotten only beyond this many.
  static constexpr size_t kUnusedKept = 64;

  LocalShapes() { recent_.fill(kNotFound); }

 private:
  using Bits = std::array<uint32_t, 7>;
  struct Entry {
    Bits shape;         // the LocalShape's bits
    bool kept = true;   // false once forgotten, until its number is taken again
    bool used = false;  // marked by the count going on or the last one
  };
  static Bits BitsOf(const LocalShape& shape);
  static float FloatOf(uint32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
  }
  // The number of a shape kept, or kNotFound.
  uint32_t Find(const Bits& shape);
  uint32_t Keep(const Bits& shape);
  static constexpr uint32_t kNotFound = UINT32_MAX;
  std::vector<Entry> entries_;
  std::vector<uint32_t> free_;
  size_t inUse_ = 0;
  // Numbers found lately, by a few words of their shapes: looked at before the entries, one after
  // the other (the shapes are few, and a hash map's code is kilobytes of the page's download).
  std::array<uint32_t, 16> recent_;
};

// A box or sphere in its object's local frame. Triggers report overlaps; colliders left out of
// ray casts are not on the default layers. Its local shape is kept in its scene's table of
// shapes, which the colliders of a template share.
struct Collider {
  ColliderShape shape : 1 = ColliderShape::Box;
  bool isTrigger : 1 = false;
  bool inRaycasts : 1 = true;

  Collider() = default;
  Collider(const Collider&) = delete;
  Collider& operator=(const Collider&) = delete;

  GameObject* gameObject() const { return owner; }

  // Its shape in its object's local frame, as it was set (a filed collider's as well, though the
  // physics keeps to the placement worked out at its filing).
  LocalShape local() const;
  Vec3 center() const { return local().center; }
  Vec3 size() const { return local().size; }
  float radius() const { return local().radius; }
  void SetCenter(Vec3 center);
  void SetSize(Vec3 size);
  void SetRadius(float radius);

 private:
  friend class Scene;
  friend class GameObject;
  friend struct ColliderDeleter;
  void SetLocal(const LocalShape& shape);

  bool filedInGrid : 1 = false;  // a static collider, filed in its scene's grid
  // A filed collider whose placement does not follow from its centre and local shape (turned,
  // scaled, or its shape set since its filing): its scene keeps the whole of it.
  bool placedAside : 1 = false;
  uint32_t localShape_ : 27 = 0;  // the number of its shape in its scene's table
  // The number of the last ray cast that tested it, of a count that starts again (with every
  // filed collider's number cleared) when it runs out.
  uint32_t lastRay = 0;
  GameObject* owner = nullptr;  // never null: its memory came from the owner's scene's pool
  // Its place in the order its scene's colliders were made in (numbered again, in that order,
  // when the count runs out).
  uint32_t serial = 0;
  // A filed collider never moves: the centre of its placement, from which, with its local shape,
  // its bounds follow exactly as they were worked out.
  Vec3 center_;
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
