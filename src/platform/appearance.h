// What the renderer draws for an object, and the table that keeps each distinct look once.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/math.h"

namespace rf {

struct Color {
  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

// A number the game gives each of its shapes; 0 draws nothing. The engine only keeps it: what
// each number looks like is the game's and the renderer's business.
using ShapeId = uint8_t;

// What the renderer draws for an object: one of the game's shapes, sized and coloured.
struct Appearance {
  ShapeId shape = 0;
  Vec3 size{1.0f, 1.0f, 1.0f};
  Vec3 offset;  // local
  Color color;
};

// The distinct looks of a scene's objects, each kept once: objects hold a look's number, as the
// looks come from a small set (every cell of one kind looks the same). Looks are made by code as
// objects are made, never per frame, so the table stays small; it keeps every look it is given
// for its whole life, at a stable address.
//
// Two looks share an entry only when they are the same bit for bit: -0.0 and 0.0 are different
// looks, and a NaN matches only the same NaN, so no look is ever merged with one that differs.
class LookTable {
 public:
  LookTable();

  // The number of the look: an existing entry's if there is one, else a new entry's. Number 0 is
  // the default look, Appearance{}.
  uint32_t Intern(const Appearance& look);
  const Appearance& operator[](uint32_t number) const { return looks_[number]; }
  size_t size() const { return looks_.size(); }

 private:
  using Bits = std::array<uint32_t, 11>;  // the shape, then each float's bits
  static Bits BitsOf(const Appearance& look);
  uint32_t Add(const Appearance& look, const Bits& bits);

  std::deque<Appearance> looks_;
  // By number: a look not among the recent ones is looked for here, one after the other (the
  // looks are few, and a hash map's code is kilobytes of the page's download).
  std::vector<Bits> bits_;
  // The looks set last: objects are made in runs of a few kinds (a cell, its coin, the next
  // cell), so most looks are found here without hashing.
  std::array<uint32_t, 4> recent_{};
  uint32_t nextRecent_ = 0;
};

}  // namespace rf
