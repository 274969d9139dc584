// Colliders' local shapes, kept once per shape for filed colliders.
#include "platform/collider.h"

#include <cstring>

#include "platform/scene.h"

namespace rf {

static_assert(sizeof(LocalShape) == 7 * sizeof(float), "kept bit for bit, without padding");

LocalShapes::Bits LocalShapes::BitsOf(const LocalShape& shape) {
  Bits bits;
  std::memcpy(bits.data(), &shape, sizeof shape);
  return bits;
}

size_t LocalShapes::Hash(const Bits& bits) {
  // Products with odd constants, summed: no chain of multiplications to wait for.
  constexpr uint64_t kOdd[7] = {0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull,
                                0xd6e8feb86659fd93ull, 0xff51afd7ed558ccdull, 0xc4ceb9fe1a85ec53ull,
                                0x94d049bb133111ebull};
  uint64_t sum = 0;
  for (size_t i = 0; i < bits.size(); ++i)
    sum += bits[i] * kOdd[i];
  return static_cast<size_t>(sum >> 32 ^ sum);
}

size_t LocalShapes::BitsHash::operator()(const Bits& bits) const {
  return Hash(bits);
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
  if (recent != kNotFound && Same(entries_[recent].shape, shape))
    return recent;
  const auto it = numbers_.find(shape);
  if (it == numbers_.end())
    return kNotFound;
  recent = it->second;
  return recent;
}

uint32_t LocalShapes::Keep(const Bits& shape) {
  if (unused_ > kUnusedKept && unused_ > size())
    ForgetUnused();
  uint32_t number = static_cast<uint32_t>(entries_.size());
  if (!free_.empty()) {
    number = free_.back();
    free_.pop_back();
    entries_[number] = {shape, 0};
  } else {
    entries_.push_back({shape, 0});
  }
  ++unused_;  // until its first user, counted below
  numbers_.emplace(shape, number);
  return number;
}

void LocalShapes::ForgetUnused() {
  std::erase_if(numbers_, [this](const auto& kept) {
    if (entries_[kept.second].users != 0)
      return false;
    free_.push_back(kept.second);
    return true;
  });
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
