// The look table: each distinct look once, found by its bits.
#include "platform/appearance.h"

#include <cstring>

namespace rf {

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

// Word by word without a branch: cheaper than a call to memcmp for the handful of comparisons a
// look takes.
static bool SameBits(const std::array<uint32_t, 11>& a, const std::array<uint32_t, 11>& b) {
  uint32_t differ = 0;
  for (size_t i = 0; i < a.size(); ++i)
    differ |= a[i] ^ b[i];
  return differ == 0;
}

uint32_t LookTable::Intern(const Appearance& look) {
  const Bits bits = BitsOf(look);
  for (uint32_t number : recent_) {
    if (SameBits(bits_[number], bits))
      return number;
  }
  uint32_t number = 0;
  while (number < bits_.size() && !SameBits(bits_[number], bits))
    ++number;
  if (number == bits_.size())
    Add(look, bits);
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
