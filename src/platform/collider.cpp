// Colliders' local shapes, kept once per shape for filed colliders.
#include "platform/collider.h"

#include <cstring>

#include "platform/same_words.h"
#include "platform/scene.h"

namespace rf {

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
  uint32_t& recent = recent_[mixed >> 60];
  if (recent != kNotFound && entries_[recent].kept && SameWords(entries_[recent].shape, shape))
    return recent;
  for (uint32_t number = 0; number < entries_.size(); ++number) {
    if (entries_[number].kept && SameWords(entries_[number].shape, shape)) {
      recent = number;
      return number;
    }
  }
  return kNotFound;
}

uint32_t LocalShapes::Keep(const Bits& shape) {
  if (unused_ > kUnusedKept && unused_ > size())
    ForgetUnused();
  uint32_t number = static_cast<uint32_t>(entries_.size());
  if (!free_.empty()) {
    number = free_.back();
    free_.pop_back();
    entries_[number] = {shape, 0, true};
  } else {
    entries_.push_back({shape, 0, true});
  }
  ++unused_;  // until its first user, counted below
  return number;
}

void LocalShapes::ForgetUnused() {
  for (uint32_t number = 0; number < entries_.size(); ++number) {
    Entry& entry = entries_[number];
    if (entry.kept && entry.users == 0) {
      entry.kept = false;
      free_.push_back(number);
    }
  }
  unused_ = 0;
  recent_.fill(kNotFound);
}

uint32_t LocalShapes::Add(const LocalShape& local) {
  const Bits shape = BitsOf(local);
  uint32_t number = Find(shape);
  if (number == kNotFound)
    number = Keep(shape);
  if (entries_[number].users++ == 0)
    --unused_;
  return number;
}

LocalShape Collider::FiledLocal() const {
  return owner->scene().localShapes_[localShape_];
}

void Collider::SetFiledLocal(const LocalShape& shape) {
  LocalShapes& shapes = owner->scene().localShapes_;
  const uint32_t number = shapes.Add(shape);
  shapes.Drop(localShape_);
  localShape_ = number;
}

namespace {

template <class T>
LocalShape With(LocalShape shape, T LocalShape::*member, T value) {
  shape.*member = value;
  return shape;
}

}  // namespace

void Collider::SetCenter(Vec3 center) {
  if (filedInGrid)
    SetFiledLocal(With(FiledLocal(), &LocalShape::center, center));
  else
    center_ = center;
}

void Collider::SetSize(Vec3 size) {
  if (filedInGrid)
    SetFiledLocal(With(FiledLocal(), &LocalShape::size, size));
  else
    size_ = size;
}

void Collider::SetRadius(float radius) {
  if (filedInGrid)
    SetFiledLocal(With(FiledLocal(), &LocalShape::radius, radius));
  else
    radius_ = radius;
}

Collider::~Collider() {
  if (!filedInGrid)
    return;
  Scene& scene = owner->scene();
  scene.localShapes_.Drop(localShape_);
  if (turned)
    scene.turnedPlacements_.erase(this);
}

}  // namespace rf
