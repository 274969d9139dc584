// Colliders' local shapes, kept once per shape for filed colliders.
#include "platform/collider.h"

#include <cstring>

#include "platform/same_words.h"
#include "platform/scene.h"

namespace rf {

// Stores local shapes as raw words under small numbers, and lets colliders read and replace theirs
// through the scene's table. Adding looks for an identical shape first and keeps a new entry only
// when there is none. A count runs from StartCount through the marks to EndCount, which can
// release unmarked numbers for reuse. The collider setters copy the whole shape, change one field
// and store the result as a shape of its own, so others sharing the old number are unaffected.
static_assert(sizeof(LocalShape) == 7 * sizeof(float), "kept bit for bit, without padding");

LocalShapes::Bits LocalShapes::BitsOf(const LocalShape& shape) {
  Bits bits;
  std::memcpy(bits.data(), &shape, sizeof shape);
  return bits;
}

LocalShape LocalShapes::operator[](uint32_t number) const {
  LocalShape shape;
  std::memcpy(static_cast<void*>(&shape), entries_[number].shape.data(), sizeof shape);
  return shape;
}

uint32_t LocalShapes::Find(const Bits& shape) {
  // A few words pick the place: most shapes differ in their heights, sizes or radii.
  const uint64_t mixed =
      (uint64_t{shape[1] ^ shape[3]} << 32 | (shape[4] ^ shape[6])) * 0x9e3779b97f4a7c15ull;
  // The top four bits of the product give a slot from 0 to 15. Shapes that collide there merely
  // replace each other's hint, since the full words are compared before a number is returned.
  uint32_t& recent = recent_[mixed >> 60];
  if (recent != kNotFound && entries_[recent].kept && SameWords(entries_[recent].shape, shape))
    return recent;
  for (uint32_t number = 0; number < entries_.size(); ++number) {
    // A forgotten entry still holds its old words, so matching them alone could return a number
    // already waiting in the free list.
    if (entries_[number].kept && SameWords(entries_[number].shape, shape)) {
      recent = number;
      return number;
    }
  }
  return kNotFound;
}

// Does not look for duplicates, so Find must have failed for this shape first.
uint32_t LocalShapes::Keep(const Bits& shape) {
  uint32_t number = static_cast<uint32_t>(entries_.size());
  if (!free_.empty()) {
    number = free_.back();
    free_.pop_back();
    entries_[number] = {shape, true, false};
  } else {
    entries_.push_back({shape, true, false});
  }
  return number;
}

void LocalShapes::StartCount() {
  for (Entry& entry : entries_)
    entry.used = false;
}

void LocalShapes::EndCount(bool forgetUnused) {
  inUse_ = 0;
  for (uint32_t number = 0; number < entries_.size(); ++number) {
    Entry& entry = entries_[number];
    if (!entry.kept)
      continue;
    if (entry.used) {
      ++inUse_;
    } else if (forgetUnused) {
      entry.kept = false;
      free_.push_back(number);
    }
  }
  if (forgetUnused)
    recent_.fill(kNotFound);
}

uint32_t LocalShapes::Add(const LocalShape& local) {
  const Bits shape = BitsOf(local);
  const uint32_t number = Find(shape);
  return number != kNotFound ? number : Keep(shape);
}

LocalShape Collider::local() const {
  return owner->scene().localShapes_[localShape_];
}

void Collider::SetLocal(const LocalShape& shape) {
  Scene& scene = owner->scene();
  // This has to come before the number changes, because a filed collider's bounds are derived from
  // its local shape.
  if (filedInGrid && !placedAside)
    scene.PlaceAside(*this);  // its placement stays as it was worked out
  localShape_ = scene.AddShape(shape);
}

void Collider::SetCenter(Vec3 center) {
  LocalShape shape = local();
  shape.center = center;
  SetLocal(shape);
}

void Collider::SetSize(Vec3 size) {
  LocalShape shape = local();
  shape.size = size;
  SetLocal(shape);
}

void Collider::SetRadius(float radius) {
  LocalShape shape = local();
  shape.radius = radius;
  SetLocal(shape);
}

}  // namespace rf
