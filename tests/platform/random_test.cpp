// The shared random source: ranges, both ends of Value, and the same sequence for the same seed.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/random.h"

namespace rf {
namespace {

constexpr uint64_t kAllBits = std::numeric_limits<uint64_t>::max();

TEST(RandomMapping, ValueReachesBothEnds) {
  EXPECT_EQ(Random::ValueFromBits(0), 0.0f);
  EXPECT_EQ(Random::ValueFromBits(kAllBits), 1.0f);
  // Only the top bits count: the low 40 alone give 0, the top 24 alone give 1.
  EXPECT_EQ(Random::ValueFromBits((uint64_t{1} << 40) - 1), 0.0f);
  EXPECT_EQ(Random::ValueFromBits(~((uint64_t{1} << 40) - 1)), 1.0f);
  EXPECT_GT(Random::ValueFromBits(uint64_t{1} << 40), 0.0f);
  EXPECT_LT(Random::ValueFromBits(kAllBits - (uint64_t{1} << 40)), 1.0f);
  EXPECT_EQ(Random::ValueFromBits(uint64_t{1} << 63), 8388608.0f / 16777215.0f);
}

TEST(RandomMapping, RangeStaysInsideAtTheExtremes) {
  struct Case {
    int min, max;
  };
  const Case cases[] = {{0, 10},
                        {-3, 3},
                        {5, 6},
                        {-100, -90},
                        {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
    EXPECT_EQ(Random::RangeFromBits(0, c.min, c.max), c.min);
    EXPECT_EQ(Random::RangeFromBits(kAllBits, c.min, c.max), c.max - 1);
  }
  // Equal or reversed bounds give min whatever the bits.
  EXPECT_EQ(Random::RangeFromBits(kAllBits, 5, 5), 5);
  EXPECT_EQ(Random::RangeFromBits(kAllBits, 5, 3), 5);
}

TEST(RandomSource, DrawsStayInTheirRanges) {
  Random random(99);
  std::array<int, 6> seen{};
  double sum = 0.0;
  constexpr int kDraws = 60000;
  for (int i = 0; i < kDraws; ++i) {
    const float v = random.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    sum += v;
    const int r = random.Range(-3, 3);
    ASSERT_GE(r, -3);
    ASSERT_LT(r, 3);
    ++seen[static_cast<size_t>(r + 3)];
  }
  EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
  for (int count : seen)
    EXPECT_NEAR(count, kDraws / 6, kDraws / 60);  // each value, evenly
  EXPECT_EQ(random.Range(5, 5), 5);
  EXPECT_EQ(random.Range(5, 4), 5);
}

TEST(RandomSource, SameSeedSameSequence) {
  auto draw = [](Random& random) {
    std::vector<double> out;
    for (int i = 0; i < 200; ++i) {
      out.push_back(random.Value());
      out.push_back(random.Range(0, 1000));
    }
    return out;
  };
  Random a(12345), b(12345), c(12346);
  const std::vector<double> first = draw(a);
  EXPECT_EQ(first, draw(b));
  EXPECT_NE(first, draw(c));
  // Seeding again replays from the start.
  a.Seed(12345);
  EXPECT_EQ(a.seed(), 12345u);
  EXPECT_EQ(draw(a), first);
}

TEST(RandomSource, MatchesXoshiro256StarStarSeededBySplitMix) {
  // Reference outputs of the published algorithms, so a seed replays the same mazes everywhere.
  Random one(1);
  EXPECT_EQ(one.NextBits(), 0xb3f2af6d0fc710c5ULL);
  EXPECT_EQ(one.NextBits(), 0x853b559647364ceaULL);
  EXPECT_EQ(one.NextBits(), 0x92f89756082a4514ULL);
  Random other(12345);
  EXPECT_EQ(other.NextBits(), 0xbe6a36374160d49bULL);
  // And the mappings on top of them.
  Random mapped(1);
  EXPECT_EQ(mapped.Range(0, 10), 7);
  EXPECT_EQ(mapped.Range(0, 10), 5);
  EXPECT_NEAR(mapped.Value(), 0.5741057f, 1e-6f);
}

TEST(RandomSource, RestoredStateReplaysTheDrawsThatFollowedIt) {
  Random source(99);
  source.Range(0, 100);
  const Random::State saved = source.state();
  std::vector<uint64_t> after;
  for (int i = 0; i < 8; ++i)
    after.push_back(source.NextBits());
  // Another seed and more draws in between: restoring undoes all of it, the seed included.
  source.Seed(5);
  source.Value();
  source.Restore(saved);
  EXPECT_EQ(source.seed(), 99u);
  EXPECT_EQ(source.state(), saved);
  for (uint64_t expected : after)
    EXPECT_EQ(source.NextBits(), expected);
  EXPECT_NE(source.state(), saved);
}

}  // namespace
}  // namespace rf
