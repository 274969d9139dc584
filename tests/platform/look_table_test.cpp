// The look table: one entry per distinct look, found again bit for bit, at stable addresses; and
// the objects that hold a look's number.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/scene.h"
#include "support/scenario.h"

namespace rf::testing {
namespace {

// The x and z offsets are positive zeros and size.y is exactly 1 for the sake of the cases below,
// which change them by a sign bit or by the last bit.
const Appearance kBase{3, {0.98f, 1.0f, 0.98f}, {0.0f, 0.3f, 0.0f}, {0.2f, 0.4f, 0.6f, 1.0f}};

TEST(LookTable, EqualLooksShareAnEntryAndLooksDifferingInAnyFieldDoNot) {
  struct Case {
    const char* field;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(Appearance&);
  };
  // The smallest changes are the telling ones. nextafter moves size.y by one bit, and -0.0f equals
  // 0.0f under ==, so those two offset cases pass only if looks are compared by their bits.
  const Case cases[] = {
      {"shape", [](Appearance& a) { a.shape = 4; }},
      {"size.x", [](Appearance& a) { a.size.x = 0.96f; }},
      {"size.y", [](Appearance& a) { a.size.y = std::nextafter(1.0f, 2.0f); }},
      {"size.z", [](Appearance& a) { a.size.z = 1.0f; }},
      {"offset.x", [](Appearance& a) { a.offset.x = -0.0f; }},
      {"offset.y", [](Appearance& a) { a.offset.y = 0.25f; }},
      {"offset.z", [](Appearance& a) { a.offset.z = -0.0f; }},
      {"color.r", [](Appearance& a) { a.color.r = 0.21f; }},
      {"color.g", [](Appearance& a) { a.color.g = 0.0f; }},
      {"color.b", [](Appearance& a) { a.color.b = 0.61f; }},
      {"color.a", [](Appearance& a) { a.color.a = 0.5f; }},
  };
  LookTable table;
  const uint32_t base = table.Intern(kBase);
  EXPECT_NE(base, 0u) << "0 is the default look";
  // The argument is a temporary copy, so the entry must be found by its contents, not by the
  // address of the look passed in.
  EXPECT_EQ(table.Intern(Appearance(kBase)), base);
  for (const Case& c : cases) {
    Appearance changed = kBase;
    c.change(changed);
    // The table is shared by all the cases and keeps growing, so each changed look must also
    // differ from those added before it.
    const size_t before = table.size();
    const uint32_t number = table.Intern(changed);
    EXPECT_NE(number, base) << c.field;
    EXPECT_EQ(table.size(), before + 1) << c.field;
    EXPECT_EQ(table.Intern(kBase), base) << c.field;
    EXPECT_EQ(table.Intern(changed), number) << c.field;
    EXPECT_EQ(table[number].shape, changed.shape) << c.field;
    // The sign is checked on its own because == would accept a stored 0.0 in place of -0.0.
    EXPECT_EQ(std::signbit(table[number].offset.x), std::signbit(changed.offset.x)) << c.field;
  }
}

TEST(LookTable, LooksAreFoundAgainPastTheRecentOnesAndKeepTheirPlace) {
  LookTable table;
  const uint32_t base = table.Intern(kBase);
  // The address is taken before a thousand more looks go in. Storage that moved its entries as it
  // grew would leave this pointer dangling.
  const Appearance* kept = &table[base];
  // The widths are the whole numbers 0 to 999. None is the base's 0.98, so every pass adds one
  // entry.
  for (int i = 0; i < 1000; ++i) {
    Appearance other = kBase;
    other.size.x = static_cast<float>(i);
    table.Intern(other);
  }
  EXPECT_EQ(table.size(), 1002u);  // the default, the base and the thousand others
  EXPECT_EQ(table.Intern(kBase), base);
  EXPECT_EQ(&table[base], kept);
  EXPECT_EQ(table[base].color.b, kBase.color.b);
}

TEST(LookTable, TheDefaultLookIsNumberZeroAndANaNMatchesOnlyItself) {
  LookTable table;
  EXPECT_EQ(table.Intern(Appearance{}), 0u);
  Appearance dim = kBase;
  // A NaN is unequal to itself under ==, so a comparison of floats would add a new entry each time
  // this look came in.
  dim.color.a = std::numeric_limits<float>::quiet_NaN();
  const uint32_t number = table.Intern(dim);
  EXPECT_EQ(table.Intern(dim), number);
  Appearance other = dim;
  // Negating flips only the sign bit. This is still a NaN but with other bits, so it gets the
  // third entry, after the default and dim.
  other.color.a = -std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(table.Intern(other), number);
  EXPECT_EQ(table.size(), 3u);
}

TEST(LookTable, ObjectsOfOneLookShareItsEntry) {
  Scene scene;
  TemplateRef cell = scene.AddTemplate("cell", [](GameObject& root) { root.SetAppearance(kBase); });
  // The count is read after the template is added, and the three objects made below may add just
  // one entry between them.
  const size_t before = scene.looks().size();
  const ObjectRef a = scene.Instantiate(cell, {0, 0, 0});
  const ObjectRef b = scene.Instantiate(cell, {1, 0, 0});
  const ObjectRef plain = scene.CreateObject("plain");
  EXPECT_EQ(scene.looks().size(), before + 1);
  // Equal addresses, not just equal values, show that both objects refer to the one entry.
  EXPECT_EQ(&a->appearance(), &b->appearance());
  EXPECT_EQ(a->appearance().size.x, kBase.size.x);
  EXPECT_EQ(plain->appearance().shape, 0);
}

// Looks are set as objects are made: the first level made every look there is, and playing on,
// won or lost, level after level of one size, adds none.
TEST(LookTable, PlayAddsNoLooks) {
  for (AutoplayMode mode : {AutoplayMode::Shortest, AutoplayMode::Cross}) {
    Scenario s(3);
    Autoplayer player(mode);
    auto levelsEnded = [&s] { return s.game().levelsWon + s.game().levelsLost; };
    // The cap of 3600 frames per call keeps a player that gets stuck from hanging the test. The
    // assertion on levelsEnded below then reports it.
    auto playUntil = [&](int levels) {
      for (int frame = 0; frame < 60 * 60 && levelsEnded() < levels; ++frame)
        s.Play(player, 1);
    };
    playUntil(1);
    // The count is taken once the first level has ended, so looks that first appear during play or
    // at its end are already in it.
    const size_t afterOneLevel = s.scene().looks().size();
    playUntil(3);
    ASSERT_EQ(levelsEnded(), 3);
    EXPECT_EQ(s.scene().looks().size(), afterOneLevel);
  }
}

}  // namespace
}  // namespace rf::testing
