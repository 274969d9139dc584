// The look table: each distinct look once, found by its bits.
#include "platform/appearance.h"

#include <cstring>

#include "platform/same_words.h"

namespace rf {

// Reduces each look to words of bits and gives equal ones the same number, trying the recent
// numbers before scanning the whole table. The constructor adds the default look first, so the
// zero-filled recent list already points at a real entry. Both containers grow together in Add,
// which lets one number index either.
LookTable::LookTable() {
  const Appearance none;
  Add(none, BitsOf(none));
}

LookTable::Bits LookTable::BitsOf(const Appearance& look) {
  const float values[] = {look.size.x,   look.size.y,  look.size.z,  look.offset.x, look.offset.y,
                          look.offset.z, look.color.r, look.color.g, look.color.b,  look.color.a};
  Bits bits{};
  bits[0] = look.shape;
  // The bits as they are (the web build's library lacks std::bit_cast).
  static_assert(sizeof values == sizeof(uint32_t) * (std::tuple_size_v<Bits> - 1));
  std::memcpy(&bits[1], values, sizeof values);
  return bits;
}

uint32_t LookTable::Intern(const Appearance& look) {
  const Bits bits = BitsOf(look);
  for (uint32_t number : recent_) {
    if (SameWords(bits_[number], bits))
      return number;
  }
  uint32_t number = 0;
  while (number < bits_.size() && !SameWords(bits_[number], bits))
    ++number;
  if (number == bits_.size())
    Add(look, bits);
  // Only a lookup that missed the recent numbers gets here, so a hit leaves the replacement order
  // as it was.
  recent_[nextRecent_] = number;
  nextRecent_ = (nextRecent_ + 1) % recent_.size();
  return number;
}

uint32_t LookTable::Add(const Appearance& look, const Bits& bits) {
  const auto number = static_cast<uint32_t>(looks_.size());
  looks_.push_back(look);
  bits_.push_back(bits);
  return number;
}

}  // namespace rf
